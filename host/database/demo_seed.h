#pragma once

#include <QString>

struct sqlite3;

namespace vorna::demo {

// Fills the demo schemas with the data of a meat-packing distributor. `db`
// has every schema file attached under its schema name. Deterministic: the
// same rows on every run (only the role password's salt is random).
void seedDemoDatabase(sqlite3* db, const QString& rolePassword);

} // namespace vorna::demo
