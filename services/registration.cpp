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

} // namespace vorna::services
