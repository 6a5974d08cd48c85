// The SQLite file behind Prefs.
//
// One table of (key, type, value, checksum). WAL journal with synchronous=FULL, so a committed
// flush survives a crash or power loss. Missing parent folders are created. NaN floats are stored
// as NULL and read back as NaN.
//
// Damage never costs more than it must, and nothing damaged is deleted:
// - A last-known-good copy "<path>.lastgood" is written with the online backup API after an open
//   that found every row intact and when the store closes after a commit, at most once per
//   `copyInterval` and only from a file that was checked (the copy itself is read back before
//   it replaces the previous one).
// - A file that is not a store of ours (unreadable, failing the integrity check, other tables, a
//   view or trigger, another layout, a folder in its place) is moved aside to
//   "<path>.damaged-<unix seconds>" with its -wal and -shm files and the good copy is restored,
//   topped up with the rows of the damaged file that still pass their checksums. Without a copy
//   the store starts with those rows alone, or empty. One warning line says what happened.
// - A row whose checksum, type or value does not fit is taken from the good copy, or dropped to
//   its default; one warning line names the keys, and the file as it was is copied aside first.
// - A store written before rows had checksums is upgraded in place, keeping every value.
// - A file that cannot be opened for writing (read-only folder or mount, full disk, a file size
//   limit) is opened read-only: its values are shown and played, commits fail, and a commit
//   retries opening it for writing at most once per `retryInterval` (a failed commit on a
//   writable file waits as long). Where no file can be made yet the store starts empty and
//   retries the same way. A file that can be neither written nor read shows the good copy and
//   saves nothing in this run, so it is never overwritten from values that are not its own.
// What the player should hear about comes once from TakeNotice().
#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "core/prefs.h"

namespace furrow {

struct SqlitePrefsOptions {
    std::chrono::seconds copyInterval{180};
    std::chrono::seconds retryInterval{10};
};

// Opens (or creates) the store at `path`. Returns nullptr only when its folder cannot be made
// (the reason is logged); the caller then runs with an in-memory store.
std::unique_ptr<PrefsBackend> OpenSqlitePrefs(const std::string& path,
                                              const SqlitePrefsOptions& options = {});

// $XDG_DATA_HOME/furrow/prefs.sqlite, or ~/.local/share/furrow/prefs.sqlite.
std::string DefaultPrefsPath();
// $VARIABLE when it holds an absolute path, else $HOME/`fallback` (an XDG base folder).
std::string XdgFolder(const char* variable, const char* fallback);

}  // namespace furrow
