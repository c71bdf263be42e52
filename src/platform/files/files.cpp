/*
 * Provides the file operations the database code builds on: error texts, durable whole-file
 * replacement, copying, parallel zlib compression, inflation at start-up and path checks. Writes
 * go through TempFile to a new temporary named target + .part- + six random characters, which is
 * fsynced, renamed over the target and followed by a sync of the folder; a failure throws
 * FileError naming the target and leaves the old target whole. deflateFile reads 128 KiB blocks
 * one ahead, hands each with its predecessor to a DeflatePool and writes the results in order
 * between a zlib header and a combined Adler-32 trailer, which inflateFile checks on the way back.
 * inflateDatabaseAtStart chooses between inflating and setting aside a stale compressed file by
 * modification time.
 */
#include "platform/files/files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// The message is kept both as a QString and, UTF-8 encoded, as what(); systemError is the errno
// behind it, when there is one.
FileError::FileError(const QString &message, int systemError)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_systemError(systemError)
{
}

namespace files {

// Errors without a text of their own are named by their number; the
// system's text goes to the log.
QString systemErrorText(int err)
{
    // Maps the common errno values to fixed texts; EACCES and EPERM share one text, and so do
    // EMFILE and ENFILE.
    switch (err) {
    case ENOENT: return QStringLiteral("文件或文件夹不存在");
    case EACCES:
    case EPERM: return QStringLiteral("没有访问权限");
    case ENOSPC: return QStringLiteral("磁盘空间不足");
    case EDQUOT: return QStringLiteral("超出磁盘配额");
    case EFBIG: return QStringLiteral("文件过大");
    case EROFS: return QStringLiteral("磁盘只读");
    case EEXIST: return QStringLiteral("文件已存在");
    case EISDIR: return QStringLiteral("这是一个文件夹");
    case ENOTDIR: return QStringLiteral("路径中有一项不是文件夹");
    case EIO: return QStringLiteral("读写错误");
    case EBUSY: return QStringLiteral("文件正被使用");
    case EMFILE:
    case ENFILE: return QStringLiteral("打开的文件过多");
    case ENAMETOOLONG: return QStringLiteral("文件名过长");
    case EXDEV: return QStringLiteral("不能跨磁盘移动文件");
    default:
        // The system's own text, in whatever language it has, goes to the log.
        qWarning("system error %d: %s", err, std::strerror(err));
        return QStringLiteral("系统错误（错误号 %1）").arg(err);
    }
}

namespace {

constexpr std::size_t kBlock = 1 << 20; // 1 MiB: few system calls, little memory

QByteArray native(const QString &path) { return QFile::encodeName(path); }

QString systemText(int err) { return systemErrorText(err); }

[[noreturn]] void fail(const QString &what, const QString &path, int err)
{
    // The text is `what`, the native path in corner quotes, a full-width colon and the text for
    // err.
    throw FileError(QStringLiteral("%1“%2”：%3").arg(what, QDir::toNativeSeparators(path), systemText(err)), err);
}

[[noreturn]] void failText(const QString &what, const QString &path, const QString &text)
{
    // Same shape, with a given text and no errno.
    throw FileError(QStringLiteral("%1“%2”：%3").arg(what, QDir::toNativeSeparators(path), text));
}

// An open file descriptor, closed on destruction.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes and forgets the descriptor, ignoring any error; used on paths that are already
    // failing or finished.
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // Closes and reports the error of the close (a delayed write error).
    int close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd >= 0 ? ::close(fd) : 0;
    }

private:
    int m_fd = -1;
};

int openRead(const QString &path)
{
    int fd;
    // Retried on EINTR; O_CLOEXEC keeps the descriptor out of programs started later.
    do
        fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        fail(QStringLiteral("无法打开文件"), path, errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // errno is saved before close, which may overwrite it.
        const int err = errno;
        ::close(fd);
        fail(QStringLiteral("无法读取文件"), path, err);
    }
    // Opening a folder read-only succeeds, so it is refused here with EISDIR instead of failing at
    // the first read.
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        fail(QStringLiteral("无法读取文件"), path, EISDIR);
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return fd;
}

// Reads up to size bytes, fewer only at the end of the file.
std::size_t readSome(int fd, char *buf, std::size_t size, const QString &path)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buf + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("读取文件出错"), path, errno);
        }
        // End of file: the count returned is below size, which callers take to mean the file has
        // ended.
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return done;
}

