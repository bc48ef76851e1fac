#pragma once

#include "platform/core/platform_export.h"

#include <QString>
#include <exception>
#include <string>

namespace vorna {

// Root of the errors the platform and the library raise. The message is the
// text a user (or the error translator) sees.
class VORNA_PLATFORM_API Exception : public std::exception {
public:
    explicit Exception(QString message);
    ~Exception() override;

    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

// The silent abort: a handler that has already told the user what went wrong
// raises it to stop; nobody ever reports it.
class VORNA_PLATFORM_API EAbort : public Exception {
public:
    EAbort();
    ~EAbort() override;
};

// Raises the silent abort.
[[noreturn]] VORNA_PLATFORM_API void Abort();

} // namespace vorna
