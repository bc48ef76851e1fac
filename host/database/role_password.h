#pragma once

#include <QString>

namespace vorna::demo {

// Salted SHA-256 of a role password, as lower-case hex.
QString rolePasswordHash(const QString& saltHex, const QString& password);
// A fresh random salt (16 bytes as hex).
QString newRolePasswordSalt();
// Compares two hashes in time independent of where they differ.
bool sameRoleHash(const QString& a, const QString& b);

} // namespace vorna::demo
