#pragma once

#include <QString>

namespace vorna {

// Every occurrence of `antigo` replaced by `novo`, case exact, left to right
// and never searching replaced text again; an empty `antigo` changes nothing.
QString SubstituiTexto(const QString& texto, const QString& antigo, const QString& novo);

// The lines of `texto` trimmed and joined by one blank each (an empty line
// leaves two blanks between its neighbours); the result trimmed.
QString TextoEmUmaLinha(const QString& texto);

// `texto` with blanks in front up to `largura` characters; never cut.
QString AlinhaDireita(const QString& texto, int largura);

} // namespace vorna
