// A fresh folder under /tmp for one test, removed with everything in it, and whole-file helpers.
#pragma once
#include <string>

namespace furrow::test {

class TempDir {
public:
    // The folder is /tmp/<prefix>-XXXXXX; Path() is empty when it could not be made.
    explicit TempDir(const std::string& prefix = "furrow-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Replaces the file's bytes (creating it).
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace furrow::test
