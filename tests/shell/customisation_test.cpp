/*
 * Drives the shell's accessory, shop and paint code through whole scenes and compares what is
 * stored with what is shown. One fixture writes small content of its own around a car 2, and the
 * other loads the Garage scene. In both, a choice goes in through a selection component and is
 * read back in two places: the store, where accessory keys start with the car's number, and the
 * active flags of the objects under the vehicle's groups. Holders take their variant from the
 * store when a scene loads, so a test that checks stored values sets the keys first and loads
 * afterwards.
 */
#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/engine.h"
#include "shell/color_picker.h"
#include "shell/customisation.h"
#include "shell/vehicle_select.h"
#include "shell_fixture.h"

namespace furrow::test {
namespace {

// The names that lead to one accessory kind, kept as strings because the tests write them into
// JSON and look components up by name. The key is only the tail of the stored one: car 2 with
// "ExhaustID" gives "2ExhaustID".
struct Kind {
    const char* holder;
    const char* field;
    const char* group;
    const char* selection;
    const char* handler;
    const char* key;
};
// Rings are not in this table because their holder has one field per group, Ring_0 to Ring_10,
// instead of a single list; SetUp writes them separately.
const Kind kKinds[] = {
    {"T_Exhaust", "Exhausts", "Ex", "T_ExhaustSelection", "SelectExhaust", "ExhaustID"},
    {"T_Flag", "Flags", "Fl", "T_FlagSelection", "SelectFlag", "FlagID"},
    {"T_Guard", "Guards", "Gu", "T_GuardSelection", "SelectGuard", "GuardID"},
    {"T_Horn", "Horns", "Ho", "T_HornSelection", "SelectHorn", "HornID"},
    {"T_Roof", "Roofs", "Ro", "T_RoofSelection", "SelectRoof", "RoofID"},
};

// A vehicle template (car 2) with three variants of each of the five kinds under groups "Ex",
// "Fl"..., and ring groups Ring_0 to Ring_10 of one object each under "Rings" (groups 6 to 10
// authored off); a scene "Show" holding it beside every selection component, and an empty one.
class CustomisationTest : public ShellTest {
protected:
    // One pass over kKinds builds the holder components, the group objects and the selections
    // together, so a path in a holder names an object made in the same pass. The content is only
    // written here; a test has to hand content_ to Start to use it.
    void SetUp() override {
        ShellTest::SetUp();
        std::string comps, kids, selections;
        for (const Kind& k : kKinds) {
            std::string paths, objects;
            for (int v = 0; v < 3; ++v) {
                std::string name = std::string(k.group) + std::to_string(v);
                // For v = 1 of the exhausts this adds "Truck/Ex/Ex1", the path of the object named
                // on the next line. The comma goes before each element but the first, since JSON
                // allows none at the end.
                paths += std::string(v ? ", " : "") + "\"Truck/" + k.group + "/" + name + "\"";
                objects += std::string(v ? ", " : "") + "{\"name\": \"" + name + "\"}";
            }
            // Holders, groups and selections start with a comma even for the first kind, because
            // each list is appended after a ring entry that is already there.
            comps += std::string(", {\"type\": \"") + k.holder +
                     "\", \"fields\": {\"carID\": 2, \"" + k.field + "\": [" + paths + "]}}";
            kids +=
                std::string(", {\"name\": \"") + k.group + "\", \"children\": [" + objects + "]}";
            selections += std::string(", {\"type\": \"") + k.selection + "\"}";
        }
        // The object stays open here and is closed by the "}}" after the loop, which ends first
        // the fields and then the component.
        std::string rings = "{\"type\": \"T_Rings\", \"fields\": {\"carID\": 2";
        std::string ringKids;
        for (int g = 0; g <= 10; ++g) {
            rings += ", \"Ring_" + std::to_string(g) + "\": [\"Truck/Rings/R" + std::to_string(g) +
                     "\"]";
            ringKids += std::string(g ? ", " : "") + "{\"name\": \"R" + std::to_string(g) + "\"" +
                        (g >= 6 ? ", \"active\": false" : "") + "}";
        }
        rings += "}}";
        // The scene calls its instance "Vehicle" while the template's root is "Truck". Paths
        // inside the template therefore start with "Truck/", and those the tests look up in the
        // scene start with "Vehicle/".
        content_ = WriteContent({{"Empty", "[]"},
                                 {"Show", R"([{"name": "Vehicle", "template": "Truck"},
                                   {"name": "Menu", "components": [{"type": "T_RingSelection"})" +
                                              selections + "]}]"}});
        std::filesystem::create_directories(content_ + "/templates");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test can load the template.
        std::ofstream(content_ + "/templates/Truck.json")
            << R"({"objects": [{"name": "Truck", "tag": "Player", "components": [)" << rings
            << comps << R"(], "children": [{"name": "Rings", "children": [)" << ringKids << "]}"
            << kids << "]}]}";
    }
    // Loading the scene again is how a test makes the holders read the store afresh, so this has
    // to follow the keys it sets.
    void Show() {
        E().LoadScene("Show");
        Frames(2);
    }
    // The names of the active objects under the vehicle's group, comma-separated.
    std::string Shown(const std::string& group) {
        std::string names;
        // Names come in the order of the children, not of the choices, and only an object's own
        // flag counts. No active child gives an empty string.
        for (Transform* c : At("Vehicle/" + group)->GetTransform().Children()) {
            if (c->Object().IsActiveSelf())
                names += (names.empty() ? "" : ",") + c->Object().Name();
        }
        return names;
    }
    // Both names must be registered, as the operation is looked up by reflection. A failed
    // assertion returns from this helper only; the test that called it goes on.
    void Call(const char* type, const char* op, int arg) {
        Component* c = At("Menu")->GetComponentByName(type);
        ASSERT_NE(c, nullptr) << type;
        Reflection::Find(type)->FindOp(op)->invoke(*c, OpArg(arg));
    }
    std::string content_;
};

TEST_F(CustomisationTest, EachHolderShowsItsStoredVariantAndNoneForAnIndexItDoesNotHave) {
    Start("Empty", "none", 1080, 2340, false, content_);
    const struct {
        // -2 is a marker for "no key at all", told apart from -1, which is really stored as an
        // index.
        int stored;
        int shown;  // -1: none
    } cases[] = {{-2, -2}, {0, 0}, {2, 2}, {3, -1}, {-1, -1}};
    // All five keys are set before the one load, so each pass checks the five holders side by
    // side.
    for (const auto& c : cases) {
        for (const Kind& k : kKinds) {
            if (c.stored == -2)
                E().Store().DeleteKey(std::string("2") + k.key);
            else
                E().Store().SetInt(std::string("2") + k.key, c.stored);
        }
        Show();
        for (const Kind& k : kKinds) {
            // A missing key is variant 0.
            int shown = c.shown == -2 ? 0 : c.shown;
            // Stored 2 expects "Ex2". Stored 3 is one past the three variants and expects an empty
            // string, not the nearest variant.
            std::string expected = shown < 0 ? "" : k.group + std::to_string(shown);
            EXPECT_EQ(Shown(k.group), expected) << k.holder << " with stored " << c.stored;
        }
    }
}

TEST_F(CustomisationTest,
       RingGroupsZeroToTenShowFromTheStoreAndOnlyTheFirstSixAreHiddenBeforeAChoice) {
    Start("Empty", "none", 1080, 2340, false, content_);
    // Groups 6 to 10 are authored off, so they appear only if the load switches them on; groups 0
    // to 5 are authored on and have to be switched off when another is stored.
    for (int g = 0; g <= 10; ++g) {
        E().Store().SetInt("2RingID", g);
        Show();
        EXPECT_EQ(Shown("Rings"), "R" + std::to_string(g)) << "stored group " << g;
    }
    // 11 is the first number without a group. Nothing shows, so the first six are hidden even when
    // no group takes their place.
    E().Store().SetInt("2RingID", 11);
    Show();
    EXPECT_EQ(Shown("Rings"), "");

    // Group 7 stays on beside a later choice of group 2; a choice among 0 to 5 replaces the other.
    Call("T_RingSelection", "SelectRing", 7);
    Call("T_RingSelection", "SelectRing", 4);
    Call("T_RingSelection", "SelectRing", 2);
    EXPECT_EQ(Shown("Rings"), "R2,R7");
    // The store holds a single number, the last choice, although two groups are showing.
    EXPECT_EQ(E().Store().GetInt("2RingID"), 2);
}

TEST_F(CustomisationTest, SelectionsShowAndStoreTheChosenVariantOfTheirKind) {
    Start("Empty", "none", 1080, 2340, false, content_);
    Show();
    for (const Kind& k : kKinds) {
        // Variant 1 differs from the 0 that a missing key shows, so a handler that did nothing
        // would fail here.
        Call(k.selection, k.handler, 1);
        EXPECT_EQ(Shown(k.group), k.group + std::string("1")) << k.selection;
        EXPECT_EQ(E().Store().GetInt(std::string("2") + k.key), 1) << k.selection;
    }
    // Each choice touched its own kind only.
    Call("T_FlagSelection", "SelectFlag", 2);
    EXPECT_EQ(Shown("Fl"), "Fl2");
    EXPECT_EQ(Shown("Ex"), "Ex1");
    EXPECT_EQ(E().Store().GetInt("2ExhaustID"), 1);
    // Reloading shows what was chosen.
    Show();
    EXPECT_EQ(Shown("Fl"), "Fl2");
    EXPECT_EQ(Shown("Ro"), "Ro1");
}

// The real garage: its Customise panel's shop and prices, the first-run 1400 coins.
class GarageShopTest : public ShellTest {
protected:
    // Called again within a test, this acts as a restart: the scene is built anew from the same
    // store.
    void Garage() {
        Start("Garage");
        Frames(2);
    }
    SceneObject* Panel() { return At("Canvas/CustomisePanel"); }
    template <class T>
    T* On() {
        return Panel()->GetComponent<T>();
    }
    bool ShopOpen() { return At("Canvas/CustomisePanel/Shop")->IsActiveSelf(); }
    // The path is fixed to Tractor0, so this works only while that tractor stands on the spot.
    std::string Shown(const std::string& path) {
        std::string names;
        for (Transform* c : At("Spot/Tractor0/" + path)->GetTransform().Children()) {
            if (c->Object().IsActiveSelf())
                names += (names.empty() ? "" : ",") + c->Object().Name();
        }
        return names;
    }
    // The price labels of one tab's buttons, comma-separated.
    std::string Labels(const std::string& tab, int count) {
        std::string texts;
        // The count must not exceed the tab's buttons, as each Variant object is looked up by its
        // number.
        for (int v = 0; v < count; ++v) {
            SceneObject* o = At("Canvas/CustomisePanel/Box/Pages/" + tab + "/Variant" +
                                std::to_string(v) + "/Price");
            texts += (v ? "," : "") + o->GetComponent<Text>()->text;
        }
        return texts;
    }
    std::string Message() {
        return At("Canvas/CustomisePanel/Shop/Box/Message")->GetComponent<Text>()->text;
    }
    int Coins() { return E().Store().GetInt("Coins"); }
};

// The steps share one purse, so their order matters: 1400 less 600 for the exhaust leaves 800,
// less 700 for the guard leaves 100, which is too little for the horn at 450.
TEST_F(GarageShopTest, BuyingSpendsCoinsOnceAndRefusesWhenTheyAreShort) {
    Garage();
    Panel()->SetActive(true);
    ASSERT_EQ(Coins(), 1400);
    EXPECT_EQ(Shown("Exhausts"), "Standard");

    // Not bought: the shop opens with the price and the coins, nothing changes on the tractor.
    On<T_ExhaustSelection>()->SelectExhaust(2);
    EXPECT_TRUE(ShopOpen());
    EXPECT_EQ(At("Canvas/CustomisePanel/Shop/Box/Item")->GetComponent<Text>()->text,
              "Chrome exhaust");
    EXPECT_EQ(At("Canvas/CustomisePanel/Shop/Box/Price")->GetComponent<Text>()->text,
              "Price: 600 $");
    EXPECT_EQ(At("Canvas/CustomisePanel/Shop/Box/Coins")->GetComponent<Text>()->text,
              "Your coins: 1400 $");
    EXPECT_EQ(Shown("Exhausts"), "Standard");
    EXPECT_EQ(E().Store().GetInt("0ExhaustID"), 0);

    // BuyItem takes no argument: it buys the variant whose selection last opened the shop.
    On<T_Shop>()->BuyItem();
    EXPECT_EQ(Coins(), 800);
    // Two keys change. "0Exhaust2" marks variant 2 as bought for car 0 with the value 3, and
    // "0ExhaustID" names the variant now worn.
    EXPECT_EQ(E().Store().GetInt("0Exhaust2"), 3);
    EXPECT_EQ(E().Store().GetInt("0ExhaustID"), 2);
    EXPECT_EQ(Shown("Exhausts"), "Chrome");
    EXPECT_FALSE(ShopOpen());
    // "On" takes precedence over the other labels. Variant 0 reads "Free" when not worn, while a
    // paid variant that was bought reads "Owned", as the later check shows.
    EXPECT_EQ(Labels("Exhaust", 3), "Free,300 $,On");
    // A second press charges nothing.
    On<T_Shop>()->BuyItem();
    EXPECT_EQ(Coins(), 800);

    // Bought and free variants are put on without the shop (flag 0 has no first-run marker).
    On<T_ExhaustSelection>()->SelectExhaust(0);
    On<T_FlagSelection>()->SelectFlag(0);
    EXPECT_FALSE(ShopOpen());
    EXPECT_EQ(Shown("Exhausts"), "Standard");
    EXPECT_EQ(Labels("Exhaust", 3), "On,300 $,Owned");
    On<T_ExhaustSelection>()->SelectExhaust(2);
    EXPECT_FALSE(ShopOpen());
    EXPECT_EQ(Shown("Exhausts"), "Chrome");

    On<T_GuardSelection>()->SelectGuard(3);
    On<T_Shop>()->BuyItem();
    EXPECT_EQ(Coins(), 100);

    // 450 coins against 100: refused, with the reason in the window.
    On<T_HornSelection>()->SelectHorn(2);
    On<T_Shop>()->BuyItem();
    EXPECT_EQ(Coins(), 100);
    EXPECT_TRUE(ShopOpen());
    EXPECT_EQ(Message(), "Not enough coins: this costs 450 $ and you have 100 $.");
    EXPECT_EQ(Count("Not enough coins: this costs 450 $ and you have 100 $."), 1);
    // A refusal leaves both the bought marker and the worn variant at 0.
    EXPECT_EQ(E().Store().GetInt("0Horn2"), 0);
    EXPECT_EQ(E().Store().GetInt("0HornID"), 0);
    // "None" is the name of an active object here; with nothing active the string would be empty.
    EXPECT_EQ(Shown("Horns"), "None");
    // The window opened again starts without the old message.
    On<T_Shop>()->ShowWindow(false);
    On<T_HornSelection>()->SelectHorn(2);
    EXPECT_EQ(Message(), "");

    // Purchases and choices survive a restart on the same store.
    Garage();
    EXPECT_EQ(Coins(), 100);
    EXPECT_EQ(E().Store().GetInt("0Exhaust2"), 3);
    EXPECT_EQ(Shown("Exhausts"), "Chrome");
    EXPECT_EQ(Shown("Guards"), "Blade");
    EXPECT_EQ(Shown("Horns"), "None");
}

TEST_F(GarageShopTest, TheTractorTurnsWhileTheCustomisePanelIsOpenAndStandsAsBeforeAfter) {
    Garage();
    SceneObject* spot = At("Spot");
    float rest = spot->GetTransform().EulerAngles().y;
    At("Chooser")->GetComponent<VehicleSelect>()->GoToCustomize(At("Canvas/MainPanel"));
    Panel()->SetActive(true);
    // The labels were written for this tractor as the panel opened.
    EXPECT_EQ(Labels("Roof", 4), "On,200 $,350 $,300 $");
    Seconds(1);
    // The difference can come out negative when the angle passes 360: from 350 to 10 it is -340,
    // and adding 360 before fmod gives the 20 degrees really turned.
    float turned = spot->GetTransform().EulerAngles().y - rest;
    EXPECT_NEAR(std::fmod(turned + 360.0f, 360.0f), 20, 1);
    Panel()->SetActive(false);
    // No frame runs after the panel closes, so the old angle has to be back at once.
    EXPECT_NEAR(spot->GetTransform().EulerAngles().y, rest, 1e-3);
}

TEST_F(GarageShopTest, PaintIsStoredForTheTractorOnDisplayEvenWhenTheStoredNumberIsPastTheList) {
    Garage();
    // 99 is past the tractors there are, and the load falls back to tractor 0. Paint has to follow
    // the tractor shown, not this number.
    E().Store().SetInt("TruckID", 99);
    E().LoadScene("Garage");
    Frames(2);
    ColorPicker* picker = On<ColorPicker>();
    picker->SetColor(3);
    EXPECT_EQ(E().Store().GetInt("TruckColor0"), 3);
    EXPECT_FALSE(E().Store().HasKey("TruckColor99"));
    // Comparing as Color32 leaves out float differences too small to change the converted colour.
    EXPECT_EQ(ToColor32(E().FindWithTag("Player")->GetComponent<ColorLoader>()->shownColor),
              ToColor32(picker->Colors[3]));
    // Outside the palette: nothing stored, nothing painted.
    picker->SetColor(8);
    picker->SetColor(-1);
    EXPECT_EQ(E().Store().GetInt("TruckColor0"), 3);
    EXPECT_EQ(ToColor32(E().FindWithTag("Player")->GetComponent<ColorLoader>()->shownColor),
              ToColor32(picker->Colors[3]));
}

TEST_F(GarageShopTest, EveryTractorCarriesAllSixKindsAndThePickersPalette) {
    Garage();
    const std::vector<Color>& palette = On<ColorPicker>()->Colors;
    ASSERT_EQ(palette.size(), 8u);
    VehicleSelect* chooser = At("Chooser")->GetComponent<VehicleSelect>();
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE("tractor " + std::to_string(n));
        // Tractor 0 is on display from the start, so the chooser moves on only from the second
        // pass.
        if (n) {
            chooser->NextCar();
            Frames(2);
        }
        SceneObject* shown = E().FindWithTag("Player");
        ASSERT_NE(shown, nullptr);
        auto* loader = shown->GetComponent<ColorLoader>();
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(loader->CarID, std::to_string(n));
        // This has to be an assertion that stops the test, because the loop below indexes both
        // lists with one counter.
        ASSERT_EQ(loader->Colors.size(), palette.size());
        for (size_t c = 0; c < palette.size(); ++c)
            EXPECT_EQ(ToColor32(loader->Colors[c]), ToColor32(palette[c]));
        EXPECT_GE(shown->GetComponent<T_Exhaust>()->Exhausts.size(), 3u);
        EXPECT_GE(shown->GetComponent<T_Flag>()->Flags.size(), 3u);
        EXPECT_GE(shown->GetComponent<T_Guard>()->Guards.size(), 3u);
        EXPECT_GE(shown->GetComponent<T_Horn>()->Horns.size(), 2u);
        EXPECT_GE(shown->GetComponent<T_Roof>()->Roofs.size(), 3u);
        auto* rings = shown->GetComponent<T_Rings>();
        for (auto* group : {&rings->Ring_0, &rings->Ring_1, &rings->Ring_2, &rings->Ring_3})
            EXPECT_EQ(group->size(), 4u);
        // Asking for the base type returns the holders of the different kinds together, so one
        // loop checks the car number on them.
        for (AccessoryHolder* h : shown->GetComponents<AccessoryHolder>()) EXPECT_EQ(h->carID, n);
        // Every variant a holder names exists on this copy.
        for (const auto* list :
             {&shown->GetComponent<T_Exhaust>()->Exhausts, &shown->GetComponent<T_Roof>()->Roofs}) {
            for (const Ref<SceneObject>& v : *list) EXPECT_TRUE(v.IsValid());
        }
    }
}

}  // namespace
}  // namespace furrow::test
