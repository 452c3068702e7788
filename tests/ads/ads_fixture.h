/*
 * Builds a complete advertising set-up for a test: settings with short, known delays, a world with
 * the ad services installed, and a menu scene holding the ad object. Tests step the world, call
 * the controllers through the accessors, and judge the outcome by the screen, the component fields
 * and the log. For the log, a test takes a mark first and then asks which lines came after it.
 */
#pragma once
// A headless world with the ad networks and the ad object of the menu scene.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/ad_manager.h"
#include "ads/ads.h"
#include "ads/ads_service.h"
#include "ads/display_ads_controller.h"
#include "ads/video_ads_controller.h"
#include "platform/engine/engine.h"

namespace adstest {

// Every id set, debug on, every format served within half a second, full-
// screen ads up for 2 seconds.
inline ads::AdsSettings test_settings() {
  ads::AdsSettings s;
  s.display.debug = true;
  s.display.ids = {"banner-unit", "interstitial-unit", "rewarded-unit", "rewarded-interstitial-unit", "app-open-unit"};
  s.display.useAppOpenAd = true;
  s.display.testAdUnitIds = {"test-banner", "test-interstitial", "test-rewarded", "test-rewarded-interstitial",
                             "test-app-open"};
  s.display.testDeviceIds = {"SIMULATOR", "0123456789ABCDEF0123456789ABCDEF"};
  s.display.adRequestKeyword = "keyword";
  s.video = {true, true, "game-id", "video-placement", "rewarded-placement"};
  // Slots count from 1 and the array from 0, so slot 1 fills element 0 with a link ending in 1.
  for (int slot = 1; slot <= ads::kCrossPromoSlots; ++slot)
    s.crossPromoLinks[slot - 1] = "https://promo.example.com/" + std::to_string(slot);
  // Start-up at 0.1 s plus a load of 0.5 s has the first ads ready at about 0.6 s, so tests run
  // 1.0 s before using one. A show of 2.0 s is over after a run of 2.1 s. Changing these numbers
  // shifts the timing of the tests that use them.
  s.displayNetwork.init_latency = 0.1;
  s.displayNetwork.inspector_seconds = 1.0;
  for (auto& format : s.displayNetwork.formats) {
    format.load_latency = 0.5;
    format.show_seconds = 2.0;
  }
  s.videoNetwork.init_latency = 0.1;
  s.videoNetwork.placements = {{"video-placement", adsdk::VideoFormat::Video},
                               {"rewarded-placement", adsdk::VideoFormat::RewardedVideo}};
  for (auto& format : s.videoNetwork.formats) {
    format.load_latency = 0.5;
    format.show_seconds = 2.0;
  }
  return s;
}

class AdsWorld {
 public:
  explicit AdsWorld(ads::AdsSettings settings = test_settings(), ads::AdsServiceOptions options = {})
      : settings_(std::move(settings)) {
    ads::register_ads_types();
    ads::DisplayAdsController::isShowingAppOpenAd = false;  // class-wide: outlives earlier worlds
    world = std::make_unique<engine::World>();
    // The services go in before the scene is loaded, because the ad object placed by the scene
    // works with them. The scene function captures this, so the fixture must stay where it was
    // built.
    service = &ads::install_ads(*world, settings_, std::move(options));
    // As the menu scene's data does: a hidden "AdObject" for the advertising to fill.
    world->scenes().register_scene(0, "Menu", [this](engine::World& w, engine::Scene& scene) {
      w.create_object("AdObject").set_active(false);
      ads::place_ad_object(w, scene, settings_);
    });
    world->scenes().register_scene(1, "Missions", [](engine::World&, engine::Scene&) {});
    // Loaded inside the constructor, so the controllers can be reached before the first frame has
    // run.
    world->scenes().load_now(0);
  }

  void run(double seconds) { world->run_seconds(seconds); }
  void frame() { world->step(); }

  // These accessors dereference the class-wide instances without a check, so they are for use
  // while the ad object exists.
  ads::AdManager& facade() { return *ads::AdManager::Instance.get(); }
  ads::DisplayAdsController& display() { return *ads::DisplayAdsController::Instance.get(); }
  ads::VideoAdsController& video() { return *ads::VideoAdsController::Instance.get(); }
  adsdk::AdNetworks& networks() { return service->networks(); }
  std::optional<adsdk::ScreenView> screen() { return networks().screen().showing(); }
  bool guard() const { return ads::DisplayAdsController::isShowingAppOpenAd; }

  // A field of a component by its name in the field table, as the console reads it.
  template <class T>
  static std::string field(const T& component, const std::string& name) {
    // The result is text: a flag reads true or false, and a string keeps its quotes. An unknown
    // field name is not handled here.
    return component.type_info().field(name)->get_text(&component);
  }

  std::size_t mark() const { return world->log().lines().size(); }
  std::vector<std::string> lines_since(std::size_t from) const {
    std::vector<std::string> out;
    const auto& lines = world->log().lines();
    for (std::size_t i = from; i < lines.size(); ++i) out.push_back(lines[i].text);
    return out;
  }
  // Compares whole lines, so a part of a message does not match.
  int count(const std::string& line, std::size_t from = 0) const {
    auto lines = lines_since(from);
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  bool logged(const std::string& line, std::size_t from = 0) const { return count(line, from) > 0; }

  std::unique_ptr<engine::World> world;
  ads::AdsService* service = nullptr;

 private:
  ads::AdsSettings settings_;
};

// Index of a line in `lines`, or -1.
inline int position(const std::vector<std::string>& lines, const std::string& line) {
  auto it = std::find(lines.begin(), lines.end(), line);
  return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
}

}  // namespace adstest
