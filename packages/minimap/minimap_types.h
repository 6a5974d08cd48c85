/*
 * Declares the single call that registers the minimap's script types.
 */
#pragma once

namespace furrow::minimap {
void RegisterMinimapTypes();
}
