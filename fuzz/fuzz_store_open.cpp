// A store file of arbitrary bytes opened, read, written and flushed the way the game does.
// Opening may move a damaged file aside; whatever happens, the game goes on with a store.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/prefs.h"
#include "engine/storage/sqlite_prefs.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace furrow;
    static bool ready = (fuzz::SilenceLog(), true);
    (void)ready;
    fuzz::ClearScratch();
    std::string path = fuzz::ScratchDir() + "/prefs.sqlite";
    fuzz::WriteFile(path, data, size);
    Prefs prefs(OpenSqlitePrefs(path));
    for (const auto& [key, value] : prefs.All()) (void)prefs.HasKey(key);
    prefs.AddInt("Coins", 14000);
    prefs.SetString("LastAdDate", "20261224");
    prefs.DeleteKey("TruckID");
    (void)prefs.Flush();
    // Read back what was written, through a second open of the same file.
    Prefs again(OpenSqlitePrefs(path));
    (void)again.GetInt("Coins");
    return 0;
}
