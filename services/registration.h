#pragma once

namespace vorna::services {

// Registers the five freight web-service contracts with the SOAP runtime, in
// the order insurance endorsement, CT-e, MDF-e, NF-e, cargo integration.
// Each contract registers once; calling this again does nothing.
void RegisterAll();

// Undoes one RegisterAll: the last one takes every contract out of the SOAP
// runtime again. The runtime is shared by the whole process and outlives a
// module that registers into it, so a module calls this before it is
// unloaded.
void UnregisterAll();

} // namespace vorna::services
