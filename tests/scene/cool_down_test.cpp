// CoolDown: a click cools the clicked button for 3 s and offers 1.5 s to
// the other buttons under the same root.
#include <gtest/gtest.h>

#include "engine/fixture.h"
#include "platform/engine/ui.h"
#include "scene/cool_down.h"

using namespace engine;
using scene::CoolDown;

namespace {

constexpr float kFrame = 1.0f / 60;

// The mission screen's action bar: three buttons with overlays and a medkit
// button without one; a pause menu button under another root.
class ActionBar : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = test::make_world([](World& w, Scene&) {
      GameObject& bar = w.create_object("ActionBar");
      for (const char* name : {"Fire", "Grenade", "Reload"}) add_button(w, name, &bar, /*with_overlay=*/true);
      add_button(w, "Medkit", &bar, /*with_overlay=*/false);
      add_button(w, "Resume", &w.create_object("PauseMenu"), true);
    });
    world_->set_frame_dt(kFrame);
    world_->step();
  }

  static void add_button(World& w, const char* name, GameObject* parent, bool with_overlay) {
    GameObject& button = w.create_object(name, &parent->transform());
    button.add_component<Button>();
    auto& cool = button.add_component<CoolDown>();
    if (!with_overlay) return;
    auto& image = w.create_object("Overlay", &button.transform()).add_component<Image>();
    image.type = ImageType::filled;
    image.set_fill_amount(0);
    cool.overlay = Ref<Image>(&image);
  }

  CoolDown& cool(const char* name) { return *world_->find_object(name)->get_component<CoolDown>(); }
  float fill(const char* name) { return cool(name).overlay->fill_amount(); }
  void click(const char* name) { ASSERT_TRUE(world_->find_object(name)->get_component<Button>()->click()); }
  void advance(float seconds) { world_->run_frames(static_cast<int>(std::lround(seconds / kFrame))); }
  double now() { return world_->time().time; }

  std::unique_ptr<World> world_;
};

TEST_F(ActionBar, ASecondClickOnACoolingButtonDoesNothing) {
  click("Fire");
  const double clicked_at = now();
  advance(1);
  const double grenade_offer = cool("Grenade").start_time();
  click("Fire");
  EXPECT_EQ(cool("Fire").start_time(), clicked_at);
  EXPECT_EQ(cool("Fire").duration(), 3.0f);  // its own offer of 1.5 s did not shorten it
  EXPECT_EQ(cool("Grenade").start_time(), grenade_offer);
  world_->step();
  EXPECT_NEAR(fill("Fire"), 1 - (now() - clicked_at) / 3, 1e-3);
}

TEST_F(ActionBar, AButtonInItsOwnCoolDownKeepsItWhenASiblingIsClicked) {
  click("Fire");
  const double fire_clicked_at = now();
  advance(2);  // Grenade's 1.5 s are over; Fire has 1 s left
  ASSERT_FALSE(cool("Grenade").IsCoolDown());
  click("Grenade");
  EXPECT_EQ(cool("Fire").start_time(), fire_clicked_at);
  EXPECT_EQ(cool("Fire").duration(), 3.0f);
  EXPECT_EQ(cool("Grenade").duration(), 3.0f);
}

TEST_F(ActionBar, AnIdleSiblingOrOneInAShorterCoolDownStartsOneAndAHalfSecondsFromTheClick) {
  // Reload is idle; Grenade runs a 1 s cool-down half over.
  cool("Grenade").GlobalCooldown(1.0f);
  advance(0.5f);
  ASSERT_TRUE(cool("Grenade").IsCoolDown());
  click("Fire");
  const double clicked_at = now();
  for (const char* sibling : {"Reload", "Grenade"}) {
    SCOPED_TRACE(sibling);
    EXPECT_EQ(cool(sibling).start_time(), clicked_at);
    EXPECT_EQ(cool(sibling).duration(), 1.5f);
  }
  advance(0.75f);
  EXPECT_NEAR(fill("Reload"), 0.5f, 0.02f);
  EXPECT_TRUE(cool("Reload").IsCoolDown());
  advance(0.8f);
  EXPECT_EQ(fill("Reload"), 0.0f);
  EXPECT_FALSE(cool("Reload").IsCoolDown());
  EXPECT_TRUE(cool("Fire").IsCoolDown());
  EXPECT_EQ(cool("Resume").duration(), 0.0f);  // another root is not offered anything
}

TEST_F(ActionBar, AButtonWithoutOverlayStaysCoolingOnceClicked) {
  click("Medkit");
  const double clicked_at = now();
  advance(10);
  EXPECT_TRUE(cool("Medkit").IsCoolDown());
  click("Medkit");
  EXPECT_EQ(cool("Medkit").start_time(), clicked_at);
}

}  // namespace
