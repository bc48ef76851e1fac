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

void StoreSetting(const QString& name, const QString& value) {
    const QString file = SettingsFile();
    // The file holds secrets: whatever this writes (the folder, the file, the
    // temporary file it is saved through) is its owner's alone from the
    // moment it exists, not narrowed afterwards.
    const mode_t previous = ::umask(077);
    struct Restore {
        mode_t mask;
        ~Restore() { ::umask(mask); }
    } restore{previous};
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        QSettings s(file, QSettings::IniFormat);
        s.setValue(name, value);
        s.sync();
    }
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace vorna