void writeAll(int fd, const char *buf, std::size_t size, const QString &path)
{
    while (size > 0) {
        // write may take fewer bytes than asked; the loop continues from where it stopped until
        // every byte is written.
        const ssize_t n = ::write(fd, buf, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("写入文件出错"), path, errno);
        }
        buf += n;
        size -= std::size_t(n);
    }
}

void syncFd(int fd, const QString &path)
{
    // A failed fsync is reported as a write error, because data written earlier may not have
    // reached the disk.
    if (::fsync(fd) != 0)
        fail(QStringLiteral("写入文件出错"), path, errno);
}

QString folderOf(const QString &path)
{
    const QFileInfo fi(path);
    return fi.absolutePath();
}

QString randomTag()
{
    // 62 letters and digits; bounded(62) picks indexes 0 to 61, never the terminating NUL.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    for (int i = 0; i < 6; ++i)
        tag += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(62)]);
    return tag;
}

// Creates a new temporary file beside target, open for writing; it takes
// target's permission bits when target exists, otherwise the usual ones for
// a new file.
int openTemporaryBeside(const QString &target, QString *path)
{
    // Up to 100 names are tried; O_EXCL makes creation fail with EEXIST instead of opening a file
    // that already exists.
    for (int attempt = 0; attempt < 100; ++attempt) {
        *path = target + temporarySuffix() + randomTag();
        const int fd = ::open(native(*path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            struct stat st;
            // Permissions are copied only from an existing regular file, masked to the 12 mode
            // bits; a failing fchmod is ignored.
            if (::stat(native(target).constData(), &st) == 0 && S_ISREG(st.st_mode))
                ::fchmod(fd, st.st_mode & 07777);
            return fd;
        }
        // A failure names the file the caller writes: the temporary name is
        // nobody's to see.
        if (errno != EEXIST && errno != EINTR)
            fail(QStringLiteral("无法创建文件"), target, errno);
    }
    // Every one of the 100 names was taken, which is reported as EEXIST against the target.
    fail(QStringLiteral("无法创建文件"), target, EEXIST);
}

// A temporary file beside target, created new (see openTemporaryBeside).
class TempFile {
public:
    // m_path is declared before m_fd, so it already exists when openTemporaryBeside writes into
    // it; if that throws, no object exists and nothing needs removing.
    explicit TempFile(const QString &target)
        : m_target(target)
        , m_fd(std::make_unique<Fd>(openTemporaryBeside(target, &m_path)))
    {
    }
    ~TempFile()
    {
        // The descriptor is closed before the unlink; after commit, m_fd is already null.
        if (m_fd)
            m_fd->reset();
        // Any exit without commit, including an exception from write, removes the temporary.
        if (!m_committed)
            ::unlink(native(m_path).constData());
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    int fd() const { return m_fd->get(); }
    const QString &path() const { return m_path; }

    void write(const char *buf, std::size_t size) { writeAll(fd(), buf, size, m_target); }

    // Syncs and closes the file, renames it over the target and syncs the folder.
    void commit()
    {
        syncFd(fd(), m_target);
        // close is checked because some file systems report a delayed write error only at close.
        if (m_fd->close() != 0)
            fail(QStringLiteral("写入文件出错"), m_target, errno);
        m_fd.reset();
        if (::rename(native(m_path).constData(), native(m_target).constData()) != 0)
            fail(QStringLiteral("无法替换文件"), m_target, errno);
        // Set before the folder sync: after the rename the temporary name names nothing, so a
        // throwing sync must not make the destructor unlink it.
        m_committed = true;
        syncFolder(folderOf(m_target));
    }

private:
    QString m_target;
    QString m_path;
    std::unique_ptr<Fd> m_fd;
    bool m_committed = false;
};

struct StatTime {
    bool exists = false;
    struct timespec mtime {};
};

StatTime statTime(const QString &path)
{
    StatTime t;
    struct stat st;
    if (::stat(native(path).constData(), &st) == 0) {
        t.exists = true;
        // st_mtim carries nanoseconds, so two writes within the same second still have an order.
        t.mtime = st.st_mtim;
    }
    return t;
}

bool newer(const struct timespec &a, const struct timespec &b)
{
    // Strictly later only: equal times give false.
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

} // namespace

// DatabaseLock::removeLeftovers matches the same .part- names by spelling them out.
QString temporarySuffix() { return QStringLiteral(".part-"); }

// The empty file is created and closed at once; the caller writes it by name and then hands it to
// replaceFile.
QString createTemporaryBeside(const QString &target)
{
    QString path;
    ::close(openTemporaryBeside(target, &path));
    return path;
}

void removeLeftoverTemporaries(const QString &target)
{
    const QFileInfo fi(target);
    QDir dir(fi.absolutePath());
    const QString prefix = fi.fileName() + temporarySuffix();
    const QStringList names = dir.entryList({prefix + "*"}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        // Only names exactly six characters past the prefix, the length of randomTag, are removed:
        // for x.dll, x.dll.part-AbC123 goes and x.dll.part-AbC123-journal stays.
        if (name.size() == prefix.size() + 6)
            dir.remove(name);
    }
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail(QStringLiteral("无法打开文件夹"), folder, errno);
    Fd guard(fd);
    // EINVAL, which fsync gives where the descriptor cannot be synced, counts as done; the guard
    // closes the folder on every path.
    if (::fsync(fd) != 0 && errno != EINVAL)
        fail(QStringLiteral("写入文件夹出错"), folder, errno);
}

void copyFile(const QString &src, const QString &dst, const Progress &progress)
{
    Fd in(openRead(src));
    struct stat st;
    if (::fstat(in.get(), &st) != 0)
        fail(QStringLiteral("无法读取文件"), src, errno);
    const std::int64_t total = st.st_size;

    // A file copied onto itself (the same name, or another name of the same
    // file) is already the copy: nothing is written.
    struct stat dstSt;
    // The same device and inode means the same file under any name: nothing is written, and
    // progress reports 0 and then total.
    if (::stat(native(dst).constData(), &dstSt) == 0 && dstSt.st_dev == st.st_dev && dstSt.st_ino == st.st_ino) {
        if (progress) {
            progress(0, total);
            progress(total, total);
        }
        return;
    }

    // Created only after the self-copy check, so that case leaves no temporary behind.
    TempFile out(dst);
    if (progress)
        progress(0, total);
    std::vector<char> buf;
    bool inKernel = true; // copy_file_range where the file systems allow it
    std::int64_t done = 0;
    while (done < total) {
        // Each round asks for at most 1 MiB: a 2.5 MiB file goes in rounds of 1, 1 and 0.5 MiB.
        const std::size_t want = std::size_t(std::min<std::int64_t>(std::int64_t(kBlock), total - done));
        std::size_t got = 0;
        if (inKernel) {
            while (got < want) {
                // Null offsets use and advance both descriptors' file positions.
                const ssize_t n = ::copy_file_range(in.get(), nullptr, out.fd(), nullptr, want - got, 0);
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    // The fallback is allowed only before any byte has moved, so reading and
                    // writing start at position 0 on both files; any later error fails the copy.
                    if (done == 0 && got == 0
                        && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                        inKernel = false;
                        // The continue below repeats this round with read and write.
                        break;
                    }
                    fail(QStringLiteral("复制文件出错"), dst, errno);
                }
                // copy_file_range returns 0 at end of file; the got < want check then catches a
                // source that shrank.
                if (n == 0)
                    break;
                got += std::size_t(n);
            }
            if (!inKernel)
                continue;
        } else {
            if (buf.empty())
                buf.resize(kBlock);
            got = readSome(in.get(), buf.data(), want, src);
            out.write(buf.data(), got);
        }
        // The size came from fstat at the start: a file cut short while copying fails here, and
        // bytes added later are not copied.
        if (got < want)
            failText(QStringLiteral("读取文件出错"), src, QStringLiteral("文件在读完之前结束"));
        done += std::int64_t(got);
        if (progress)
            progress(done, total);
    }
    // dst is replaced only here; until then, the old dst stays whole.
    out.commit();
}

// Readers of path see either the old content or all of the new; empty bytes give an empty file.
void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    TempFile out(path);
    out.write(bytes.constData(), std::size_t(bytes.size()));
    out.commit();
}

