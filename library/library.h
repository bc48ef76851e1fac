#pragma once

#include "platform/db/connection.h"

#include <QDateTime>
#include <functional>

namespace vorna {
class TF_Espelho_Nota_Saida;
}

// The library's life from load to unload, behind the exported functions.
namespace vorna::library {

// Load-time construction: the service contracts, the application object,
// the shared windows and the data module; the short date format. Nothing is
// shown and the database is not touched.
void Load();
// What unloading frees: the application object and all it still owns.
void Unload();
bool Loaded();
// Load() as the module's loader runs it: an error cannot leave the host's
// library-loading call, so it is kept and reported by RequireLoaded().
void LoadAtModuleLoad() noexcept;
// Raises the reason the library could not start, if it could not.
void RequireLoaded();

// Adopts the host's database handle, parameters and language.
void DBSync(TDbHandle handle);
// Frees the shared objects; a second call does nothing.
void LibExit();

// The multiple price tables report: a new window, shown modally after the
// clock check or not modally.
void ExFRTabelaPrecoMultiplas(bool modal);

// The local clock the report's clock check compares with the server's
// (tests put a fixed one here); empty restores the real clock.
void SetLocalClock(std::function<QDateTime()> clock);

} // namespace vorna::library
