/*
 * Maps each invoice mirror layout to its print routine and hands that routine the host's form
 * reference.
 */
#include "library/mirror_exports.h"

#include "platform/core/exception.h"
#include "printing/invoice_mirror/mirror_layouts.h"

namespace vorna::library {

void PrintMirror(MirrorLayout layout, TF_Espelho_Nota_Saida** form) {
    switch (layout) {
    case MirrorLayout::Quemora:
        ImprimeEspelhoQuemora(form);
        return;
    case MirrorLayout::Vessopalta:
        ImprimeEspelhoVessopalta(form);
        return;
    case MirrorLayout::Tenio:
        ImprimeEspelhoTenio(form);
        return;
    case MirrorLayout::Darnwick:
        ImprimeEspelhoDarnwick(form);
        return;
    case MirrorLayout::Solmera:
        ImprimeEspelhoSolmera(form);
        return;
    }
    // Reached only for a value outside the five enumerators, such as one cast from an int; the
    // message gives its number.
    throw Exception(QStringLiteral("Unknown invoice mirror layout %1").arg(static_cast<int>(layout)));
}

} // namespace vorna::library
