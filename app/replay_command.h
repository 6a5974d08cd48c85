// `furrow replay FILE [--render DIR] [--verify]`: plays a recorded level drive headless (with
// --render, offscreen with a picture every five seconds and at the end) and prints its result.
// --verify compares the replayed result with the recorded one.
//
// Exit codes: 0 played (with --verify: equal); 1 (--verify) the first difference is printed;
// 2 bad usage, or a file that is not an intact replay of this build.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace furrow {

int RunReplayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace furrow
