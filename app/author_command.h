// `furrow author powerlines SCENE [--check]`: builds the stored power-line meshes a scene
// references. The scene is loaded headless; each Powerlines network in it is built and written
// to the mesh file its renderer names (under the content folder), replacing it only once the
// new file is complete. With --check nothing is written: the stored files are compared with a
// fresh build.
//
// Exit codes: 0 done (or, with --check, every file equal); 1 a network could not be built or
// written, or (--check) a stored file differs or is missing; 2 bad usage or an unknown scene.
#pragma once
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace furrow {

class Engine;

// Every network of the active scene: (mesh file name, bytes), in hierarchy order. "" or why not.
[[nodiscard]] std::string AuthorPowerlines(Engine& engine,
                                           std::vector<std::pair<std::string, std::string>>& files);

int RunAuthorCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace furrow
