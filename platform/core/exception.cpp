/*
 * Stores each message both as a QString and as a UTF-8 std::string, so what() can return a pointer
 * that lives as long as the exception does.
 */
#include "platform/core/exception.h"

namespace vorna {

// utf8_ reads message_ after the move, which works because message_ is declared before it.
Exception::Exception(QString message)
    : message_(std::move(message)), utf8_(message_.toStdString()) {}

Exception::~Exception() = default;

EAbort::EAbort() : Exception(QStringLiteral("Operation aborted")) {}

EAbort::~EAbort() = default;

void Abort() { throw EAbort(); }

} // namespace vorna