void replaceFile(const QString &tempPath, const QString &target)
{
    // Removes the temporary on every failure, including a failed rename; keep is set only once the
    // rename has consumed the name.
    struct Remover {
        QString path;
        bool keep = false;
        ~Remover()
        {
            if (!keep)
                ::unlink(native(path).constData());
        }
    } remover{tempPath};

    // Failures name the target, never the temporary file.
    const int fd = ::open(native(tempPath).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        fail(QStringLiteral("无法写入文件"), target, errno);
    Fd file(fd);
    // Syncs through a descriptor of its own, so data written by whoever filled the file reaches
    // the disk before the rename.
    syncFd(fd, target);
    if (file.close() != 0)
        fail(QStringLiteral("写入文件出错"), target, errno);
    if (::rename(native(tempPath).constData(), native(target).constData()) != 0)
        fail(QStringLiteral("无法替换文件"), target, errno);
    remover.keep = true;
    syncFolder(folderOf(target));
}

namespace {

// Pieces of the parallel deflate: 128 KiB of input per block, each primed
// with the 32 KiB window that precedes it.
constexpr std::size_t kDeflateBlock = 128 * 1024;
constexpr std::size_t kWindow = 32 * 1024;

using Bytes = std::vector<unsigned char>;
using SharedBytes = std::shared_ptr<const Bytes>;

// One compressed block: its raw-deflate bytes, the Adler-32 and length of its input for
// adler32_combine, and whether a stop request or zlib prevented it.
struct DeflatedBlock {
    Bytes data;
    uLong adler = 1;
    std::size_t length = 0;
    bool stopped = false;
    bool failed = false;
};

// Worker threads, each with its own raw deflater, taking blocks in the order
// they are submitted; results come back through futures in that order.
class DeflatePool {
public:
    // Each thread starts at once and waits for jobs; m_stop may be null.
    DeflatePool(int threads, int level, const std::atomic<bool> *stop)
        : m_level(level)
        , m_stop(stop)
    {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { work(); });
    }
    ~DeflatePool()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Set under the mutex so that a worker cannot miss it between its check and its wait.
            m_closing = true;
        }
        m_wake.notify_all();
        for (std::thread &t : m_threads)
            t.join();
    }
    DeflatePool(const DeflatePool &) = delete;
    DeflatePool &operator=(const DeflatePool &) = delete;

    // input and previous are shared pointers, so the previous block stays alive as this job's
    // dictionary after the caller has moved on.
    std::future<DeflatedBlock> submit(SharedBytes input, SharedBytes previous, bool last)
    {
        Job job{std::move(input), std::move(previous), last, {}};
        std::future<DeflatedBlock> f = job.done.get_future();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
        return f;
    }

