/*
 * Registers the five freight service contracts in a fixed order and unregisters them in exactly
 * the reverse order.
 */
#include "services/registration.h"

#include "services/gen/contracts.h"

namespace vorna::services {

void RegisterAll()
{
    contracts::RegisterATMWebSvrPortType();
    contracts::RegisterICTe();
    contracts::RegisterIMDFe();
    contracts::RegisterINFe();
    contracts::RegisterICargas();
}

void UnregisterAll()
{
    // Takes the contracts out in the reverse of the order RegisterAll puts them in.
    contracts::UnregisterICargas();
    contracts::UnregisterINFe();
    contracts::UnregisterIMDFe();
    contracts::UnregisterICTe();
    contracts::UnregisterATMWebSvrPortType();
}

} // namespace vorna::services
