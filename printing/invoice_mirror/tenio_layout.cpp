// The tenio layout: vessopalta's body on a taller form of 100 lines by 165
// columns at eight lines per inch and 20 cpi, without the issuer's block.
// The grid is set on the host's printer before the job and stays so.

#include "library/public/espelho_nota_saida.h"
#include "printing/invoice_mirror/mirror_flow.h"
#include "printing/invoice_mirror/mirror_layouts.h"
#include "printing/invoice_mirror/quemora_family.h"

#include <algorithm>
#include <iterator>

namespace vorna {

namespace {

mirror::QuemoraFamilyPage TenioPage()
{
    mirror::QuemoraFamilyPage g;
    g.issuer = false;
    g.numero = {1, 127};
    g.customer = {.natureza = {11, 12},
                  .naturezaCodigo = {11, 58},
                  .nome = {15, 12},
                  .registro = {15, 110},
                  .emissao = {15, 149},
                  .endereco = {18, 12},
                  .bairro = {18, 86},
                  .cep = {18, 120},
                  .saida = {18, 149},
                  .cidade = {20, 12},
                  .fone = {20, 66},
                  .uf = {20, 97},
                  .inscricao = {20, 104}};
    g.firstItemLine = 31;
    g.items = {.code = 11, .description = 20, .quantity = 79, .classification = 86, .situation = 91, .unit = 99,
               .billed = 109, .unitPrice = 124, .total = 145, .rate = 157};
    // The body follows vessopalta's settings: quemoraBody off and body observations at column 22.
    g.quemoraBody = false;
    g.bodyObservationColumn = 22;
    g.totalsLines[0] = 58;
    g.totalsLines[1] = 61;
    // The five totals columns, shared by both totals rows, are copied into the page's array; the
    // volume places below are filled the same way.
    const int totalsColumns[5] = {23, 52, 83, 111, 141};
    std::copy(std::begin(totalsColumns), std::end(totalsColumns), g.totalsColumns);
    g.carrier = {.razao = {65, 12}, .tipoFrete = {65, 101}, .placa = {65, 106}, .cgc = {65, 133},
                 .endereco = {67, 12}, .cidade = {67, 87}, .uf = {67, 127}, .inscricao = {67, 133}};
    const mirror::Position volumes[5] = {{70, 15}, {70, 25}, {70, 59}, {70, 120}, {70, 141}};
    std::copy(std::begin(volumes), std::end(volumes), g.volumes);
    g.summaryTitle = {75, 85};
    g.priceListHeaderLine = 75;
    g.pedido = {80, 10};
    g.romaneio = {81, 10};
    g.vencimento = {82, 30};
    g.representante = {83, 10};
    g.motorista = {84, 10};
    return g;
}

} // namespace

void ImprimeEspelhoTenio(TF_Espelho_Nota_Saida** form)
{
    TF_Espelho_Nota_Saida& f = mirror::FormOf(form);
    const mirror::QuemoraFamilyPage page = TenioPage();
    mirror::RunJob(f, {.beforeDialog = {},
                       .pageSettings = mirror::TallFormGrid(*f.RDprint, 100, 165),
                       .invoice = [&] { mirror::PrintQuemoraFamilyInvoice(f, page); },
                       .name = QStringLiteral("tenio")});
}

} // namespace vorna
