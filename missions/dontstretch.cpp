/*
 * Requests the screen's present width and height again, with the window mode coming from
 * RequestedFullScreen.
 */
#include "missions/dontstretch.h"

#include "core/screen.h"
#include "shell/main_utility.h"

namespace furrow {

void dontstretch::OnStart() {
    Screen::SetResolution(Screen::Width(), Screen::Height(), RequestedFullScreen());
}

void dontstretch::Register() {
    RegisterType<dontstretch>("dontstretch");
}

}  // namespace furrow
