#include "platform/system/library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <dlfcn.h>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcLibrary, "korvanta.library", QtInfoMsg)

// The loader's own text, for the log only: it is in the loader's language
// and names what the operator cannot act on.
QString lastDlError()
{
    const char *e = dlerror();
    return e ? QString::fromLocal8Bit(e) : QString();
}

QString nativeName(const QString &path) { return QDir::toNativeSeparators(path); }

} // namespace

SharedLibrary::~SharedLibrary()
{
    unload();
}

bool SharedLibrary::load(const QString &fullPath)
{
    if (m_handle)
        unload();
    m_path = fullPath;
    m_error.clear();
    if (fullPath.isEmpty() || QDir::isRelativePath(fullPath)) {
        m_error = QStringLiteral("库文件必须给出完整路径：%1").arg(fullPath);
        return false;
    }
    dlerror();
    // The code stays mapped after unload(): a library that showed windows
    // leaves objects behind (window classes, timers, event filters) whose
    // code must outlive the call, to the program's end.
    m_handle = dlopen(QFile::encodeName(fullPath).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!m_handle) {
        qCWarning(lcLibrary, "loading %s: %s", qUtf8Printable(fullPath), qUtf8Printable(lastDlError()));
        m_error = QFileInfo::exists(fullPath)
                      ? QStringLiteral("程序文件“%1”已损坏或不是本系统的文件，无法加载，请重新安装本系统！")
                            .arg(nativeName(fullPath))
                      : QStringLiteral("找不到程序文件“%1”，请重新安装本系统！").arg(nativeName(fullPath));
        return false;
    }
    return true;
}

void *SharedLibrary::resolve(const char *name)
{
    if (!m_handle) {
        m_error = QStringLiteral("库未加载");
        return nullptr;
    }
    dlerror();
    void *address = dlsym(m_handle, name);
    if (!address) {
        qCWarning(lcLibrary, "resolving %s in %s: %s", name, qUtf8Printable(m_path), qUtf8Printable(lastDlError()));
        m_error = QStringLiteral("程序文件“%1”中没有“%2”，文件的版本不对，请重新安装本系统！")
                      .arg(nativeName(m_path), QString::fromUtf8(name));
    }
    return address;
}

bool SharedLibrary::unload()
{
    if (!m_handle)
        return true;
    dlerror();
    const int rc = dlclose(m_handle);
    m_handle = nullptr;
    if (rc != 0) {
        qCWarning(lcLibrary, "unloading %s: %s", qUtf8Printable(m_path), qUtf8Printable(lastDlError()));
        m_error = QStringLiteral("无法卸载程序文件“%1”").arg(nativeName(m_path));
        return false;
    }
    return true;
}

} // namespace platform
