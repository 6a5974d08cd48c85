#include "shell/shell_types.h"

namespace furrow {
void RegisterShellTypes() {}
}  // namespace furrow
