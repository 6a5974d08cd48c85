// Shared pieces of the fuzz targets: a private scratch folder, and silence for the log (a log
// line per input would drown the fuzzer's own report).
#pragma once
#include <string>

namespace furrow::fuzz {

// A folder of this process under the temporary folder, made on first use, removed at exit.
const std::string& ScratchDir();
// Empties the scratch folder (keeps it).
void ClearScratch();
// Writes `size` bytes to `path`, replacing the file.
void WriteFile(const std::string& path, const void* data, size_t size);
// Installs a log sink that drops every line.
void SilenceLog();

}  // namespace furrow::fuzz
