#include "platform/core/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>

namespace vorna {

QString SettingsFile() {
    const QString explicitFile = qEnvironmentVariable("VORNA_CONFIG");
    if (!explicitFile.isEmpty())
        return explicitFile;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/vorna/vorna.ini");
}

namespace {
QString envName(const QString& name) {
    QString n = name.toUpper();
    n.replace(QLatin1Char(' '), QLatin1Char('_'));
    return QStringLiteral("VORNA_") + n;
}
} // namespace

QString Setting(const QString& name) {
    // An empty variable is no setting: the configuration file still counts.
    const QString fromEnvironment = qEnvironmentVariable(envName(name).toUtf8().constData());
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString file = SettingsFile();
    if (!QFileInfo::exists(file))
        return QString();
    QSettings s(file, QSettings::IniFormat);
    return s.value(name).toString();
}

bool StoreSetting(const QString& name, const QString& value, QString* reason) {
    const auto fail = [&](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QString file = SettingsFile();
    // The file holds secrets: whatever this writes (the folder, the file, the
    // temporary file it is saved through) is its owner's alone from the
    // moment it exists, not narrowed afterwards.
    const mode_t previous = ::umask(077);
    struct Restore {
        mode_t mask;
        ~Restore() { ::umask(mask); }
    } restore{previous};
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot store the setting \"%1\": the folder %2 cannot be created")
                        .arg(name, folder));
    QSettings::Status status = QSettings::NoError;
    {
        QSettings s(file, QSettings::IniFormat);
        s.setValue(name, value);
        s.sync();
        status = s.status();
    }
    // QSettings saves through a temporary file: a failed save leaves the
    // file as it was, so a value that is not there was never written.
    if (status != QSettings::NoError)
        return fail(QStringLiteral("cannot store the setting \"%1\" in %2: %3")
                        .arg(name, file,
                             status == QSettings::FormatError
                                 ? QStringLiteral("the file is not a configuration file")
                                 : QStringLiteral("the file cannot be written (is the disk full or the "
                                                  "folder not writable?)")));
    if (!QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(QStringLiteral("cannot make %1 its owner's alone").arg(file));
    return true;
}

} // namespace vorna
