#include "platform/db/database_error.h"

#include <QRegularExpression>

namespace vorna {

EDatabaseError::~EDatabaseError() = default;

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
