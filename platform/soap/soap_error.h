#pragma once

#include "platform/core/exception.h"

namespace vorna::soap {

// Any failure of the SOAP runtime: a malformed or oversized document, a value
// that does not fit its type, text the message encoding cannot carry, a
// conflicting registration.
class VORNA_PLATFORM_API ESoapError : public Exception {
public:
    using Exception::Exception;
    ~ESoapError() override;
};

} // namespace vorna::soap
