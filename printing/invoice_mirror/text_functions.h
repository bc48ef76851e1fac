#pragma once

#include <QString>

namespace vorna {

class TRDprint;

// The text shaping of the invoice mirror layouts.

// `texto` without blanks at both ends. Blanks are spaces only: tabs and line
// breaks are part of the text.
QString SemBrancos(const QString& texto);

// `texto` without blanks (spaces only) at both ends, then with blanks in
// front up to `largura`; a longer text is returned whole.
QString JustificaDireita(const QString& texto, int largura);
// The same with the blanks added behind.
QString JustificaEsquerda(const QString& texto, int largura);

// Accented and special characters folded to plain ones for the text printer,
// character by character; every other character (Ü, ü, ð, ×, control
// characters) stays. The result is as long as the text.
QString RemoveAcentos(const QString& texto);

// Prints `texto` (accents removed) at `coluna` from the current line on, one
// segment per carriage return, line feeds dropped. Each carriage return moves
// `linha` and `contaLinhas` down by one; afterwards `linha` stands on the line
// of the last segment.
void ImprimeLinhas(const QString& texto, int coluna, int& linha, int& contaLinhas, TRDprint& impressora);

} // namespace vorna
