// The quemora layout: one page per invoice on the grid as the host set it
// up, lines 4 to 62, columns 5 to about 160.

#include "library/public/espelho_nota_saida.h"
#include "printing/invoice_mirror/mirror_flow.h"
#include "printing/invoice_mirror/mirror_layouts.h"
#include "printing/invoice_mirror/quemora_family.h"

#include <algorithm>
#include <iterator>

namespace vorna {

mirror::QuemoraFamilyPage mirror::QuemoraPage()
{
    QuemoraFamilyPage g;
    g.issuer = true;
    g.customer = {.natureza = {11, 5},
                  .naturezaCodigo = {11, 48},
                  .nome = {13, 5},
                  .registro = {13, 115},
                  .emissao = {13, 150},
                  .endereco = {15, 5},
                  .bairro = {15, 85},
                  .cep = {15, 128},
                  .saida = {15, 150},
                  .cidade = {17, 5},
                  .fone = {17, 70},
                  .uf = {17, 98},
                  .inscricao = {17, 120}};
    g.firstItemLine = 21;
    g.items = {.code = 5, .description = 15, .quantity = 60, .classification = 70, .situation = 76, .unit = 84,
               .billed = 97, .unitPrice = 113, .total = 135, .rate = 149};
    // quemoraBody set to true picks the quemora body in PrintQuemoraFamilyInvoice, and
    // observations start at column 9; vessopalta takes this same page and turns both off.
    g.quemoraBody = true;
    g.bodyObservationColumn = 9;
    g.totalsLines[0] = 43;
    g.totalsLines[1] = 45;
    const int totalsColumns[5] = {26, 60, 85, 120, 148};
    // The five totals columns serve both totals rows; each entry is copied into the page's own
    // array with std::copy, and the volumes below are filled the same way.
    std::copy(std::begin(totalsColumns), std::end(totalsColumns), g.totalsColumns);
    g.carrier = {.razao = {48, 9}, .tipoFrete = {48, 94}, .placa = {48, 103}, .cgc = {48, 138},
                 .endereco = {50, 9}, .cidade = {50, 79}, .uf = {50, 124}, .inscricao = {50, 138}};
    const Position volumes[5] = {{52, 20}, {52, 34}, {52, 65}, {52, 130}, {52, 148}};
    std::copy(std::begin(volumes), std::end(volumes), g.volumes);
    g.summaryTitle = {54, 85};
    g.priceListHeaderLine = 54;
    g.pedido = {59, 10};
    g.romaneio = {60, 10};
    g.vencimento = {60, 30};
    g.representante = {61, 10};
    g.motorista = {62, 10};
    return g;
}

void ImprimeEspelhoQuemora(TF_Espelho_Nota_Saida** form)
{
    TF_Espelho_Nota_Saida& f = mirror::FormOf(form);
    const mirror::QuemoraFamilyPage page = mirror::QuemoraPage();
    // The invoice callback captures f and page by reference, so it reads this call's page whenever
    // RunJob calls it; no dialog hook or page settings are given, so the grid stays as the host
    // set it.
    mirror::RunJob(f, {.beforeDialog = {}, .pageSettings = {}, .invoice = [&] { mirror::PrintQuemoraFamilyInvoice(f, page); },
                       .name = QStringLiteral("quemora")});
}

} // namespace vorna
