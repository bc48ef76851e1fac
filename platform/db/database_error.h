#pragma once

#include "platform/core/exception.h"

namespace vorna {

// Every failure of the data-access layer: the engine's own text, or the
// layer's message ("Cannot perform this operation on an open database").
class VORNA_PLATFORM_API EDatabaseError : public Exception {
public:
    using Exception::Exception;
    ~EDatabaseError() override;
};

// Hides the password of a role change ("SET ROLE r IDENTIFIED BY p", read as
// the adapter reads it, see role_statement.h) and of any "IDENTIFIED BY p",
// wherever a statement text may reach a trace, a message or a log. A role
// change the adapter would not run is hidden from its role to the end of the
// text; literals, quoted names and comments are read inside too, since a
// message quotes the statement it is about.
VORNA_PLATFORM_API QString MaskSecrets(const QString& statement);

// Hides the password of an ODBC connection string ("...;PWD=secret;...",
// PASSWORD too, a braced value whole) wherever the text is shown: the value
// becomes `mask`.
VORNA_PLATFORM_API QString MaskConnectionPassword(const QString& text, const QString& mask);

} // namespace vorna