private:
    struct Job {
        SharedBytes input;
        SharedBytes previous;
        bool last = false;
        std::promise<DeflatedBlock> done;
    };

    bool stopRequested() const { return m_stop && m_stop->load(std::memory_order_relaxed); }

    void work()
    {
        z_stream zs{};
        // windowBits -15 gives raw deflate with a 32 KiB window and no header or trailer, because
        // deflateFile writes its own; if init fails, every job this worker takes reports failed.
        const bool ready = deflateInit2(&zs, m_level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_closing || !m_jobs.empty(); });
                // Closing wins over queued jobs, whose promises are dropped with the deque.
                if (m_closing)
                    break;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            DeflatedBlock out;
            // Checked for each job, so after a stop the remaining blocks are skipped without being
            // compressed.
            if (stopRequested())
                out.stopped = true;
            else if (!ready || !deflateBlock(zs, job, out))
                out.failed = true;
            // This job's future becomes ready; the writer takes futures in submission order,
            // whichever worker finished first.
            job.done.set_value(std::move(out));
        }
        if (ready)
            deflateEnd(&zs);
    }

    static bool deflateBlock(z_stream &zs, const Job &job, DeflatedBlock &out)
    {
        // Each block starts a fresh stream on the worker's reused deflater.
        if (deflateReset(&zs) != Z_OK)
            return false;
        if (job.previous && !job.previous->empty()) {
            // The last 32 KiB of the previous block; only full 128 KiB blocks have successors, so
            // this is always a full window.
            const std::size_t n = std::min(kWindow, job.previous->size());
            if (deflateSetDictionary(&zs, job.previous->data() + job.previous->size() - n, uInt(n)) != Z_OK)
                return false;
        }
        const Bytes &in = *job.input;
        out.length = in.size();
        // The checksum of the raw input, combined later in file order.
        out.adler = adler32_z(adler32(0, Z_NULL, 0), in.data(), in.size());
        zs.next_in = const_cast<Bytef *>(in.data());
        zs.avail_in = uInt(in.size());
        // Room for the worst case plus a margin; the loop below doubles the buffer if deflate
        // still runs out.
        out.data.resize(deflateBound(&zs, uLong(in.size())) + 64);
        zs.next_out = out.data.data();
        zs.avail_out = uInt(out.data.size());
        // Every block but the last ends on a byte boundary with an empty stored
        // block (a sync flush), so the next one follows it directly; the last
        // one sets the final bit.
        const int flush = job.last ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            const int rc = deflate(&zs, flush);
            if (rc == Z_STREAM_ERROR)
                return false;
            // A sync-flushed block is complete once all input is taken and deflate stopped with
            // output room to spare; a finishing block is complete once Z_STREAM_END comes.
            if (job.last ? rc == Z_STREAM_END : (zs.avail_in == 0 && zs.avail_out > 0))
                break;
            const std::size_t used = out.data.size() - zs.avail_out;
            out.data.resize(out.data.size() * 2);
            zs.next_out = out.data.data() + used;
            zs.avail_out = uInt(out.data.size() - used);
        }
        // Trimmed to the bytes deflate wrote.
        out.data.resize(out.data.size() - zs.avail_out);
        return true;
    }

    int m_level;
    const std::atomic<bool> *m_stop;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_closing = false;
    std::vector<std::thread> m_threads;
};

} // namespace

