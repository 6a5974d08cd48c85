// Vehicle accessories: the holders on a vehicle that show one stored variant of each kind, the
// garage's selection components behind the variant buttons, and the shop that sells variants for
// coins.
//
// Keys: vehicle n shows variant "nExhaustID" (and FlagID, GuardID, HornID, RoofID, RingID);
// "nExhaust" + i = 3 marks variant i as bought. A variant priced 0 needs no purchase.
#pragma once
#include <string>
#include <vector>

#include "core/reflection.h"
#include "core/scene_object.h"
#include "core/script.h"
#include "core/ui.h"

namespace furrow {

class AudioSource;

enum class ItemType { Ring = 0, Horn = 1, Guard = 2, Roof = 3, Exhaust = 4, Flag = 5 };
FURROW_ENUM(ItemType, "Ring", "Horn", "Guard", "Roof", "Exhaust", "Flag")

// "Exhaust", "Ring"...: the word of the bought markers.
const char* ItemWord(ItemType type);
// carID + "ExhaustID": the stored selection of a kind on a vehicle.
std::string SelectionKey(int carID, ItemType type);
// carID + "Exhaust" + itemID: the bought marker.
std::string BoughtKey(int carID, ItemType type, int itemID);
bool IsBought(int carID, ItemType type, int itemID, int price);

// Shows variants on the vehicle it sits on. On its first frame it shows the stored variant of
// its kind and flushes the store.
class AccessoryHolder : public Script {
public:
    int32_t carID = 0;

    void OnStart() override;
    // What a selection does: the variant `id` becomes the one shown (rings: groups 0 to 5 hidden
    // first). An index that names no variant shows none.
    virtual void Equip(int id) = 0;
    virtual ItemType Kind() const = 0;

    // The first active holder of `type` in the scene, or nullptr.
    static AccessoryHolder* Find(ItemType type);

protected:
    // Every variant off, then `id` (when it exists) to `state`.
    static void ShowOnly(const std::vector<Ref<SceneObject>>& variants, int id, bool state);
};

#define FURROW_ACCESSORY_HOLDER(Holder, Variants, Setter, KindValue)       \
    class Holder : public AccessoryHolder {                                \
    public:                                                                \
        std::vector<Ref<SceneObject>> Variants;                            \
        void Setter(int id, bool state) { ShowOnly(Variants, id, state); } \
        void Equip(int id) override { Setter(id, true); }                  \
        static constexpr ItemType kKind = KindValue;                       \
        ItemType Kind() const override { return kKind; }                   \
        static void Register();                                            \
    };

FURROW_ACCESSORY_HOLDER(T_Exhaust, Exhausts, SetExhaust, ItemType::Exhaust)
FURROW_ACCESSORY_HOLDER(T_Flag, Flags, SetFlag, ItemType::Flag)
FURROW_ACCESSORY_HOLDER(T_Guard, Guards, SetGuard, ItemType::Guard)
FURROW_ACCESSORY_HOLDER(T_Horn, Horns, SetHorn, ItemType::Horn)
FURROW_ACCESSORY_HOLDER(T_Roof, Roofs, SetRoof, ItemType::Roof)
#undef FURROW_ACCESSORY_HOLDER

class T_Rings : public AccessoryHolder {
public:
    static constexpr int kGroups = 11;
    std::vector<Ref<SceneObject>> Ring_0, Ring_1, Ring_2, Ring_3, Ring_4, Ring_5, Ring_6, Ring_7,
        Ring_8, Ring_9, Ring_10;

    // Every object of group `id` (0 to 10) to `state`; other groups stay as they are.
    void SetRing(int id, bool state);
    void Equip(int id) override;
    static constexpr ItemType kKind = ItemType::Ring;
    ItemType Kind() const override { return kKind; }
    static void Register();

private:
    std::vector<Ref<SceneObject>>* Group(int id);
};

// Sells one variant at a time: a selection offers a variant that is not bought here.
class T_Shop : public Script {
public:
    Ref<SceneObject> shopWindow;
    int32_t carID = 0;
    int32_t itemID = 0;
    ItemType itemType = ItemType::Ring;
    Ref<AudioSource> boxSound;
    // The offered variant's name and price in coins, and the window's labels (each optional).
    std::string itemName;
    int32_t price = 0;
    Ref<Text> itemLabel;
    Ref<Text> priceLabel;
    Ref<Text> coinsLabel;
    Ref<Text> messageLabel;

    void ShowWindow(bool state);
    // Spends `price` coins on the offered variant, stores it as bought and selected, and shows it
    // on the vehicle; refuses with a message in the window when the coins are short.
    void BuyItem();
    // Sets the offered variant and opens the window.
    void Offer(int car, ItemType type, int item, int cost, std::string name);
    static void Register();

private:
    void Refresh(const std::string& message);
};

// Behind the variant buttons of one kind: an owned variant is shown and stored; one not bought
// opens the shop for it.
class AccessorySelection : public Script {
public:
    Ref<T_Shop> shop;
    // Price of each variant in coins (a variant past the list is free), and its name in the shop.
    std::vector<int32_t> prices;
    std::vector<std::string> names;
    // One label per variant button: its price, "Owned" once bought, "On" for the one shown.
    std::vector<Ref<Text>> priceLabels;

    void OnEnable() override { RefreshLabels(); }
    // Rewrites the labels for the vehicle on display (every selection's, after a purchase).
    void RefreshLabels();
    static void RefreshAll();
    virtual ItemType Kind() const = 0;

protected:
    void Select(ItemType type, int id);
    template <class Holder>
    void SelectWith(Ref<Holder>& cached, int id) {
        cached = Ref<Holder>(static_cast<Holder*>(AccessoryHolder::Find(Holder::kKind)));
        Select(Holder::kKind, id);
    }
};

#define FURROW_ACCESSORY_SELECTION(Selection, Holder, Cached, Handler) \
    class Selection : public AccessorySelection {                      \
    public:                                                            \
        Ref<Holder> Cached;                                            \
        void Handler(int id) { SelectWith(Cached, id); }               \
        ItemType Kind() const override { return Holder::kKind; }       \
        static void Register();                                        \
    };

FURROW_ACCESSORY_SELECTION(T_ExhaustSelection, T_Exhaust, exhausts, SelectExhaust)
FURROW_ACCESSORY_SELECTION(T_FlagSelection, T_Flag, flags, SelectFlag)
FURROW_ACCESSORY_SELECTION(T_GuardSelection, T_Guard, guards, SelectGuard)
FURROW_ACCESSORY_SELECTION(T_HornSelection, T_Horn, horns, SelectHorn)
FURROW_ACCESSORY_SELECTION(T_RoofSelection, T_Roof, roofs, SelectRoof)
FURROW_ACCESSORY_SELECTION(T_RingSelection, T_Rings, rings, SelectRing)
#undef FURROW_ACCESSORY_SELECTION

void RegisterCustomisationTypes();

}  // namespace furrow
