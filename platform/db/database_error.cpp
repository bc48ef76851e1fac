#include "platform/db/database_error.h"

#include <QRegularExpression>

namespace vorna {

EDatabaseError::~EDatabaseError() = default;

QString MaskSecrets(const QString& statement) {
    // The password, quoted, or unquoted up to the end of its line: a
    // password mistyped with a blank in it is hidden whole.
    static const QRegularExpression identifiedBy(
        QStringLiteral(R"((\bIDENTIFIED\s+BY\s+)("[^"]*"|'[^']*'|[^\s"'][^\r\n]*))"),
        QRegularExpression::CaseInsensitiveOption);
    // A SET ROLE whose IDENTIFIED BY is mistyped: all after the role.
    static const QRegularExpression setRole(
        QStringLiteral(R"((\bSET\s+ROLE\s+("[^"]*"|[^\s"]+)\s+)(?!IDENTIFIED\s+BY\s+\*{8})(\S[^\r\n]*))"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = statement;
    out.replace(identifiedBy, QStringLiteral("\\1********"));
    out.replace(setRole, QStringLiteral("\\1********"));
    return out;
}

QString MaskConnectionPassword(const QString& text, const QString& mask) {
    // A braced value runs to its closing brace ("}}" stands for one brace in
    // it); a plain one to the next ';'.
    static const QRegularExpression password(
        QStringLiteral(R"((^|[^A-Za-z0-9_])((?:PWD|PASSWORD)\s*=\s*)(\{(?:[^}]|\}\})*\}|[^;]*))"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(password, QStringLiteral("\\1\\2") + mask);
    return out;
}

} // namespace vorna
