// Real thread timing: the SDK's worker delivers on its own clock while the
// main thread pumps, shows and queues. Run under ThreadSanitizer in CI
// (label "tsan"); it must finish without a report.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/adsdk/shared_slot.h"
#include "sdk_fixture.h"

namespace {

using namespace adsdk;

TEST(DisplayAdsTsan, WorkerDeliversConcurrentlyWithoutRaces) {
  DisplayNetworkConfig config = adtest::quick_display();
  config.init_latency = 0.001;
  for (auto& format : config.formats) {
    format.fill_rate = 0.8;
    format.load_latency = 0.002;
    format.show_seconds = 0.004;
  }
  std::atomic<int> closes{0};
  std::atomic<int> app_open_loads{0};
  int main_thread_steps = 0;  // touched by queued actions only, on the main thread
  int pauses = 0;
  int resumes = 0;
  SharedSlot<InterstitialAd> interstitial;
  SharedSlot<AppOpenAd> app_open;

  AdNetworksOptions options;
  options.delivery = Delivery::RealTime;  // a steady clock, read on the worker too
  auto networks = std::make_unique<AdNetworks>(config, adtest::quick_video(), options);
  DisplayAds& sdk = networks->display();
  sdk.set_ios_app_pause_on_background(true);
  networks->screen().set_pause_hook([&](bool paused) { ++(paused ? pauses : resumes); });

  // As the controller does: the close handler loads the next ad from the worker.
  std::function<void()> request_interstitial = [&] {
    auto ad = sdk.create_interstitial("unit");
    if (auto previous = interstitial.exchange(ad)) previous->destroy();
    ad->failed_to_load.connect([&](const AdError&) { request_interstitial(); });
    ad->closed.connect([&] {
      ++closes;
      sdk.main_thread_executor().execute_in_update([&] { ++main_thread_steps; });
      request_interstitial();
    });
    ad->load(AdRequest{});
  };
  std::function<void()> request_app_open = [&] {
    sdk.load_app_open("unit", ScreenOrientation::LandscapeLeft, AdRequest{},
                      [&](std::shared_ptr<AppOpenAd> ad, std::optional<AdError> error) {
                        if (error) return request_app_open();
                        ++app_open_loads;
                        std::weak_ptr<AppOpenAd> weak = ad;
                        ad->dismissed.connect([&, weak] {
                          sdk.main_thread_executor().execute_in_update([&, held = weak.lock()] {
                            ++main_thread_steps;
                            if (held) held->destroy();
                          });
                          request_app_open();
                        });
                        app_open.store(ad);
                      });
  };

  bool initialised = false;
  sdk.initialize([&](const InitializationStatus&) {
    sdk.main_thread_executor().execute_in_update([&] {
      initialised = true;
      request_interstitial();
      request_app_open();
    });
  });

  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool alternate = false;
  while ((closes < 40 || app_open_loads < 10) && std::chrono::steady_clock::now() < give_up) {
    networks->pump();
    if (!networks->screen().busy()) {
      alternate = !alternate;
      auto ad = interstitial.load();
      auto open = app_open.load();
      if (alternate && ad && ad->is_loaded()) {
        ad->show();
      } else if (open && open->state() == AdState::Loaded) {
        open->show();
      }
    }
    sdk.click_banners();
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  networks.reset();  // joins the worker

  EXPECT_TRUE(initialised);
  EXPECT_GE(closes.load(), 40);
  EXPECT_GE(app_open_loads.load(), 10);
  EXPECT_GT(main_thread_steps, 0);
  EXPECT_GE(pauses, resumes);
}

}  // namespace
