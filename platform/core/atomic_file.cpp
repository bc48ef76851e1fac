#include "platform/core/atomic_file.h"

#include "platform/core/exception.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vorna {

// A file that remembers its first failed write. QFile forgets a failure as
// soon as the next write starts, and writers such as QPdfWriter never look
// at what a write returned, so without this a full disk passes unnoticed.
class TAtomicFile::CheckedFile : public QFile {
public:
    using QFile::QFile;

    QString firstError() const {
        return !failed_ ? QString() : reason_.isEmpty() ? QStringLiteral("write error") : reason_;
    }

    // Notes a failure of the call that just returned. A write cut short
    // carries no reason of its own (the system said nothing); the next one
    // that fails tells why, and that reason is kept.
    void fail() {
        failed_ = true;
        if (reason_.isEmpty() && errno != 0)
            reason_ = QString::fromLocal8Bit(::strerror(errno));
    }

protected:
    qint64 writeData(const char* data, qint64 len) override {
        // A short write is retried: the retry either finishes it or fails
        // with the reason.
        qint64 done = 0;
        while (done < len) {
            errno = 0;
            const qint64 written = QFile::writeData(data + done, len - done);
            if (written <= 0) {
                fail();
                return done > 0 ? done : -1;
            }
            done += written;
        }
        return done;
    }

private:
    bool failed_ = false;
    QString reason_;
};

namespace {

bool isDeviceOrFifo(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode);
}

QString lastSystemError() {
    return QString::fromLocal8Bit(::strerror(errno));
}

Exception cannotWrite(const QString& target, const QString& reason) {
    return Exception(QStringLiteral("Cannot write %1: %2").arg(target, reason));
}

// A file the user may not write is not theirs to replace either: renaming
// over it from a writable folder would get round its permissions.
void requireWritable(const QString& target) {
    if (::faccessat(AT_FDCWD, QFile::encodeName(target).constData(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
        throw cannotWrite(target, lastSystemError());
}

// The permissions the file takes: those of the file it replaces, or those a
// new file gets from the process's umask.
mode_t permissionsFor(const QString& target) {
    struct stat st {};
    if (::stat(QFile::encodeName(target).constData(), &st) == 0)
        return st.st_mode & 0777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Puts the file's contents on the disk, so that a crash after the rename
// finds the new file whole rather than a named but empty one.
bool syncPath(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;  // EINVAL: cannot be synced, nothing to lose
    ::close(fd);
    return synced;
}

// The hidden name of a temporary file of the target: ".NAME.XXXXXX.part".
constexpr int kTagLength = 6;
constexpr std::string_view kSuffix = ".part";

QByteArray temporaryPrefix(const QFileInfo& target) {
    return QFile::encodeName(QStringLiteral(".%1.").arg(target.fileName()));
}

bool isTemporaryOf(std::string_view entry, std::string_view prefix) {
    if (entry.size() != prefix.size() + kTagLength + kSuffix.size() || !entry.starts_with(prefix) ||
        !entry.ends_with(kSuffix))
        return false;
    const std::string_view tag = entry.substr(prefix.size(), kTagLength);
    return std::all_of(tag.begin(), tag.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name in the folder still stands for the open file.
bool namesFile(int dir, const char* name, int fd) {
    struct stat named {}, held {};
    return ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &held) == 0 &&
           sameFile(named, held);
}

// Removes the target's temporary files that no process holds locked: a
// writer locks its file for as long as it owns it, and the lock ends with
// the process, so an unlocked one was left by a process that died before
// it was done. What that writer kept beside it under the same name (a
// database's "-journal") goes with it. A file this process cannot open
// (another user's) is left.
void removeAbandonedTemporaries(const QString& folder, const QByteArray& prefix) {
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    const std::string_view start(prefix.constData(), size_t(prefix.size()));
    const size_t nameLength = start.size() + kTagLength + kSuffix.size();
    std::vector<std::string> names;
    std::vector<std::string> sideFiles;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (isTemporaryOf(name, start))
            names.emplace_back(name);
        else if (name.size() > nameLength + 1 && name[nameLength] == '-' &&
                 isTemporaryOf(name.substr(0, nameLength), start))
            sideFiles.emplace_back(name);
    }
    for (const std::string& name : names) {
        const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // Held locked while it is unlinked: a writer that has just made it
        // and not yet locked it finds its name gone and makes another.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            namesFile(dirFd, name.c_str(), fd) && ::unlinkat(dirFd, name.c_str(), 0) == 0) {
            for (const std::string& side : sideFiles)
                if (side.starts_with(name + '-'))
                    ::unlinkat(dirFd, side.c_str(), 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

QByteArray randomTag() {
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray tag(kTagLength, '\0');
    for (char& c : tag)
        c = kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))];
    return tag;
}

} // namespace

TAtomicFile::TAtomicFile(QString target) : target_(std::move(target)) {
    if (target_.isEmpty())
        throw Exception(QStringLiteral("No file name was given"));
    if (isDeviceOrFifo(target_)) {
        direct_ = true;
        writePath_ = target_;
        return;
    }
    const QFileInfo info(target_);
    if (info.isDir())
        throw Exception(QStringLiteral("Cannot write %1: it is a folder").arg(target_));
    requireWritable(target_);
    removeAbandonedTemporaries(info.absolutePath(), temporaryPrefix(info));
    // A file without a name leaves nothing behind whatever becomes of this
    // process. It gets its name through /proc/self/fd, so it is used only
    // where that is mounted.
    fd_ = ::open(QFile::encodeName(info.absolutePath()).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
        if (::flock(fd_, LOCK_EX) == 0 && ::access(self.constData(), F_OK) == 0)
            return;
        ::close(fd_);
        fd_ = -1;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOSYS) {
        // EISDIR, EINVAL: a system that does not know such files at all.
        throw cannotWrite(target_, lastSystemError());
    }
    createNamed();
}

TAtomicFile::~TAtomicFile() {
    file_.reset();
    // Removed while still locked, so that no other writer of the target
    // takes it for abandoned meanwhile.
    if (!direct_ && !committed_ && !writePath_.isEmpty())
        ::unlink(QFile::encodeName(writePath_).constData());
    if (fd_ >= 0)
        ::close(fd_);
}

void TAtomicFile::createNamed() {
    const QFileInfo info(target_);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray pattern = folder + '/' + temporaryPrefix(info) + QByteArray(kTagLength, 'X') + kSuffix.data();
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        throw cannotWrite(target_, lastSystemError());
    // Another writer that is cleaning up may remove a file made here before
    // it is locked; then it is made again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray path = pattern;
        const int fd = ::mkostemps(path.data(), int(kSuffix.size()), O_CLOEXEC);
        if (fd < 0) {
            const QString reason = lastSystemError();
            ::close(dirFd);
            throw cannotWrite(target_, reason);
        }
        const char* name = path.constData() + folder.size() + 1;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && namesFile(dirFd, name, fd)) {
            ::close(dirFd);
            fd_ = fd;
            writePath_ = QFile::decodeName(path);
            return;
        }
        ::close(fd);
    }
    ::close(dirFd);
    throw cannotWrite(target_, QStringLiteral("no temporary file could be made beside it"));
}

void TAtomicFile::linkUnnamed() {
    const QFileInfo info(target_);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
    const QByteArray start = QFile::encodeName(info.absolutePath()) + '/' + temporaryPrefix(info);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray path = start + randomTag() + kSuffix.data();
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0) {
            writePath_ = QFile::decodeName(path);
            return;
        }
        if (errno != EEXIST)
            throw cannotWrite(target_, lastSystemError());
    }
    throw cannotWrite(target_, QStringLiteral("no temporary name could be given to it"));
}

