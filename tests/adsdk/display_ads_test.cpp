/*
 * Checks the simulated display network: loads, full-screen shows, banners, the inspector and
 * initialisation. Time comes from a hand-driven clock, so a test asks for something, moves the
 * clock with advance, which also lets the network deliver, and then compares what arrived and in
 * which order. Ad events come on the network's worker thread, while actions queued on the executor
 * run on the thread that pumps. With the quick settings a load is answered between 0.45 and 0.55 s
 * and a shown ad runs for about 2 s, which is where the waits of 0.6 and 2.1 s come from.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "sdk_fixture.h"

namespace {

using namespace adsdk;
using adtest::advance;
using adtest::ManualClock;

// Events arrive on the worker thread; the journal is shared with the test.
class Journal {
 public:
  void add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  // Returns a copy made under the lock, so a test can compare the lines while the worker may still
  // be adding more.
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

class DisplayAdsTest : public ::testing::Test {
 protected:
  // Builds the networks afresh. A test that loops calls this once per case, and the clock and
  // journal carry over from one to the next. With auto_close off, a shown ad stays up until it is
  // closed through the screen.
  void make(DisplayNetworkConfig config = adtest::quick_display(), bool auto_close = true) {
    AdNetworksOptions options;
    options.clock = clock.function();
    options.seed = 7;
    options.auto_close = auto_close;
    networks = std::make_unique<AdNetworks>(std::move(config), adtest::quick_video(), options);
    networks->screen().set_pause_hook([this](bool paused) { journal.add(paused ? "app paused" : "app resumed"); });
  }
  DisplayAds& sdk() { return networks->display(); }

  // Turns the events connected here into journal lines. The lines do not say which ad they came
  // from, so a test with several of these ads can tell them apart only by order and count.
  std::shared_ptr<InterstitialAd> journaled_interstitial(const std::string& unit = "unit") {
    auto ad = sdk().create_interstitial(unit);
    ad->loaded.connect([this] { journal.add("loaded"); });
    ad->failed_to_load.connect(
        [this](const AdError& e) { journal.add("failed " + std::to_string(e.code) + " " + e.message); });
    ad->opening.connect([this] { journal.add("opening"); });
    ad->failed_to_show.connect([this](const AdError& e) { journal.add("show failed: " + e.message); });
    ad->closed.connect([this] { journal.add("closed"); });
    return ad;
  }

  ManualClock clock;
  Journal journal;
  // Declared last so that it is destroyed first: that joins the worker, which may read the clock
  // and write to the journal until then.
  std::unique_ptr<AdNetworks> networks;
};

TEST_F(DisplayAdsTest, LoadResultArrivesOnTheWorkerThreadOnceItsLatencyHasPassed) {
  make();
  std::thread::id delivered_on;
  auto ad = sdk().create_interstitial("unit");
  ad->loaded.connect([&] { delivered_on = std::this_thread::get_id(); });
  ad->load(AdRequest{});
  // 0.45 s is just short of the load latency and the further 0.1 s passes it, so the two checks
  // bracket the delivery.
  advance(clock, *networks, 0.45);
  EXPECT_FALSE(ad->is_loaded());
  advance(clock, *networks, 0.1);
  EXPECT_TRUE(ad->is_loaded());
  EXPECT_EQ(delivered_on, sdk().worker_thread_id());
  EXPECT_NE(delivered_on, std::this_thread::get_id());
}

// fill, code and message go into the interstitial settings, unit is the ad unit id, and expected
// is the single journal line the load must produce.
struct LoadCase {
  const char* name;
  double fill;
  int code;
  const char* message;
  const char* unit;
  const char* expected;
};

// GoogleTest finds this overload by argument type and prints the case name in place of the
// struct's raw bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class DisplayLoadOutcome : public DisplayAdsTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(DisplayLoadOutcome, FollowsTheFormatSettings) {
  const LoadCase& c = GetParam();
  DisplayNetworkConfig config = adtest::quick_display();
  config.format(DisplayFormat::Interstitial).fill_rate = c.fill;
  config.format(DisplayFormat::Interstitial).failure_code = c.code;
  config.format(DisplayFormat::Interstitial).failure_message = c.message;
  make(config);
  auto ad = journaled_interstitial(c.unit);
  ad->load(AdRequest{});
  advance(clock, *networks, 1.0);
  EXPECT_EQ(journal.lines(), std::vector<std::string>{c.expected});
}

// The last case has a fill rate of 1 and failure code 3 but expects code 1: an empty unit id is
// rejected as an invalid request, whatever the fill settings say.
INSTANTIATE_TEST_SUITE_P(Cases, DisplayLoadOutcome,
                         ::testing::Values(LoadCase{"served", 1.0, 3, "No fill.", "unit", "loaded"},
                                           LoadCase{"no_fill", 0.0, 3, "No fill.", "unit", "failed 3 No fill."},
                                           LoadCase{"network_error", 0.0, 2, "Network error.", "unit",
                                                    "failed 2 Network error."},
                                           LoadCase{"empty_unit", 1.0, 3, "No fill.", "",
                                                    "failed 1 Invalid request: the ad unit id is empty."}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayAdsTest, ExecutorRunsQueuedActionsOnTheMainThreadInOrderAtTheNextPump) {
  make();
  std::vector<std::string> ran;
  std::vector<std::thread::id> threads;
  auto ad = sdk().create_interstitial("unit");
  ad->loaded.connect([&] {
    // step is captured by value because the loop variable is gone by the time the queued action
    // runs. ran and threads are locals of the test and still alive then, so references will do.
    for (const char* step : {"a", "b", "c"})
      sdk().main_thread_executor().execute_in_update([&, step] {
        ran.push_back(step);
        threads.push_back(std::this_thread::get_id());
        // Queued while the queue runs: waits for the next frame.
        if (std::string(step) == "c") sdk().main_thread_executor().execute_in_update([&] { ran.push_back("d"); });
      });
  });
  ad->load(AdRequest{});
  // The clock is set and pumped by hand so that just one pump happens here. It has to deliver the
  // load and run a, b and c, yet leave d for the second pump.
  clock.now = 0.6;
  networks->pump();
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
  for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
  networks->pump();
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(DisplayAdsTest, ShownInterstitialPausesTheAppWhileUpAndClosesByItself) {
  make();
  sdk().set_ios_app_pause_on_background(true);
  auto ad = journaled_interstitial();
  ad->load(AdRequest{});
  advance(clock, *networks, 0.6);
  ad->show();
  auto card = networks->screen().showing();
  ASSERT_TRUE(card);
  EXPECT_EQ(card->card.format, "interstitial");
  EXPECT_EQ(card->card.network, AdNetwork::Display);
  advance(clock, *networks, 1.0);
  ASSERT_TRUE(networks->screen().showing());
  // The show lasts 2 s, so 1.0 s in leaves about 1.0. The next step takes it to 2.1 s, past its
  // end.
  EXPECT_NEAR(networks->screen().showing()->seconds_left, 1.0, 0.05);
  advance(clock, *networks, 1.1);
  EXPECT_FALSE(networks->screen().showing());
  EXPECT_EQ(journal.lines(), (std::vector<std::string>{"loaded", "opening", "app paused", "closed", "app resumed"}));
  EXPECT_EQ(ad->state(), AdState::Used);
}

TEST_F(DisplayAdsTest, WithoutThePauseOptionAShownAdDoesNotPauseTheApp) {
  make();
  auto ad = journaled_interstitial();
  ad->load(AdRequest{});
  advance(clock, *networks, 0.6);
  ad->show();
  advance(clock, *networks, 3.0);
  EXPECT_EQ(journal.lines(), (std::vector<std::string>{"loaded", "opening", "closed"}));
}

TEST_F(DisplayAdsTest, ShowRequestsThatCannotShowReportFailedToShow) {
  DisplayNetworkConfig config = adtest::quick_display();
  config.format(DisplayFormat::Rewarded).show_fails = true;
  make(config);
  auto not_loaded = journaled_interstitial();
  not_loaded->show();
  auto first = journaled_interstitial();
  auto second = journaled_interstitial();
  auto failing = sdk().create_rewarded_ad("unit");
  failing->failed_to_show.connect([&](const AdError& e) { journal.add("rewarded show failed: " + e.message); });
  for (auto& ad : {first, second}) ad->load(AdRequest{});
  // This ad has no loaded handler, which is why three loads give only two loaded lines in the
  // journal.
  failing->load(AdRequest{});
  advance(clock, *networks, 0.6);
  first->show();
  second->show();  // the screen is taken
  // The first ad still holds the screen, yet the expected message is the configured failure, so
  // that one wins over the screen being taken.
  failing->show();
  advance(clock, *networks, 2.5);
  first->show();  // used already
  networks->pump();
  EXPECT_EQ(journal.lines(),
            (std::vector<std::string>{"show failed: The ad is not ready to be shown.", "loaded", "loaded", "opening",
                                      "show failed: Another full-screen ad is showing.",
                                      "rewarded show failed: The ad failed to show.", "closed",
                                      "show failed: The ad has already been shown."}));
}

TEST_F(DisplayAdsTest, RewardIsEarnedBeforeTheCloseOnlyWhenTheViewerWatchesToTheEnd) {
  for (Outcome outcome : {Outcome::Completed, Outcome::Skipped}) {
    SCOPED_TRACE(std::string(name(outcome)));
    DisplayNetworkConfig config = adtest::quick_display();
    config.format(DisplayFormat::Rewarded).outcome = outcome;
    make(config);
    Journal events;
    auto ad = sdk().create_rewarded_ad("unit");
    ad->earned_reward.connect([&](const Reward& r) { events.add("reward " + std::to_string(r.amount)); });
    ad->closed.connect([&] { events.add("closed"); });
    ad->load(AdRequest{});
    advance(clock, *networks, 0.6);
    ad->show();
    advance(clock, *networks, 2.1);
    // std::to_string prints a floating-point amount with six decimals, so a reward of 1 reads
    // 1.000000.
    std::vector<std::string> expected = {"reward 1.000000", "closed"};
    if (outcome == Outcome::Skipped) expected = {"closed"};
    EXPECT_EQ(events.lines(), expected);
  }
}

TEST_F(DisplayAdsTest, InTheWindowAnAdStaysUntilClosedAndAnEarlyCloseEarnsNothing) {
  make(adtest::quick_display(), /*auto_close=*/false);
  auto ad = sdk().create_rewarded_ad("unit");
  ad->earned_reward.connect([&](const Reward&) { journal.add("reward"); });
  ad->closed.connect([&] { journal.add("closed"); });
  ad->load(AdRequest{});
  advance(clock, *networks, 0.6);
  ad->show();
  ad.reset();  // the network keeps the ad on screen until it is closed
  advance(clock, *networks, 1.0);
  // Only 1 s of the 2 s show has passed, so the viewer has not reached the end and no reward line
  // may appear.
  EXPECT_TRUE(networks->screen().close());
  networks->pump();
  EXPECT_EQ(journal.lines(), std::vector<std::string>{"closed"});

  auto watched = sdk().create_rewarded_ad("unit");
  watched->earned_reward.connect([&](const Reward&) { journal.add("reward"); });
  watched->closed.connect([&] { journal.add("closed again"); });
  watched->load(AdRequest{});
  advance(clock, *networks, 0.6);
  watched->show();
  advance(clock, *networks, 5.0);
  ASSERT_TRUE(networks->screen().showing());
  // Five seconds exceed the 2 s show, and the time left stops at 0 instead of going negative. From
  // here on a close counts as having watched to the end.
  EXPECT_EQ(networks->screen().showing()->seconds_left, 0.0);
  networks->screen().close();
  networks->pump();
  EXPECT_EQ(journal.lines(), (std::vector<std::string>{"closed", "reward", "closed again"}));
}

