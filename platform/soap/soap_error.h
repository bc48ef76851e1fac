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

// A SOAP fault the other party answered with. The message reads
// "SOAP fault CODE: STRING"; the parts are kept for a caller that decides
// by them. `detail` is the detail element's content as XML text, bounded.
class VORNA_PLATFORM_API ESoapFault : public ESoapError {
public:
    ESoapFault(QString faultCode, QString faultString, QString detail);
    ~ESoapFault() override;
    const QString& faultCode() const { return code_; }
    const QString& faultString() const { return string_; }
    const QString& detail() const { return detail_; }

private:
    QString code_;
    QString string_;
    QString detail_;
};

} // namespace vorna::soap
