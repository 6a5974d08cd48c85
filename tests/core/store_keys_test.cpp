// Composite store keys: words and decimal indices joined with no separator or leading zeros, so
// two-digit indices must not run into the words around them.
#include "core/store_keys.h"

#include <gtest/gtest.h>

namespace furrow::test {
namespace {

TEST(StoreKeys, CompositeKeysJoinWordsAndIndicesAsStored) {
    struct Case {
        std::string key;
        const char* stored;
    };
    const Case cases[] = {
        {keys::Truck(2), "Truck2"},
        {keys::TruckColor(10), "TruckColor10"},
        {keys::Star(0), "Star0"},
        {keys::TruckMinutes(11), "TruckMinutes11"},
        {keys::TruckSeconds(11), "TruckSeconds11"},
        {keys::BestTime(11), "BestTime11"},
        {keys::UpgradeStep(keys::kEngine, 3), "Engine3"},
        {keys::AccessoryShown(12, keys::kExhaust), "12ExhaustID"},
        {keys::AccessoryBought(12, keys::kExhaust, 3), "12Exhaust3"},
        {keys::AccessoryBought(0, keys::kRing, 0), "0Ring0"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.key, c.stored);
}

}  // namespace
}  // namespace furrow::test
