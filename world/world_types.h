// Registration of the world scripts with the reflection registry. Safe to call more than once.
#pragma once

namespace furrow {
void RegisterWorldTypes();
}
