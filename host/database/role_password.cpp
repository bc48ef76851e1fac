#include "host/database/role_password.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

namespace vorna::demo {

QString rolePasswordHash(const QString& saltHex, const QString& password)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::fromHex(saltHex.toLatin1()));
    hash.addData(password.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

QString newRolePasswordSalt()
{
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()),
                                          salt.size() / 4);
    return QString::fromLatin1(salt.toHex());
}

bool sameRoleHash(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    ushort diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= a.at(i).unicode() ^ b.at(i).unicode();
    return diff == 0;
}

} // namespace vorna::demo