std::size_t deflateBlockSize() { return kDeflateBlock; }

void deflateFile(const QString &src, const QString &dst, int level)
{
    // No stop flag is passed, so the result can never be false and is dropped.
    deflateFile(src, dst, level, nullptr);
}

bool deflateFile(const QString &src, const QString &dst, int level, const std::atomic<bool> *stop, int threads)
{
    // Z_DEFAULT_COMPRESSION (-1) becomes 6, so the FLEVEL mapping below sees a real level.
    if (level == Z_DEFAULT_COMPRESSION)
        level = 6;
    if (level < 0 || level > 9)
        failText(QStringLiteral("无法压缩文件"), src, QStringLiteral("压缩级别无效"));
    // hardware_concurrency may return 0; at least one thread is used.
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };

    Fd in(openRead(src));
    TempFile out(dst);

    // The zlib header: deflate with a 32 KiB window, no dictionary, and the
    // level class of the compression (FLEVEL), with its check bits.
    const int flevel = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    // Levels 0–1 give FLEVEL 0, 2–5 give 1, 6 gives 2 and 7–9 give 3.
    unsigned header = (0x78u << 8) | unsigned(flevel << 6);
    // FCHECK makes the 16-bit header a multiple of 31: for level 6, 0x7880 leaves 3, and adding 28
    // gives 0x789C; none of the four classes leaves 0, so the addition stays within the check
    // bits.
    header += 31 - header % 31;
    const char head[2] = {char(header >> 8), char(header & 0xff)};
    out.write(head, 2);

    DeflatePool pool(threads, level, stop);
    // Futures in submission order; the front is the next block to write.
    std::deque<std::future<DeflatedBlock>> pending;
    uLong adler = adler32(0, Z_NULL, 0);

    // Writes finished blocks in their order until at most `keep` are in flight.
    auto drain = [&](std::size_t keep) -> bool {
        while (pending.size() > keep) {
            // Blocks until that block is done, so the output stays in input order.
            DeflatedBlock b = pending.front().get();
            pending.pop_front();
            // A stopped block ends the run with false, and TempFile then removes the partial
            // output.
            if (b.stopped)
                return false;
            if (b.failed)
                failText(QStringLiteral("无法压缩文件"), src, QStringLiteral("zlib 出错"));
            out.write(reinterpret_cast<const char *>(b.data.data()), b.data.size());
            // adler32_combine appends a block's checksum given its length, giving the checksum of
            // all input so far.
            adler = adler32_combine(adler, b.adler, z_off_t(b.length));
        }
        return true;
    };
    auto readBlock = [&] {
        // Allocated at full size, then shrunk to what was read; fewer bytes come only at end of
        // file.
        auto block = std::make_shared<Bytes>(kDeflateBlock);
        block->resize(readSome(in.get(), reinterpret_cast<char *>(block->data()), kDeflateBlock, src));
        return SharedBytes(std::move(block));
    };

    SharedBytes previous;
    SharedBytes current = readBlock();
    for (;;) {
        if (stopped())
            return false;
        // A short block means the end was reached, so no further read is made; an exactly full
        // final block is followed by one read that returns nothing.
        SharedBytes next = current->size() < kDeflateBlock ? std::make_shared<const Bytes>() : readBlock();
        // An empty source gives one empty last block, which is still a valid stream; a source of
        // exactly 128 KiB is one block marked last.
        const bool last = next->empty();
        // With 4 threads, up to 64 blocks (8 MiB of input) stay queued before the writer waits.
        pending.push_back(pool.submit(current, previous, last));
        // Enough blocks in flight that a slow one does not leave the other
        // workers idle while the writer waits for it (8 MiB of input at most).
        if (!drain(std::max<std::size_t>(std::size_t(threads) * 4, 64)))
            return false;
        if (last)
            break;
        // The block just submitted becomes the dictionary source for the next one.
        previous = std::move(current);
        current = std::move(next);
    }
    // Every remaining block is written first; a stop seen after that still discards the output.
    if (!drain(0) || stopped())
        return false;

    // The trailer is the Adler-32 of the whole input, most significant byte first.
    const char trailer[4] = {char(adler >> 24), char((adler >> 16) & 0xff), char((adler >> 8) & 0xff),
                             char(adler & 0xff)};
    out.write(trailer, 4);
    out.commit();
    return true;
}

