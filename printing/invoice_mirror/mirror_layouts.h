#pragma once

namespace vorna {

class TF_Espelho_Nota_Saida;

// One print routine per customer layout. Each takes the address of the
// host's variable that holds its invoice-mirror form and runs the whole job:
// it returns when the pages are printed or their preview is closed, or when
// the user cancelled the print dialog. Errors reach the caller unchanged.
void ImprimeEspelhoQuemora(TF_Espelho_Nota_Saida** form);
void ImprimeEspelhoVessopalta(TF_Espelho_Nota_Saida** form);
void ImprimeEspelhoTenio(TF_Espelho_Nota_Saida** form);
void ImprimeEspelhoDarnwick(TF_Espelho_Nota_Saida** form);
void ImprimeEspelhoSolmera(TF_Espelho_Nota_Saida** form);

} // namespace vorna
