#pragma once

#include <QString>

namespace vorna::demo {

// Salted SHA-256 of a role password, as lower-case hex.
QString rolePasswordHash(const QString& saltHex, const QString& password);
// A fresh random salt (16 bytes as hex).
QString newRolePasswordSalt();
// A fresh role password: 29 capital letters and digits, as the deployed
// databases use, starting with a letter so that it is also a valid word
// wherever a statement names it.
QString newRolePassword();
// Compares two hashes in time independent of where they differ.
bool sameRoleHash(const QString& a, const QString& b);

} // namespace vorna::demo