void inflateFile(const QString &src, const QString &dst)
{
    Fd in(openRead(src));
    TempFile out(dst);

    z_stream zs{};
    // inflateInit expects the zlib header, and inflate checks the Adler-32 trailer before it
    // reports Z_STREAM_END.
    if (inflateInit(&zs) != Z_OK)
        failText(QStringLiteral("无法解压文件"), src, QStringLiteral("zlib 初始化失败"));
    struct End {
        z_stream *zs;
        // Frees zlib's state on every exit, the throwing ones included.
        ~End() { inflateEnd(zs); }
    } end{&zs};

    std::vector<char> inBuf(kBlock);
    std::vector<char> outBuf(kBlock);
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        const std::size_t got = readSome(in.get(), inBuf.data(), inBuf.size(), src);
        // The input ended before the stream did.
        if (got == 0)
            failText(QStringLiteral("无法解压文件"), src, QStringLiteral("压缩数据不完整"));
        zs.next_in = reinterpret_cast<Bytef *>(inBuf.data());
        zs.avail_in = uInt(got);
        // A full output buffer may mean more output is pending from the same input, so inflate
        // runs again until it leaves room or the stream ends.
        do {
            zs.next_out = reinterpret_cast<Bytef *>(outBuf.data());
            zs.avail_out = uInt(outBuf.size());
            rc = inflate(&zs, Z_NO_FLUSH);
            // A needed preset dictionary, bad data, lack of memory or a broken stream all fail;
            // zlib's own message goes to the log.
            if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
                qWarning("inflating %s: zlib %d %s", qUtf8Printable(src), rc, zs.msg ? zs.msg : "");
                failText(QStringLiteral("无法解压文件"), src, QStringLiteral("压缩数据已损坏"));
            }
            // Writes what this pass produced, which may be nothing.
            out.write(outBuf.data(), outBuf.size() - zs.avail_out);
            // Z_BUF_ERROR here only means that this piece of input is used up.
        } while (rc != Z_STREAM_END && zs.avail_out == 0);
    }
    char probe;
    // Input left in the buffer after the stream's end, or one more byte in the file, means
    // trailing data.
    if (zs.avail_in > 0 || readSome(in.get(), &probe, 1, src) > 0)
        failText(QStringLiteral("无法解压文件"), src, QStringLiteral("压缩流之后还有多余的数据"));
    out.commit();
}

