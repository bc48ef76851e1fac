#pragma once

// vorna-host run as a user runs it: the built program in a process of its
// own, with its own configuration and no display.

#include "tests/support/demo_fixture.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vorna::test {

struct HostResult {
    int code = -1;
    QByteArray out;
    QByteArray err;
    QString outText() const { return QString::fromUtf8(out); }
    QString errText() const { return QString::fromUtf8(err); }
};

inline QProcessEnvironment hostEnvironment(const QTemporaryDir& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VORNA_ROLE_PASSWORD"), DemoDatabase::rolePassword());
    env.insert(QStringLiteral("VORNA_CONFIG"), dir.filePath(QStringLiteral("vorna.ini")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    // The report window keeps its filters in the user's cache folder: one of
    // the test's own, so that tests running at once never share them.
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    env.remove(QStringLiteral("DISPLAY"));
    return env;
}

// Starts vorna-host with `args` in `env`; the caller waits with finishHost.
inline void startHost(QProcess& p, const QStringList& args, const QProcessEnvironment& env) {
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VORNA_HOST_PROGRAM), args);
}

inline void startHost(QProcess& p, const QStringList& args, const QTemporaryDir& dir) {
    startHost(p, args, hostEnvironment(dir));
}

inline HostResult finishHost(QProcess& p) {
    if (!p.waitForFinished(120000)) {
        ADD_FAILURE() << "vorna-host did not finish";
        p.kill();
        p.waitForFinished();
    }
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

inline HostResult runHost(const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    startHost(p, args, env);
    return finishHost(p);
}

inline HostResult runHost(const QStringList& args, const QTemporaryDir& dir) {
    return runHost(args, hostEnvironment(dir));
}

} // namespace vorna::test
