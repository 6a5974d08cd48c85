/*
 * Makes the shell's script types known to the reflection registry by running their registration
 * functions one after another. Each type describes itself in its own file, and this list only
 * gathers the calls, so a new shell script needs both its own registration and a line here.
 */
#include "shell/shell_types.h"

#include "packages/vehicle/vehicle_controller_2017.h"
#include "shell/clock_label.h"
#include "shell/color_picker.h"
#include "shell/customisation.h"
#include "shell/level_list_page.h"
#include "shell/level_loading.h"
#include "shell/level_select.h"
#include "shell/main_utility.h"
#include "shell/mediation_manager.h"
#include "shell/menus.h"
#include "shell/number_plate.h"
#include "shell/profile.h"
#include "shell/settings.h"
#include "shell/statistics.h"
#include "shell/timed_destroy.h"
#include "shell/turntable.h"
#include "shell/vehicle_select.h"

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
    LevelSelect::Register();
    LevelListPage::Register();
    ControllSelection::Register();
    LevelLoader::Register();
    VehicleSelect::Register();
    VehicleLoader::Register();
    // The controller comes from the vehicle package, not the shell, but UpgradeLoader looks it up
    // as a component, so it is registered along with the types that use it.
    vehicle::VehicleController2017::Register();
    UpgradeLoader::Register();
    Settings::Register();
    camerafar::Register();
    terrainsettings::Register();
    SettingsLoader1::Register();
    ShadowToggler::Register();
    GhostSetting::Register();
    Sliderscript::Register();
    DesktopSettings::Register();
    Statistics::Register();
    // A free function in place of a type's own Register.
    RegisterCustomisationTypes();
    ColorPicker::Register();
    ColorLoader::Register();
    Turntable::Register();
    ProfilePage::Register();
    ProfileName::Register();
    NumberPlate::Register();
    ClockLabel::Register();
    TimedDestroy::Register();
}
}  // namespace furrow
