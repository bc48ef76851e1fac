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

} // namespace vorna
