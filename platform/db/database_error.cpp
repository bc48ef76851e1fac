#include "platform/db/database_error.h"

#include <QRegularExpression>

namespace vorna {

EDatabaseError::~EDatabaseError() = default;

QString MaskSecrets(const QString& statement) {
    static const QRegularExpression identifiedBy(
        QStringLiteral(R"((\bIDENTIFIED\s+BY\s+)("[^"]*"|'[^']*'|\S+))"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = statement;
    out.replace(identifiedBy, QStringLiteral("\\1********"));
    return out;
}

} // namespace vorna
