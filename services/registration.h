#pragma once

namespace vorna::services {

// Registers the five freight web-service contracts with the SOAP runtime, in
// the order insurance endorsement, CT-e, MDF-e, NF-e, cargo integration.
// Each contract registers once; calling this again does nothing.
void RegisterAll();

} // namespace vorna::services
