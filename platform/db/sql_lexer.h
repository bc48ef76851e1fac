#pragma once

#include "platform/core/platform_export.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vorna {

// Splits a statement into tokens, so that parameter markers, names and
// keywords are never looked for inside string literals, quoted identifiers
// or comments.
struct SqlToken {
    enum Kind {
        Space,       // blanks and line breaks
        Comment,     // -- to the end of the line, or /* ... */
        String,      // '...' with '' inside
        QuotedName,  // "..."
        Word,        // identifier or keyword
        Number,
        Param,       // :name or :1 (text holds the name without the colon)
        Symbol,      // any other character or operator (||, :=, <=, ...)
    };
    Kind kind;
    QString text;
};

VORNA_PLATFORM_API std::vector<SqlToken> TokenizeSql(const QString& sql);

// True when the text holds nothing but blanks and comments.
VORNA_PLATFORM_API bool IsBlankSql(const QString& sql);

// The parameter names in order of first appearance; names compare without
// regard to case, so each name is listed once.
VORNA_PLATFORM_API QStringList SqlParamNames(const QString& sql);

} // namespace vorna
