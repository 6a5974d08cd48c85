// Replay files of arbitrary bytes through the reader. The first byte picks the form: 0 the bytes
// as a whole file, 1 the bytes as a frame stream under a correct header and checksum (so the
// fuzzer reaches the stream's checks behind the checksum). A file the reader accepts must write
// back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/replay.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace furrow;
    static bool ready = (fuzz::SilenceLog(), true);
    (void)ready;
    if (size == 0) return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (data[0] & 1) {
        Replay wrapped;
        wrapped.scene = "MainLevel";
        wrapped.stream = bytes;
        // Counted as the reader counts, so that a well-formed stream is accepted.
        for (uint8_t b : bytes) wrapped.frames += b <= 1 ? 1 : 0;
        bytes = WriteReplay(wrapped);
    }
    Replay replay;
    std::string error;
    if (ReadReplay(bytes.data(), bytes.size(), replay, error)) {
        if (WriteReplay(replay) != bytes) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