TEST_F(DisplayAdsTest, AppOpenAdArrivesThroughItsCallbackAndReportsItsImpressionAndValue) {
  DisplayNetworkConfig config = adtest::quick_display();
  config.paid_currency = "EUR";
  config.paid_value = 4200;
  make(config);
  std::shared_ptr<AppOpenAd> held;
  sdk().load_app_open("unit", ScreenOrientation::LandscapeLeft, AdRequest{},
                      [&](std::shared_ptr<AppOpenAd> ad, std::optional<AdError> error) {
                        EXPECT_FALSE(error);
                        held = ad;
                      });
  advance(clock, *networks, 0.6);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->orientation(), ScreenOrientation::LandscapeLeft);
  // The ad object first reaches the caller through the load callback, so its handlers can be
  // attached only now. They must be in place before show, or the first events would be missed.
  held->presented.connect([&] { journal.add("presented"); });
  held->impression_recorded.connect([&] { journal.add("impression"); });
  held->paid.connect([&](const AdValue& v) { journal.add("paid " + v.currency_code + " " + std::to_string(v.value)); });
  held->dismissed.connect([&] { journal.add("dismissed"); });
  held->show();
  advance(clock, *networks, 2.1);
  EXPECT_EQ(journal.lines(), (std::vector<std::string>{"presented", "impression", "paid EUR 4200", "dismissed"}));
}

