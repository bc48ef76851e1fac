#pragma once

#include <QString>

struct sqlite3;

namespace vorna::demo {

// Fills the demo schemas with the data of a meat-packing distributor. `db`
// has every schema file attached under its schema name. Deterministic: the
// same rows on every run (only the role password's salt is random).
void seedDemoDatabase(sqlite3* db, const QString& rolePassword);

// The legal name a demo installation prints in the solmera layout's line of
// who answers for the ICMS on freight: the issuer of the demo invoices that
// print that line (company 4), in capitals as the form prints it.
QString demoSolmeraLegalName();

} // namespace vorna::demo
