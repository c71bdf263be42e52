#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>

namespace testsupport {

// Deterministic bytes that compress somewhat, like a database file: runs of
// words and numbers mixed with noise.
inline QByteArray sampleBytes(qsizetype size, quint32 seed = 1)
{
    static const char *words[] = {"张伟", "王芳", "会员卡", "现金", "消费", "0000123.45", "2024-05-01 12:00:00", "正常"};
    QByteArray out;
    out.reserve(size);
    quint32 x = seed;
    while (out.size() < size) {
        x = x * 1664525u + 1013904223u;
        if ((x >> 28) < 10)
            out.append(words[(x >> 16) % 8]);
        else
            out.append(char(x >> 8));
    }
    out.truncate(size);
    return out;
}

// The whole file, or nothing when it cannot be read.
inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace testsupport