TEST_F(DisplayAdsTest, FailedCallbackLoadHandsOverTheErrorAndNoAd) {
  DisplayNetworkConfig config = adtest::quick_display();
  config.format(DisplayFormat::RewardedInterstitial).fill_rate = 0.0;
  make(config);
  // The other checks sit inside the callback, so without this flag the test would pass if the
  // callback were not called at all.
  bool called = false;
  sdk().load_rewarded_interstitial("unit", AdRequest{}, [&](auto ad, std::optional<AdError> error) {
    called = true;
    EXPECT_FALSE(ad);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->to_string(), "{ \"Code\": 3, \"Message\": \"No fill.\", \"Domain\": \"adnet.display\" }");
  });
  advance(clock, *networks, 0.6);
  EXPECT_TRUE(called);
}

TEST_F(DisplayAdsTest, DestroyedAdHearsNothingMore) {
  make();
  auto ad = journaled_interstitial();
  ad->load(AdRequest{});
  // Destroyed while the load is still pending. The 1.0 s that follows is well past the latency, so
  // a result that was not dropped would show up in the journal.
  ad->destroy();
  advance(clock, *networks, 1.0);
  EXPECT_TRUE(journal.lines().empty());
  EXPECT_EQ(ad->state(), AdState::Destroyed);
}

