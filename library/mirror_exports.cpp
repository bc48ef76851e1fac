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
    case MirrorLayout::Tenio:
    case MirrorLayout::Darnwick:
    case MirrorLayout::Solmera:
        break;
    }
    static const char* const names[] = {"quemora", "vessopalta", "tenio", "darnwick", "solmera"};
    // Printing arrives layout by layout; a host calling one that is not in
    // this build gets a clear error rather than a blank job.
    throw Exception(QStringLiteral("The invoice mirror layout '%1' is not available in this build")
                        .arg(QLatin1String(names[static_cast<int>(layout)])));
}

} // namespace vorna::library
