// The module's interface: thin C-linkage functions over the library. Nothing
// is caught here: an error raised inside a call reaches the host.

#include "library/public/v82559_iz2087.h"

#include "library/library.h"
#include "library/mirror_exports.h"

#define VORNA_EXPORT __attribute__((visibility("default")))

namespace {

// Runs when the host loads the module and when it unloads it.
struct ModuleLifetime {
    // LoadAtModuleLoad keeps any failure, so it never leaves the loader; the exports report it
    // later through RequireStarted.
    ModuleLifetime() { vorna::library::LoadAtModuleLoad(); }
    ~ModuleLifetime() { vorna::library::Unload(); }
};
// A namespace-scope object, so it is built when the module loads and destroyed, running Unload,
// when the module unloads.
const ModuleLifetime lifetime;

} // namespace

extern "C" {

// Any nonzero byte means modal; the first pointer is not used.
VORNA_EXPORT void VORNA_REGISTER Ex_F_RTabelaPrecoMultiplas(void*, uint8_t modal) {
    // Each export except LibExit checks first, so after LibExit or a failed start the call throws
    // instead of running.
    vorna::library::RequireLoaded();
    vorna::library::ExFRTabelaPrecoMultiplas(modal != 0);
}

// The five mirror exports differ only in the layout they name; the form reference goes through
// unchanged.
VORNA_EXPORT void VORNA_REGISTER ex_impressao_nota_espelho_solmera(VornaMirrorFormRef* form) {
    vorna::library::RequireLoaded();
    vorna::library::PrintMirror(vorna::library::MirrorLayout::Solmera, form);
}

VORNA_EXPORT void VORNA_REGISTER ex_impressao_nota_espelho_darnwick(VornaMirrorFormRef* form) {
    vorna::library::RequireLoaded();
    vorna::library::PrintMirror(vorna::library::MirrorLayout::Darnwick, form);
}

VORNA_EXPORT void VORNA_REGISTER ex_impressaonotaespelhotenio(VornaMirrorFormRef* form) {
    vorna::library::RequireLoaded();
    vorna::library::PrintMirror(vorna::library::MirrorLayout::Tenio, form);
}

VORNA_EXPORT void VORNA_REGISTER ex_impressao_nota_espelho_vessopalta(VornaMirrorFormRef* form) {
    vorna::library::RequireLoaded();
    vorna::library::PrintMirror(vorna::library::MirrorLayout::Vessopalta, form);
}

VORNA_EXPORT void VORNA_REGISTER ex_impressao_nota_espelho_quemora(VornaMirrorFormRef* form) {
    vorna::library::RequireLoaded();
    vorna::library::PrintMirror(vorna::library::MirrorLayout::Quemora, form);
}

// Only the middle pointer is used, as the database handle.
VORNA_EXPORT void VORNA_REGISTER DBSync(void*, void* handle, void*) {
    vorna::library::RequireLoaded();
    vorna::library::DBSync(static_cast<vorna::TDbHandle>(handle));
}

VORNA_EXPORT void VORNA_REGISTER LibExit(void) {
    // Only RequireStarted is checked here, so LibExit still runs after an earlier LibExit, where
    // RequireLoaded would throw.
    vorna::library::RequireStarted();
    vorna::library::LibExit();
}

} // extern "C"
