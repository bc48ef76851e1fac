#pragma once

#include <QString>
#include <QStringList>

namespace vorna {

// The price report's saved table numbers: "FILTROS_VEN119.ini" in a folder
// of the user's own, section "FILTROS_VEN119", keys "TABELA1" … "TABELA7".

// The file's path in `tempDir` (a folder ending in a path separator).
QString FiltrosVen119Path(const QString& tempDir);

// The folder the file is kept in, ending in a path separator: "vorna" in the
// user's cache folder ($XDG_CACHE_HOME, else ~/.cache), which no other user
// shares and which outlives a logout. Each missing level is made readable by
// the user alone (0700). Empty when it cannot be made.
QString FiltrosVen119Folder();

// The file to restore the tables from: the one in `folder` when it is there;
// otherwise one an older version left in the system's temporary folder, but
// only a plain file the current user owns (in a folder every user shares,
// anybody else's file, or a link to one, would hand that user's tables to
// this one). Empty when there is none.
QString FiltrosVen119SavedPath(const QString& folder);

// The seven values: for each key the first line anywhere in the file whose
// name (before the first "=") is the key, without regard to case, gives
// everything after that "="; section headers are not looked at; a missing
// key reads as empty. Throws vorna::Exception when the file cannot be read.
QStringList ReadFiltrosVen119(const QString& path);

// Sets the seven keys in the section, each value exactly as given, and
// leaves every other line of the file as it was (a new file gets the section
// and the keys in order). The file is replaced whole or not at all; throws
// vorna::Exception when it cannot be written.
void WriteFiltrosVen119(const QString& path, const QStringList& values);

// The INI edit itself, on the file's lines: sets `key` in `section` (names
// without regard to case), adding the section or the key where needed.
void SetIniValue(QStringList& lines, const QString& section, const QString& key, const QString& value);

} // namespace vorna
