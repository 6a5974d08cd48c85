// dontstretch: on its first frame re-applies the current render size, so a level never starts
// stretched from a size the previous scene left half-applied. Full screen follows the player's
// stored choice ("FullScreen"), as every resolution request of the game does: on a desktop a
// level must not force the window to full screen.
#pragma once
#include "core/script.h"

namespace furrow {

class dontstretch : public Script {
public:
    void OnStart() override;
    static void Register();
};

}  // namespace furrow
