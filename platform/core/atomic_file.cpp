#include "platform/core/atomic_file.h"

#include "platform/core/exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The permissions a new file gets from the process's umask.
QFile::Permissions defaultPermissions() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = 0666 & ~mask;
    QFile::Permissions p;
    if (mode & S_IRUSR) p |= QFile::ReadOwner | QFile::ReadUser;
    if (mode & S_IWUSR) p |= QFile::WriteOwner | QFile::WriteUser;
    if (mode & S_IRGRP) p |= QFile::ReadGroup;
    if (mode & S_IWGRP) p |= QFile::WriteGroup;
    if (mode & S_IROTH) p |= QFile::ReadOther;
    if (mode & S_IWOTH) p |= QFile::WriteOther;
    return p;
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
    QTemporaryFile temp(info.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(info.fileName())));
    temp.setAutoRemove(false);
    if (!temp.open())
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(target_, temp.errorString()));
    writePath_ = temp.fileName();
    temp.close();
}

TAtomicFile::~TAtomicFile() {
    file_.reset();
    if (!direct_ && !committed_ && !writePath_.isEmpty())
        QFile::remove(writePath_);
}

QString TAtomicFile::WriteError() const {
    return file_ ? file_->firstError() : QString();
}

QIODevice& TAtomicFile::Open() {
    if (file_)
        return *file_;
    auto file = std::make_unique<CheckedFile>(writePath_);
    // A device is opened as it is, never created: a printer port that went
    // away between the check and the opening is an error, not a new file.
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | (direct_ ? QIODevice::ExistingOnly : QIODevice::Truncate);
    if (!file->open(mode))
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(target_, file->errorString()));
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
            throw Exception(QStringLiteral("Cannot write %1: %2").arg(target_, failure));
    } else if (!direct_ && !syncPath(writePath_, O_RDONLY)) {
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(target_, lastSystemError()));
    }
    if (direct_) {
        committed_ = true;
        return;
    }
    const QFileInfo target(target_);
    QFile::setPermissions(writePath_, target.exists() ? target.permissions() : defaultPermissions());
    if (::rename(QFile::encodeName(writePath_).constData(), QFile::encodeName(target_).constData()) != 0)
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(target_, lastSystemError()));
    committed_ = true;
    // The rename itself is on the disk once the folder is.
    syncPath(target.absolutePath(), O_RDONLY | O_DIRECTORY);
}

} // namespace vorna
