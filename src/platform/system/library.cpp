#include "platform/system/library.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>

namespace platform {

namespace {
QString lastDlError()
{
    const char *e = dlerror();
    return e ? QString::fromLocal8Bit(e) : QString();
}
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
        m_error = lastDlError();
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
        const QString e = lastDlError();
        m_error = e.isEmpty() ? QStringLiteral("%1: 没有导出 %2").arg(m_path, QString::fromUtf8(name)) : e;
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
        m_error = lastDlError();
        return false;
    }
    return true;
}

} // namespace platform
