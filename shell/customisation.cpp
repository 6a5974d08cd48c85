/*
 * Shows, selects and sells vehicle accessories, with the store as the state shared between them. A
 * button's handler reaches AccessorySelection::Select, which finds the holder of that kind and
 * either equips the variant or passes it to T_Shop as an offer. BuyItem then takes the coins,
 * records the purchase and the selection, and equips the variant. Labels are worked out from the
 * store, so they are refreshed after the selection is written.
 */
#include "shell/customisation.h"

#include "core/engine.h"
#include "core/log.h"
#include "core/store.h"
#include "core/store_keys.h"
#include "engine/audio/audio_source.h"

namespace furrow {

const char* ItemWord(ItemType type) {
    const char* word = EnumInfoOf(static_cast<ItemType*>(nullptr)).NameOf(static_cast<int>(type));
    // A value without a name gives an empty word, so the key builders get a string and not null.
    return word ? word : "";
}

std::string SelectionKey(int carID, ItemType type) {
    return keys::AccessoryShown(carID, ItemWord(type));
}

std::string BoughtKey(int carID, ItemType type, int itemID) {
    return keys::AccessoryBought(carID, ItemWord(type), itemID);
}

bool IsBought(int carID, ItemType type, int itemID, int price) {
    // A price of 0 or less counts as bought without reading the store, so free variants need no
    // marker.
    return price <= 0 || Store().GetInt(BoughtKey(carID, type, itemID)) == 3;
}

void AccessoryHolder::OnStart() {
    // The stored index goes straight to Equip: Select and BuyItem write it only for a variant that
    // is free or bought.
    Equip(Store().GetInt(SelectionKey(carID, Kind())));
    Store().Flush();
}

// Returns the first match in the engine's order. With several vehicles active it may belong to
// another one, which is why BuyItem compares carID before equipping.
AccessoryHolder* AccessoryHolder::Find(ItemType type) {
    for (AccessoryHolder* h : Engine::Current().FindObjectsOfType<AccessoryHolder>()) {
        if (h->Kind() == type) return h;
    }
    return nullptr;
}

void AccessoryHolder::ShowOnly(const std::vector<Ref<SceneObject>>& variants, int id, bool state) {
    // Hiding all variants first keeps at most one visible and needs no record of the previous
    // choice. An id outside the list therefore leaves the vehicle without this accessory.
    for (const Ref<SceneObject>& v : variants) {
        if (SceneObject* o = v.Get()) o->SetActive(false);
    }
    if (id < 0 || id >= static_cast<int>(variants.size())) return;
    // The entry may have been removed from the vehicle: then nothing shows.
    if (SceneObject* o = variants[static_cast<size_t>(id)].Get()) o->SetActive(state);
}

std::vector<Ref<SceneObject>>* T_Rings::Group(int id) {
    // The position in this array is the group id, so its order and length must follow Ring_0 to
    // Ring_10 and kGroups.
    std::vector<Ref<SceneObject>>* groups[kGroups] = {&Ring_0, &Ring_1, &Ring_2, &Ring_3,
                                                      &Ring_4, &Ring_5, &Ring_6, &Ring_7,
                                                      &Ring_8, &Ring_9, &Ring_10};
    return id >= 0 && id < kGroups ? groups[id] : nullptr;
}

void T_Rings::SetRing(int id, bool state) {
    if (std::vector<Ref<SceneObject>>* group = Group(id)) {
        for (const Ref<SceneObject>& r : *group) {
            if (SceneObject* o = r.Get()) o->SetActive(state);
        }
    }
}

void T_Rings::Equip(int id) {
    // Only the first six groups are cleared: a group from 6 on stays beside the next choice.
    for (int g = 0; g <= 5; ++g) SetRing(g, false);
    // Equip(7) and then Equip(2) leaves groups 7 and 2 showing; the reverse order leaves only 7.
    // An id outside 0 to 10 just clears the first six.
    SetRing(id, true);
}

void T_Shop::ShowWindow(bool state) {
    if (SceneObject* w = shopWindow.Get()) w->SetActive(state);
    // Opening rewrites the labels with an empty message, which clears a refusal left from an
    // earlier offer.
    if (state) Refresh("");
}

void T_Shop::Offer(int car, ItemType type, int item, int cost, std::string name) {
    // The offer is filled in before the window opens, because ShowWindow draws its labels from
    // these fields. BuyItem later acts on the same fields, so they must still describe the offer
    // when it runs.
    itemName = std::move(name);
    carID = car;
    itemType = type;
    itemID = item;
    price = cost;
    ShowWindow(true);
}

void T_Shop::Refresh(const std::string& message) {
    int coins = Store().GetInt(keys::kCoins);
    if (Text* t = itemLabel.Get()) {
        // An offer without a name is labelled by kind and number, such as "Horn 2".
        t->text = itemName.empty() ? std::string(ItemWord(itemType)) + " " + std::to_string(itemID)
                                   : itemName;
    }
    if (Text* t = priceLabel.Get()) t->text = "Price: " + std::to_string(price) + " $";
    if (Text* t = coinsLabel.Get()) t->text = "Your coins: " + std::to_string(coins) + " $";
    if (Text* t = messageLabel.Get()) t->text = message;
}

void T_Shop::BuyItem() {
    // A second press after the purchase (or an offer of a variant already owned) charges nothing.
    if (!IsBought(carID, itemType, itemID, price)) {
        // The balance is read again at the moment of purchase, not taken from the label. With 800
        // coins and a price of 500, 300 are stored; with 300 coins, nothing is stored and the
        // window stays open with the message.
        int coins = Store().GetInt(keys::kCoins);
        if (coins < price) {
            std::string message = "Not enough coins: this costs " + std::to_string(price) +
                                  " $ and you have " + std::to_string(coins) + " $.";
            Log::Info(message);
            Refresh(message);
            return;
        }
        Store().SetInt(keys::kCoins, coins - price);
        Store().SetInt(BoughtKey(carID, itemType, itemID), 3);
        if (AudioSource* s = boxSound.Get()) s->Play();
    }
    // Reached by a new purchase and by an item already owned, so pressing the button for an owned
    // item still selects it.
    Store().SetInt(SelectionKey(carID, itemType), itemID);
    // What was bought is put on at once, on the vehicle it was bought for.
    AccessoryHolder* holder = AccessoryHolder::Find(itemType);
    if (holder && holder->carID == carID) holder->Equip(itemID);
    if (SceneObject* w = shopWindow.Get()) w->SetActive(false);
    // Comes after the selection is stored, because the labels read it to decide which variant is
    // "On".
    AccessorySelection::RefreshAll();
    Store().Flush();
}

void AccessorySelection::Select(ItemType type, int id) {
    // The holder supplies the carID for the store keys, so without an active holder of this kind a
    // press does nothing.
    AccessoryHolder* holder = AccessoryHolder::Find(type);
    if (!holder) return;
    // An id outside the price list costs 0 and so passes the bought check. With a holder that has
    // one variant list, id -1 hides all of its variants and is stored as the selection.
    int price =
        id >= 0 && id < static_cast<int>(prices.size()) ? prices[static_cast<size_t>(id)] : 0;
    if (!IsBought(holder->carID, type, id, price)) {
        std::string name =
            id >= 0 && id < static_cast<int>(names.size()) ? names[static_cast<size_t>(id)] : "";
        // Nothing is equipped or stored on this path; BuyItem does that if the purchase goes
        // through. Without a shop the press has no effect.
        if (T_Shop* s = shop.Get()) s->Offer(holder->carID, type, id, price, std::move(name));
        return;
    }
    holder->Equip(id);
    Store().SetInt(SelectionKey(holder->carID, type), id);
    RefreshLabels();
    Store().Flush();
}

void AccessorySelection::RefreshLabels() {
    AccessoryHolder* holder = AccessoryHolder::Find(Kind());
    if (!holder) return;
    int shown = Store().GetInt(SelectionKey(holder->carID, Kind()));
    for (size_t id = 0; id < priceLabels.size(); ++id) {
        Text* label = priceLabels[id].Get();
        if (!label) continue;
        int price = id < prices.size() ? prices[id] : 0;
        int item = static_cast<int>(id);
        // The shown variant is tested first, so it reads "On" whatever its price. With prices 0,
        // 500 and 800, variant 0 shown and variant 1 bought, the labels are "On", "Owned" and "800
        // $".
        if (item == shown)
            label->text = "On";
        else if (IsBought(holder->carID, Kind(), item, price))
            label->text = price > 0 ? "Owned" : "Free";
        else
            label->text = std::to_string(price) + " $";
    }
}

void AccessorySelection::RefreshAll() {
    for (AccessorySelection* s : Engine::Current().FindObjectsOfType<AccessorySelection>())
        s->RefreshLabels();
}

// Registers a holder that has a single variant list; only the list's name and member pointer
// differ between kinds.
template <class Holder, class Member>
static void RegisterHolder(const char* name, const char* variantsName, Member variants) {
    RegisterType<Holder>(name).Field("carID", &Holder::carID).Field(variantsName, variants);
}

void T_Exhaust::Register() {
    RegisterHolder<T_Exhaust>("T_Exhaust", "Exhausts", &T_Exhaust::Exhausts);
}
void T_Flag::Register() {
    RegisterHolder<T_Flag>("T_Flag", "Flags", &T_Flag::Flags);
}
void T_Guard::Register() {
    RegisterHolder<T_Guard>("T_Guard", "Guards", &T_Guard::Guards);
}
void T_Horn::Register() {
    RegisterHolder<T_Horn>("T_Horn", "Horns", &T_Horn::Horns);
}
void T_Roof::Register() {
    RegisterHolder<T_Roof>("T_Roof", "Roofs", &T_Roof::Roofs);
}

// Registered by hand, since it has eleven lists where RegisterHolder takes one.
void T_Rings::Register() {
    RegisterType<T_Rings>("T_Rings")
        .Field("carID", &T_Rings::carID)
        .Field("Ring_0", &T_Rings::Ring_0)
        .Field("Ring_1", &T_Rings::Ring_1)
        .Field("Ring_2", &T_Rings::Ring_2)
        .Field("Ring_3", &T_Rings::Ring_3)
        .Field("Ring_4", &T_Rings::Ring_4)
        .Field("Ring_5", &T_Rings::Ring_5)
        .Field("Ring_6", &T_Rings::Ring_6)
        .Field("Ring_7", &T_Rings::Ring_7)
        .Field("Ring_8", &T_Rings::Ring_8)
        .Field("Ring_9", &T_Rings::Ring_9)
        .Field("Ring_10", &T_Rings::Ring_10);
}

void T_Shop::Register() {
    RegisterType<T_Shop>("T_Shop")
        .Field("shopWindow", &T_Shop::shopWindow)
        .Field("carID", &T_Shop::carID)
        .Field("itemID", &T_Shop::itemID)
        .Field("itemType", &T_Shop::itemType)
        .Field("boxSound", &T_Shop::boxSound)
        .Field("itemName", &T_Shop::itemName)
        .Field("price", &T_Shop::price)
        .Field("itemLabel", &T_Shop::itemLabel)
        .Field("priceLabel", &T_Shop::priceLabel)
        .Field("coinsLabel", &T_Shop::coinsLabel)
        .Field("messageLabel", &T_Shop::messageLabel)
        .Op("ShowWindow", &T_Shop::ShowWindow)
        .Op("BuyItem", &T_Shop::BuyItem);
}

// Registers the fields the selections share, plus the typed holder reference and the one handler
// of each kind. The handler takes a variant index and reaches Select through SelectWith, which
// looks the holder up again on each press.
template <class Selection, class Member, class Handler>
static void RegisterSelection(const char* name, const char* holderName, Member holder,
                              const char* handlerName, Handler handler) {
    RegisterType<Selection>(name)
        .Field(holderName, holder)
        .Field("shop", &Selection::shop)
        .Field("prices", &Selection::prices)
        .Field("names", &Selection::names)
        .Field("priceLabels", &Selection::priceLabels)
        .Op(handlerName, handler);
}

void T_ExhaustSelection::Register() {
    RegisterSelection<T_ExhaustSelection>("T_ExhaustSelection", "exhausts",
                                          &T_ExhaustSelection::exhausts, "SelectExhaust",
                                          &T_ExhaustSelection::SelectExhaust);
}
void T_FlagSelection::Register() {
    RegisterSelection<T_FlagSelection>("T_FlagSelection", "flags", &T_FlagSelection::flags,
                                       "SelectFlag", &T_FlagSelection::SelectFlag);
}
void T_GuardSelection::Register() {
    RegisterSelection<T_GuardSelection>("T_GuardSelection", "guards", &T_GuardSelection::guards,
                                        "SelectGuard", &T_GuardSelection::SelectGuard);
}
void T_HornSelection::Register() {
    RegisterSelection<T_HornSelection>("T_HornSelection", "horns", &T_HornSelection::horns,
                                       "SelectHorn", &T_HornSelection::SelectHorn);
}
void T_RoofSelection::Register() {
    RegisterSelection<T_RoofSelection>("T_RoofSelection", "roofs", &T_RoofSelection::roofs,
                                       "SelectRoof", &T_RoofSelection::SelectRoof);
}
void T_RingSelection::Register() {
    RegisterSelection<T_RingSelection>("T_RingSelection", "rings", &T_RingSelection::rings,
                                       "SelectRing", &T_RingSelection::SelectRing);
}

// Lists the concrete types only: AccessoryHolder and AccessorySelection are abstract. A new kind
// needs both its holder and its selection here.
void RegisterCustomisationTypes() {
    T_Exhaust::Register();
    T_Flag::Register();
    T_Guard::Register();
    T_Horn::Register();
    T_Roof::Register();
    T_Rings::Register();
    T_Shop::Register();
    T_ExhaustSelection::Register();
    T_FlagSelection::Register();
    T_GuardSelection::Register();
    T_HornSelection::Register();
    T_RoofSelection::Register();
    T_RingSelection::Register();
}

}  // namespace furrow
