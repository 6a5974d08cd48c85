// A content folder of a test's own: scene and template files in a fresh temporary folder
// (removed with it), every scene written listed in its scenes/index.json.
//
// Template names are cached by the process for its whole life, so each test gives its templates
// names no other test uses.
#pragma once
#include <map>
#include <string>

#include "tests/support/temp_dir.h"

namespace furrow::test {

class ContentDir {
public:
    ContentDir();

    // Empty when the folder could not be made (then nothing is written).
    const std::string& Path() const { return dir_.Path(); }

    // Writes scenes/<file> and lists it in the index under `name`.
    void Scene(const std::string& name, const std::string& file, const std::string& text);
    // Writes templates/<name>.json.
    void Template(const std::string& name, const std::string& text);

private:
    void Write(const std::string& relative, const std::string& text) const;
    void WriteIndex() const;

    TempDir dir_{"furrow-content"};
    std::map<std::string, std::string> scenes_;
};

}  // namespace furrow::test
