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

// Hides the password of "... IDENTIFIED BY <password>" wherever a statement
// text may reach a trace, a message or a log.
VORNA_PLATFORM_API QString MaskSecrets(const QString& statement);

// Hides the password of an ODBC connection string ("...;PWD=secret;...",
// PASSWORD too, a braced value whole) wherever the text is shown: the value
// becomes `mask`.
VORNA_PLATFORM_API QString MaskConnectionPassword(const QString& text, const QString& mask);

} // namespace vorna
