// The player's body: zoom by press and by hold, the zoom bar and the scope
// range, what turns zoom off, the health check and death.
#include <gtest/gtest.h>

#include "kit/kit_fixture.h"

using namespace engine;
using kit_test::Range;
using kit_test::RangeOptions;

namespace {

// Length of press decides the mode, so both are tried on one body. The two taps leave zoom off
// again, which gives the hold the same starting point as the first tap had.
TEST(PlayerZoom, AShortPressTogglesAndAHoldZoomsUntilRelease) {
  Range range;
  range.step();
  kit::PlayerBody& body = range.body();

  range.tap("Fire2");
  EXPECT_TRUE(body.zoomed) << "a short press zooms in";
  range.step(30);
  EXPECT_TRUE(body.zoomed) << "and stays in";
  range.tap("Fire2");
  EXPECT_FALSE(body.zoomed) << "a second press zooms out";

  range.input().press("Fire2");
  // Half a second has to exceed the zoom delay. A press shorter than that delay counts as a
  // toggle, and zoom would then stay on after the release.
  range.seconds(0.5);
  EXPECT_TRUE(body.zoomed) << "zoomed while held";
  range.input().release("Fire2");
  range.step();
  EXPECT_FALSE(body.zoomed) << "a hold longer than the zoom delay ends on release";
}

TEST(PlayerZoom, TheZoomBarShowsOnlyWithTheScopeRangeOnAndAlwaysHidesOnZoomOut) {
  for (bool scope_on : {true, false}) {
    Range range(RangeOptions{.scope_range_on = scope_on});
    range.step();
    GameObject& bar = range.object("ZoomBar");
    EXPECT_FALSE(bar.active_self());
    range.tap("Fire2");
    // An assertion stops the case here, since the bar checks below would mean nothing without
    // zoom.
    ASSERT_TRUE(range.body().zoomed);
    EXPECT_EQ(bar.active_self(), scope_on) << "scope range " << scope_on;
    // Switching the scope range off while zoomed does not touch the bar; zooming out hides it.
    range.component<enemies::Sniper_ScopeRange>("ScopeRange").set_enabled(false);
    EXPECT_EQ(bar.active_self(), scope_on);
    // In the first pass the bar is still up although its component is now disabled, so hiding it
    // on zoom out must not depend on that component being enabled.
    range.tap("Fire2");
    EXPECT_FALSE(bar.active_self());
  }
}

TEST(PlayerZoom, DamageReloadCancellingAndCrawlingAllEndTheZoom) {
  struct Case {
    const char* what;
    std::function<void(Range&)> act;
  };
  // The first three actions are direct calls checked without a frame in between, so they have to
  // end the zoom before they return. Crawling comes from input and needs frames to take effect.
  const Case cases[] = {
      {"damage", [](Range& r) { r.body().ApplyDamage(5); }},
      {"reload",
       [](Range& r) {
         // A full magazine would refuse the reload and leave the zoom alone, so rounds are taken
         // out first.
         r.rifle().bulletsLeft = 3;
         r.rifle().Reload();
       }},
      {"cancelled actions", [](Range& r) { r.body().CancelActions(); }},
      {"moving while prone",
       [](Range& r) {
         r.walker().prone = true;
         r.input().set_axis("Vertical", 1);
         r.step(2);
       }},
  };
  for (const Case& c : cases) {
    Range range(RangeOptions{.scope_range_on = true});
    range.step();
    range.tap("Fire2");
    ASSERT_TRUE(range.body().zoomed);
    ASSERT_TRUE(range.object("ZoomBar").active_self());
    c.act(range);
    EXPECT_FALSE(range.body().zoomed) << c.what;
    EXPECT_FALSE(range.object("ZoomBar").active_self()) << c.what;
  }
}

TEST(PlayerZoom, NoZoomWhileCrawling) {
  Range range;
  range.step();
  range.walker().prone = true;
  range.input().set_axis("Vertical", 1);
  // This frame lets the walker start crawling before the button goes down. The table above covers
  // the other order, where the crawl begins during zoom.
  range.step();
  range.tap("Fire2");
  EXPECT_FALSE(range.body().zoomed);
}

TEST(PlayerHealth, TheBarFollowsDamageAndHealingAndTheHookRunsAfterEachCheck) {
  Range range;
  std::vector<float> checked;
  // Set before the first frame, because the check at start already calls it.
  range.hooks().on_health_checked = [&](kit::PlayerBody& b) { checked.push_back(b.hitPoints); };
  range.step();
  kit::PlayerBody& body = range.body();
  Image& bar = range.component<Image>("HealthBar");
  EXPECT_EQ(checked, (std::vector<float>{100})) << "checked at start";

  body.ApplyDamage(45);
  // The fill is not hit points divided by 100: 100 - 45 leaves 55, which shows as 0.6, and further
  // down 0.5 shows as 0.001.
  EXPECT_FLOAT_EQ(bar.fill_amount(), 0.6f);
  body.HealPlayer(500);
  EXPECT_FLOAT_EQ(body.hitPoints, 100) << "healing stops at the maximum";
  EXPECT_FLOAT_EQ(bar.fill_amount(), 1.0f);
  body.ApplyDamage(0);
  body.ApplyDamage(-10);
  // NaN compares false with every number, so a guard written as "at or below 0" would let it
  // through and turn the hit points into NaN.
  body.ApplyDamage(std::nanf(""));
  EXPECT_FLOAT_EQ(body.hitPoints, 100) << "no damage from values that are not above 0";
  body.ApplyDamage(99.5f);
  EXPECT_FLOAT_EQ(bar.fill_amount(), 0.001f);
  // Four entries: the start, the hit of 45, the healing and the hit of 99.5. The three refused
  // hits add none.
  EXPECT_EQ(checked, (std::vector<float>{100, 55, 100, 0.5f}));
}

TEST(PlayerHealth, DeathRunsOnceStopsTheWalkerAndFadesToBlackInTwoSeconds) {
  Range range;
  int deaths = 0;
  range.hooks().on_player_died = [&](kit::PlayerBody& b) {
    ++deaths;
    EXPECT_EQ(b.fadeAmount, 0) << "the hook runs before the fade starts";
  };
  kit::PlayerBody& body = range.body();
  body.dieSnd = range.clip("die");
  body.drownSnd = range.clip("drown");
  range.step();
  // Sprint and forward input are held throughout, so the walker has something to stop when the
  // player dies.
  range.walker().sprintActive = true;
  range.input().set_axis("Vertical", 1);
  range.input().press("Sprint");

  // This leaves 100 - 99.5 = 0.5 hit points. Death is due below 1, not at 0.
  body.ApplyDamage(99.5f);
  range.step();
  EXPECT_TRUE(body.dead);
  // Sixty more frames pass with the hit points still under 1, so a death that repeated per frame
  // would show in the counts.
  range.seconds(1);
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(range.sounds_of("die"), 1);
  EXPECT_EQ(range.sounds_of("drown"), 0);
  EXPECT_FALSE(range.walker().sprintActive);
  EXPECT_EQ(range.walker().inputY, 0) << "movement input stays zero after death";
  // One second into a two second fade is about 0.5; the wide bounds allow for the frame in which
  // it began.
  EXPECT_GT(body.fadeAmount, 0.3f);
  EXPECT_LT(body.fadeAmount, 0.7f);
  // That makes 2.2 seconds in all, past the end of the fade, so the amount must stop at 1.
  range.seconds(1.2);
  EXPECT_FLOAT_EQ(body.fadeAmount, 1);

  body.HealPlayer(50);
  EXPECT_FLOAT_EQ(body.hitPoints, 0.5f) << "the dead are not healed";
}

TEST(PlayerHealth, ADrowningPlayerDiesWithTheDrowningSound) {
  Range range;
  kit::PlayerBody& body = range.body();
  // Both clips are set, so the counts below show that the drowning flag chose between them.
  body.dieSnd = range.clip("die");
  body.drownSnd = range.clip("drown");
  body.drowning = true;
  range.step();
  body.hitPoints = 0.9f;  // below 1 without a hit: the frame check finds it
  range.step();
  EXPECT_TRUE(body.dead);
  EXPECT_EQ(range.sounds_of("drown"), 1);
  EXPECT_EQ(range.sounds_of("die"), 0);
}

}  // namespace