StartInflation inflateDatabaseAtStart(const QString &programFolder, QString *error, int *systemError)
{
    const QString data = QDir(programFolder).absoluteFilePath(QStringLiteral("data"));
    const QString plain = data + QStringLiteral("/dorvxt.dll");
    const QString packed = data + QStringLiteral("/dorvxt.dlll");

    // Leftover temporaries of an interrupted inflation into plain are removed before anything
    // else.
    try {
        // The caller holds the database lock: nothing else writes these files now.
        removeLeftoverTemporaries(plain);

        const StatTime packedTime = statTime(packed);
        if (!packedTime.exists)
            return StartInflation::NoCompressedFile;

        const StatTime plainTime = statTime(plain);
        // Strictly newer only: equal times fall through to inflation, which replaces plain.
        if (plainTime.exists && newer(plainTime.mtime, packedTime.mtime)) {
            // The last close could not compress: the plain file holds later data.
            const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
            QString aside = packed + QStringLiteral(".stale-") + stamp;
            // A dangling link counts as taken, so the rename never replaces it.
            for (int n = 1; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
                aside = packed + QStringLiteral(".stale-") + stamp + QLatin1Char('-') + QString::number(n);
            if (::rename(native(packed).constData(), native(aside).constData()) != 0)
                fail(QStringLiteral("无法重命名文件"), packed, errno);
            syncFolder(data);
            return StartInflation::StaleCompressedMoved;
        }

        // Replaces plain through a temporary, so a failure leaves plain as it was and packed in
        // place.
        inflateFile(packed, plain);
        // The plain file is complete and durable; the compressed one may go.
        if (::unlink(native(packed).constData()) == 0)
            syncFolder(data);
        // A failed unlink of packed is ignored: plain now has a later time than packed, so the
        // next start sets packed aside instead of inflating it again.
        return StartInflation::Inflated;
    } catch (const FileError &e) {
        if (error)
            *error = e.message();
        if (systemError)
            *systemError = e.systemError();
        return StartInflation::Failed;
    }
}

bool modifiedAfter(const QString &a, const QString &b)
{
    const StatTime ta = statTime(a);
    const StatTime tb = statTime(b);
    // False when either file is missing; equal times do not count as after.
    return ta.exists && tb.exists && newer(ta.mtime, tb.mtime);
}

bool isBareName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // A bare name has no separator of either platform and no NUL, so it stays in the folder it is
    // joined to.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QChar(0));
}

QString safeRelativePath(const QString &base, const QString &relative)
{
    if (base.isEmpty() || relative.isEmpty() || relative.contains(QChar(0)))
        return {};
    QString rel = relative;
    // Backslashes count as separators, so a Windows-style path is checked the same way.
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (rel.startsWith(QLatin1Char('/')))
        return {};
    // A form like C:x is refused whether or not a slash follows.
    if (rel.size() >= 2 && rel.at(1) == QLatin1Char(':') && rel.at(0).isLetter())
        return {}; // a drive letter
    const QStringList parts = rel.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        // Any .. component is refused, even one that would stay inside, such as a/../b.
        if (part == QLatin1String(".."))
            return {};
    }

    const QString cleanBase = QDir::cleanPath(QDir(base).absolutePath());
    const QString result = QDir::cleanPath(cleanBase + QLatin1Char('/') + rel);
    const QString basePrefix = cleanBase.endsWith(QLatin1Char('/')) ? cleanBase : cleanBase + QLatin1Char('/');
    // A second guard after cleanPath; it also refuses a path that cleans down to base itself, such
    // as ".", because base does not start with base plus a slash.
    if (!result.startsWith(basePrefix))
        return {};

    // Follow symbolic links: the deepest part of the path that exists must
    // resolve to a place inside the base folder.
    const QString canonicalBase = QFileInfo(cleanBase).canonicalFilePath();
    if (canonicalBase.isEmpty())
        return result; // the base folder does not exist: nothing to follow
    const QString canonicalPrefix =
        canonicalBase.endsWith(QLatin1Char('/')) ? canonicalBase : canonicalBase + QLatin1Char('/');
    QString probe = result;
    // Walks from result up through its parents and stops at the first that exists or is a link:
    // for base/new/sub/f with only base/new present, base/new is checked.
    while (probe.size() > cleanBase.size()) {
        const QFileInfo fi(probe);
        if (fi.exists() || fi.isSymLink()) {
            const QString canonical = fi.canonicalFilePath();
            if (canonical.isEmpty()) // a dangling link: where it leads is unknown
                return {};
            // That part must resolve to base itself or somewhere below it; a link that leads out
            // of base is refused.
            if (canonical != canonicalBase && !canonical.startsWith(canonicalPrefix))
                return {};
            // The deeper parts do not exist yet, so there is nothing further to follow.
            break;
        }
        probe = fi.path();
    }
    return result;
}

} // namespace files
} // namespace platform
