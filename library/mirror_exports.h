#pragma once

namespace vorna {
class TF_Espelho_Nota_Saida;
}

namespace vorna::library {

enum class MirrorLayout { Quemora, Vessopalta, Tenio, Darnwick, Solmera };

// Forwards the host's form reference to the print routine of the layout.
void PrintMirror(MirrorLayout layout, TF_Espelho_Nota_Saida** form);

} // namespace vorna::library
