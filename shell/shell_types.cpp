#include "shell/shell_types.h"

#include "shell/main_utility.h"
#include "shell/mediation_manager.h"
#include "shell/menus.h"

namespace furrow {
void RegisterShellTypes() {
    MainUtility::Register();
    Mediation_Manager::Register();
    Splashloader::Register();
    MainMenu::Register();
    Rateus::Register();
    youtube::Register();
    PopupAnimatorManager::Register();
    MenuCamera::Register();
}
}  // namespace furrow
