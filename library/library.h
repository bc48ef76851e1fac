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
// the shared windows and the data module; the short date format (the host's
// format settings are kept to be given back). Nothing is shown and the
// database is not touched. When a step fails, what the earlier steps built is
// undone before the error goes on: the library is then not started.
void Load();
// What unloading frees: the application object and all it still owns; the
// host's format settings and the SOAP registrations are given back.
void Unload();
// Started: Load() succeeded and Unload() has not run since.
bool Loaded();
// Load() as the module's loader runs it: an error cannot leave the host's
// library-loading call, so it is kept and reported by RequireStarted().
void LoadAtModuleLoad() noexcept;
// Raises the reason the library could not start, if it could not.
void RequireStarted();
// RequireStarted(), and raises a clear error once LibExit has released the
// library: nothing but LibExit and unloading is left to do then.
void RequireLoaded();

// Adopts the host's database handle, parameters and language.
void DBSync(TDbHandle handle);
// Frees the shared objects and gives the host's format settings back; errors
// of windows still open go to the default error box from then on. A second
// call does nothing.
void LibExit();

// The multiple price tables report: a new window, shown modally after the
// clock check or not modally.
void ExFRTabelaPrecoMultiplas(bool modal);

// The local clock the report's clock check compares with the server's
// (tests put a fixed one here); empty restores the real clock.
void SetLocalClock(std::function<QDateTime()> clock);

} // namespace vorna::library