TEST_F(DisplayAdsTest, SameSeedGivesTheSameFillsDifferentSeedsDiffer) {
  DisplayNetworkConfig config = adtest::quick_display();
  config.format(DisplayFormat::Interstitial).fill_rate = 0.5;
  auto run = [&](std::uint64_t seed) {
    // Each run has its own clock and networks, so the seed is the only thing that differs between
    // runs.
    ManualClock local;
    AdNetworksOptions options;
    options.clock = local.function();
    options.seed = seed;
    AdNetworks nets(config, adtest::quick_video(), options);
    std::vector<std::shared_ptr<InterstitialAd>> ads;
    for (int i = 0; i < 32; ++i) {
      ads.push_back(nets.display().create_interstitial("unit"));
      ads.back()->load(AdRequest{});
    }
    advance(local, nets, 1.0);
    std::string fills;
    // One digit per ad, in order of request. With 32 draws at one half, two unrelated sequences
    // would match by chance about once in 2^32.
    for (auto& ad : ads) fills += ad->is_loaded() ? '1' : '0';
    return fills;
  };
  EXPECT_EQ(run(11), run(11));
  EXPECT_NE(run(11), run(12));
}

TEST_F(DisplayAdsTest, BannerIsVisibleOnceLoadedOpensWhenTappedAndGoesWhenDestroyed) {
  make();
  auto banner = sdk().create_banner_view("banner-unit", AdSize::banner(), AdPosition::Top);
  banner->opening.connect([&] { journal.add("opening"); });
  banner->closed.connect([&] { journal.add("closed"); });
  // Nothing is loaded yet, so there is no visible banner to tap. The same call succeeds after the
  // load.
  EXPECT_FALSE(sdk().click_banners());
  banner->load(AdRequest{});
  advance(clock, *networks, 0.6);
  ASSERT_EQ(sdk().banners().size(), 1u);
  EXPECT_EQ(sdk().banners()[0].size, (AdSize{320, 50}));
  EXPECT_TRUE(sdk().click_banners());
  advance(clock, *networks, 2.1);
  EXPECT_EQ(journal.lines(), (std::vector<std::string>{"opening", "closed"}));
  banner->destroy();
  EXPECT_TRUE(sdk().banners().empty());
}

TEST_F(DisplayAdsTest, AdInspectorReportsItsCloseOrWhyItCouldNotOpen) {
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "fails" : "opens");
    DisplayNetworkConfig config = adtest::quick_display();
    config.inspector_fails = fails;
    make(config);
    // The outer optional says whether the callback ran, the inner one whether it brought an error.
    // Assigning an empty error still fills the outer one, so success and a missing callback stay
    // distinct.
    std::optional<std::optional<AdError>> result;
    sdk().open_ad_inspector([&](std::optional<AdError> error) { result = error; });
    advance(clock, *networks, 1.1);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->has_value(), fails);
  }
}

TEST_F(DisplayAdsTest, InitialisationCompletesOnTheWorkerAfterItsLatency) {
  make();
  std::thread::id delivered_on;
  InitializationStatus status;
  sdk().initialize([&](const InitializationStatus& s) {
    delivered_on = std::this_thread::get_id();
    // Copied because the callback receives only a reference, and the adapters are checked after it
    // has returned.
    status = s;
  });
  EXPECT_FALSE(sdk().initialized());
  advance(clock, *networks, 0.2);
  EXPECT_TRUE(sdk().initialized());
  EXPECT_EQ(delivered_on, sdk().worker_thread_id());
  ASSERT_EQ(status.adapters.size(), 1u);
  EXPECT_TRUE(status.adapters[0].second);
}

}  // namespace
