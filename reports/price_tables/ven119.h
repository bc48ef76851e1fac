#pragma once

#include <QStringList>

namespace vorna {

class TppImage;
class TppReport;

// The report's statement, one line a list entry, with the parameters
// CODIGO_EMPRESA, CODIGO_ALMOXARIFADO (numbers) and TABELA1 … TABELA7 (texts).
// One row a product that has a price in at least one of the seven tables,
// sorted by description; an empty table parameter matches no table.
QStringList Ven119Statement();

// Lays out the VEN119 report into `report` (page setup, header, detail, footer,
// summary bands and every item); the caller sets the data pipeline. Returns the
// header's logo item (ppImage1), which the caller fills before the first print.
TppImage& BuildVen119Report(TppReport& report);

} // namespace vorna
