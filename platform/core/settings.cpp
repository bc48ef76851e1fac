#include "platform/core/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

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
    const QByteArray env = envName(name).toUtf8();
    if (qEnvironmentVariableIsSet(env.constData()))
        return qEnvironmentVariable(env.constData());
    const QString file = SettingsFile();
    if (!QFileInfo::exists(file))
        return QString();
    QSettings s(file, QSettings::IniFormat);
    return s.value(name).toString();
}

void StoreSetting(const QString& name, const QString& value) {
    const QString file = SettingsFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        QSettings s(file, QSettings::IniFormat);
        s.setValue(name, value);
        s.sync();
    }
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace vorna
