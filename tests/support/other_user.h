#pragma once

// Files of a test and a second user: what a test needs where permissions
// matter -- whose a file is, and a program run as somebody else. Only the
// superuser can give files away or become another user.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

namespace vorna::test {

// The second user: nobody.
constexpr uid_t kNobody = 65534;

// The exit status of a child that could not become the user asked for.
constexpr int kCouldNotChangeUser = 96;

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Gives a file, or a folder with everything in it, to the user.
inline void giveTo(const QString& path, uid_t uid) {
    ::lchown(QFile::encodeName(path).constData(), uid, uid);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ::lchown(QFile::encodeName(it.next()).constData(), uid, uid);
}

// The process runs as the user (and the user's group alone); a child that
// cannot become it ends with kCouldNotChangeUser.
inline void runAsUser(QProcess& p, uid_t uid) {
    p.setChildProcessModifier([uid] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
            ::_exit(kCouldNotChangeUser);
    });
}

} // namespace vorna::test
