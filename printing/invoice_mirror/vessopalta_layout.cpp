// The vessopalta layout: quemora's page with a plain body. Every item row is
// a product line showing its weight; body observations start at column 22;
// no blank line after them and no freight sentence (the freight shows only
// in the totals).

#include "library/public/espelho_nota_saida.h"
#include "printing/invoice_mirror/mirror_flow.h"
#include "printing/invoice_mirror/mirror_layouts.h"
#include "printing/invoice_mirror/quemora_family.h"

namespace vorna {

void ImprimeEspelhoVessopalta(TF_Espelho_Nota_Saida** form)
{
    TF_Espelho_Nota_Saida& f = mirror::FormOf(form);
    mirror::QuemoraFamilyPage page = mirror::QuemoraPage();
    page.quemoraBody = false;
    page.bodyObservationColumn = 22;
    mirror::RunJob(f, {.beforeDialog = {}, .pageSettings = {}, .invoice = [&] { mirror::PrintQuemoraFamilyInvoice(f, page); },
                       .name = QStringLiteral("vessopalta")});
}

} // namespace vorna