const QString& TAtomicFile::WritePath() {
    if (writePath_.isEmpty())
        linkUnnamed();
    return writePath_;
}

QString TAtomicFile::WriteError() const {
    return file_ ? file_->firstError() : QString();
}

QIODevice& TAtomicFile::Open() {
    if (file_)
        return *file_;
    auto file = std::make_unique<CheckedFile>();
    bool opened = false;
    if (direct_) {
        // A device is opened as it is, never created: a printer port that
        // went away between the check and the opening is an error, not a
        // new file.
        file->setFileName(writePath_);
        opened = file->open(QIODevice::WriteOnly | QIODevice::ExistingOnly);
    } else {
        opened = file->open(fd_, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
    }
    if (!opened)
        throw cannotWrite(target_, file->errorString());
    file_ = std::move(file);
    return *file_;
}

void TAtomicFile::Commit() {
    if (committed_)
        return;
    if (file_) {
        errno = 0;
        if (!file_->flush())
            file_->fail();
        if (!direct_ && ::fsync(file_->handle()) != 0 && errno != EINVAL)
            file_->fail();
        errno = 0;
        file_->close();
        if (file_->error() != QFileDevice::NoError)
            file_->fail();
        // The file stays (closed) with its failure: a second Commit() after
        // a failed one fails again instead of putting the damaged file in
        // place.
        const QString failure = file_->firstError();
        if (!failure.isEmpty())
            throw cannotWrite(target_, failure);
    } else if (!direct_ && !syncPath(writePath_, O_RDONLY)) {
        throw cannotWrite(target_, lastSystemError());
    }
    if (direct_) {
        committed_ = true;
        return;
    }
    // The target may have been made read-only while the file was written.
    requireWritable(target_);
    // A name cannot be linked over an existing file: the file gets a
    // temporary name of its own first, which the rename then takes away.
    WritePath();
    ::chmod(QFile::encodeName(writePath_).constData(), permissionsFor(target_));
    if (::rename(QFile::encodeName(writePath_).constData(), QFile::encodeName(target_).constData()) != 0)
        throw cannotWrite(target_, lastSystemError());
    committed_ = true;
    // The rename itself is on the disk once the folder is.
    syncPath(QFileInfo(target_).absolutePath(), O_RDONLY | O_DIRECTORY);
}

} // namespace vorna
