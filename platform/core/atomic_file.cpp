#include "platform/core/atomic_file.h"

#include "platform/core/exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace vorna {

namespace {

bool isDeviceOrFifo(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode);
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
    if (!direct_ && !committed_ && !writePath_.isEmpty())
        QFile::remove(writePath_);
}

void TAtomicFile::Commit() {
    if (direct_ || committed_)
        return;
    const QFileInfo target(target_);
    QFile::setPermissions(writePath_, target.exists() ? target.permissions() : defaultPermissions());
    if (::rename(QFile::encodeName(writePath_).constData(), QFile::encodeName(target_).constData()) != 0)
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(target_, QString::fromLocal8Bit(::strerror(errno))));
    committed_ = true;
}

} // namespace vorna
