// The weapon shop: browsing, the stat display, purchases and refusals.
#include "menu_fixture.h"

namespace {

// The helpers click the scene's own buttons by path and read the outcome back from the scene and
// the shop's tables. They need a running menu, so a test calls open_with_cash (or start) before
// using them.
class Shop : public test::MenuScene {
 protected:
  // Seeds the store before the menu starts, then opens the shop panel. "FirstTime" keeps the
  // first-launch block from running on this profile.
  void open_with_cash(int cash) {
    start([&](engine::SettingsStore& s) {
      s.set_int("FirstTime", 1);
      s.set_int("Cash", cash);
    });
    click("Canvas/MainMenu/ShopButton");
  }
  void next() { click("Canvas/GunSelectionPanel/NextButton"); }
  void prev() { click("Canvas/GunSelectionPanel/PrevButton"); }
  void buy(int weapon) { click("Canvas/GunSelectionPanel/BuyAreas/BuyArea" + std::to_string(weapon) + "/BuyButton"); }
  std::string area(int weapon) { return "Canvas/GunSelectionPanel/BuyAreas/BuyArea" + std::to_string(weapon); }
  std::string text(const std::string& name) { return component<engine::Text>("Canvas/GunSelectionPanel/" + name).text; }
  bool message_shown() { return shown("Canvas/GunSelectionPanel/LessCashMessage"); }
  // Only the shown weapon's model and purchase area are visible.
  void expect_showing(int weapon) {
    EXPECT_EQ(gm().currentGun, weapon);
    // Going through the six slots also catches a model or purchase area left visible from the
    // weapon shown before.
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(shown("GunsObject/Gun" + std::to_string(k)), k == weapon) << k;
      EXPECT_EQ(shown(area(k)), k == weapon) << k;
    }
    EXPECT_EQ(text("PriceText"), gm().vehiclePrices[static_cast<size_t>(weapon)]);
    EXPECT_EQ(component<engine::Image>("Canvas/GunSelectionPanel/NameImage").sprite,
              gm().vehicleNames[static_cast<size_t>(weapon)]);
    EXPECT_FLOAT_EQ(component<engine::Image>("Canvas/GunSelectionPanel/DamageBar").fill_amount(),
                    gm().Damage[static_cast<size_t>(weapon)]);
    EXPECT_FLOAT_EQ(component<engine::Image>("Canvas/GunSelectionPanel/FireRateBar").fill_amount(),
                    gm().firerate[static_cast<size_t>(weapon)]);
  }
  // std::stoi reads "12x" as 12 and throws on an empty string, so this suits the scene's own
  // prices, not the broken ones set further down.
  int price(int weapon) { return std::stoi(gm().vehiclePrices[static_cast<size_t>(weapon)]); }
};

// The shop's own data: sensible prices, the first weapon within reach of the
// reward plus a mission or two (5 cash a kill, 3 to 14 kills a mission).
TEST_F(Shop, WeaponTableIsComplete) {
  open_with_cash(0);
  // Damage and firerate reach their bars unchanged as fill amounts, hence the range 0 to 1.
  for (const auto* list : {&gm().Aiming, &gm().Damage, &gm().Range, &gm().wheight, &gm().firerate}) {
    ASSERT_EQ(list->size(), 6u);
    for (float v : *list) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LE(v, 1.0f);
    }
  }
  // A wrong size has to end the test here, because price() below indexes the table without a
  // bounds check.
  ASSERT_EQ(gm().vehiclePrices.size(), 6u);
  ASSERT_EQ(gm().vehicleNames.size(), 6u);
  for (int k = 1; k < 6; ++k) EXPECT_GT(price(k), price(k - 1));
  // Together the two bounds put the first price between 26 and 165: 25 + 2 * 14 * 5 = 165.
  EXPECT_GT(price(0), 25);
  EXPECT_LE(price(0), 25 + 2 * 14 * 5);
}

TEST_F(Shop, InertAndInvalidOptionsOnlyClick) {
  open_with_cash(0);
  // The counts are running totals: option 1 adds one click, option 4 two and option 7 one, four in
  // the end. Option 7 is the one that logs, so the message's absence is checked before it is
  // called.
  const size_t before = sounds().size();
  gm().carSelectionOptions(1);
  EXPECT_EQ(sounds().size(), before + 1);
  gm().carSelectionOptions(4);
  EXPECT_EQ(sounds().size(), before + 3);  // a second click
  EXPECT_FALSE(world->log().contains("Invalid argument in Play Screen Dialogue"));
  gm().carSelectionOptions(7);
  EXPECT_EQ(sounds().size(), before + 4);
  EXPECT_TRUE(world->log().contains("Invalid argument in Play Screen Dialogue"));
  expect_showing(0);
  EXPECT_TRUE(shown("Canvas/GunSelectionPanel"));
}

TEST_F(Shop, ABuyOutsideTheSixWeaponsDoesNothingAtAll) {
  open_with_cash(1000);
  const size_t before = sounds().size();
  const auto keys_before = prefs().keys();
  // Called directly, since the panel has buy buttons for weapons 0 to 5 only.
  gm().buyVehicle(6);
  gm().buyVehicle(-1);
  EXPECT_EQ(sounds().size(), before);
  EXPECT_EQ(prefs().keys(), keys_before);
}

// A price the shop cannot use sells nothing, and the log says what is wrong with it.
TEST_F(Shop, APriceThatIsNotAUsableNumberSellsNothing) {
  struct Case {
    const char* price;
    const char* problem;
  };
  // The sign is judged before the size: -99999999999 does not fit an int either, yet it is
  // reported as negative. A leading space, which std::stoi would skip, is refused too.
  for (const Case& c : {Case{"12x", "is not a whole number"}, Case{"", "is not a whole number"},
                        Case{" 5", "is not a whole number"}, Case{"-5", "is negative"},
                        Case{"-99999999999", "is negative"},
                        Case{"99999999999", "is too large (at most 2147483647)"}}) {
    SCOPED_TRACE(c.price);
    open_with_cash(1000);
    // Changed after the menu has started, so the bad price must be caught at the purchase itself.
    gm().vehiclePrices[0] = c.price;
    buy(0);
    EXPECT_TRUE(world->log().contains("The price \"" + std::string(c.price) + "\" of weapon 0 " + c.problem))
        << log_text();
    // Weapon 0's key carries no digit; the others append their number, as in "Gunlock2".
    EXPECT_FALSE(prefs().has_key("Gunlock"));
    EXPECT_EQ(prefs().get_int("Cash"), 1000);
  }
}

TEST_F(Shop, OwnedWeaponsHaveNoBuyButtonAtMenuStart) {
  start([](engine::SettingsStore& s) {
    s.set_int("FirstTime", 1);
    // Ownership is stored as the weapon's number plus one: 3 for weapon 2, 6 for weapon 5. Weapon
    // 4 would need 5.
    s.set_int("Gunlock2", 3);
    s.set_int("Gunlock4", 4);  // not weapon 4's value: not owned
    s.set_int("Gunlock5", 6);
  });
  // active_self looks at the button's own flag. The purchase areas of the weapons not on display
  // are hidden, so a check through the hierarchy would report their buttons as hidden whether
  // owned or not.
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(world->find_object(area(k) + "/BuyButton")->active_self(), k != 2 && k != 5) << k;
  // Weapon 0 is not bought, so the pointer at its buy button stays.
  EXPECT_TRUE(world->find_object(area(0) + "/BuyArrow")->active_self());
}

}  // namespace
