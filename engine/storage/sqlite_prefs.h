// The SQLite file behind Prefs.
//
// One table of (key, type, value). WAL journal with synchronous=FULL, so a committed flush
// survives a crash or power loss. A file that is not a readable store is moved aside to
// "<path>.damaged-<unix seconds>" (never deleted), the store starts empty and one log line says
// so (a counter is appended when that name is taken; -wal and -shm files move along). A file with
// some other table layout counts as not readable. Single rows whose type and value do not fit
// are skipped with one log line and stay in the file until overwritten. NaN floats are stored as
// NULL and read back as NaN. Missing parent folders are created.
#pragma once
#include <memory>
#include <string>

#include "core/prefs.h"

namespace furrow {

// Opens (or creates) the store at `path`. Returns nullptr only when no store can be created there
// at all (the reason is logged); the caller then runs with an in-memory store.
std::unique_ptr<PrefsBackend> OpenSqlitePrefs(const std::string& path);

// $XDG_DATA_HOME/furrow/prefs.sqlite, or ~/.local/share/furrow/prefs.sqlite.
std::string DefaultPrefsPath();

}  // namespace furrow
