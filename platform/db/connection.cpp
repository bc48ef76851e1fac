/*
 * Defines the default virtual destructors of the abstract cursor and connection interfaces.
 */
#include "platform/db/connection.h"

namespace vorna {

TCursor::~TCursor() = default;
TConnection::~TConnection() = default;

} // namespace vorna
