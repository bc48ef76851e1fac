/*
 * Makes and checks role passwords with the system random generator. The hash covers the salt's raw
 * bytes followed by the password, and hashes are compared without stopping at the first
 * difference.
 */
#include "host/database/role_password.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

namespace vorna::demo {

QString rolePasswordHash(const QString& saltHex, const QString& password)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The hex salt is decoded, so its raw 16 bytes are hashed, then the UTF-8 password; the result
    // is 64 hex characters.
    hash.addData(QByteArray::fromHex(saltHex.toLatin1()));
    hash.addData(password.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

QString newRolePasswordSalt()
{
    QByteArray salt(16, '\0');
    // The 16 bytes are filled as four 32-bit words.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()),
                                          salt.size() / 4);
    return QString::fromLatin1(salt.toHex());
}

QString newRolePassword()
{
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    static const QString lettersAndDigits = letters + QStringLiteral("0123456789");
    QRandomGenerator* random = QRandomGenerator::system();
    QString pw(1, letters.at(static_cast<int>(random->bounded(letters.size()))));
    // One leading letter plus 28 characters drawn from the 36 letters and digits.
    while (pw.size() < 29)
        pw += lettersAndDigits.at(static_cast<int>(random->bounded(lettersAndDigits.size())));
    return pw;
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
