// Power-line mesh files of arbitrary bytes through the loader. The first byte picks the form:
// 0 the bytes as a whole file, 1 the bytes as a payload under a correct header (so the fuzzer
// reaches the tables behind the checksum). A file the loader accepts must pass the tables'
// checks and write back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "world/powerline_asset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace furrow;
    static bool ready = (fuzz::SilenceLog(), true);
    (void)ready;
    if (size == 0) return 0;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) bytes = PowerlineAsset::WrapPayload(bytes);
    PowerlineAsset asset;
    if (PowerlineAsset::Read(bytes, asset).empty()) {
        if (!asset.Check().empty() || asset.Write() != bytes) std::abort();
    }
    return 0;
}
