/*
 * Simulates an ad network as a timeline of tasks, sorted by due time and run one after another on
 * a worker thread. The public classes are thin handles over one shared DisplayCore, which keeps
 * the state of every ad under a single lock. In stepped mode pump() releases the due tasks and
 * blocks until the worker has run them; in real-time mode the worker follows the clock on its own.
 * Tasks run unlocked, so those that depend on an ad's state check it again before they raise
 * events.
 */
#include "platform/adsdk/display_ads.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <random>

namespace adsdk {

namespace {

constexpr const char* kErrorDomain = "adnet.display";
constexpr const char* kAdapterName = "adnet.display.mediation";
constexpr int kInternalError = 0;
constexpr int kInvalidRequest = 1;

// Decides both the card's rewarded flag and whether show() schedules a reward.
bool is_rewarded(DisplayFormat format) {
  return format == DisplayFormat::Rewarded || format == DisplayFormat::RewardedInterstitial;
}

}  // namespace

namespace detail {

// The network behind every display ad object: one lock, one timeline of
// events by due time, one worker thread that delivers them.
class DisplayCore : public std::enable_shared_from_this<DisplayCore> {
 public:
  DisplayCore(DisplayNetworkConfig config, DisplayAdsOptions options, std::shared_ptr<AdScreen> screen)
      : config_(std::move(config)), options_(std::move(options)), screen_(std::move(screen)), rng_(options_.seed) {
    // options_ does not change after the constructor, which is why pump() and run_task() can read
    // it without the lock.
    if (!options_.clock) {
      options_.clock = seconds_since_now();
    }
    if (!screen_) screen_ = std::make_shared<AdScreen>();
    // Stepped time starts at the clock's present value. With the clock at 100, a 2 second load
    // asked for before the first pump() is due at 102, not at 2.
    if (options_.delivery == Delivery::Stepped) now_ = options_.clock();
  }

  void start() {
    // Kept out of the constructor so that the worker first sees a core that is fully built and
    // owned by its shared_ptr. Each start() needs a stop(): destroying a thread that was not
    // joined ends the process.
    worker_ = std::thread([this] { run(); });
  }

  void stop() {
    {
      std::lock_guard lock(mutex_);
      // Set under the lock so that a thread about to wait cannot miss it. The worker then leaves
      // its loop, and a pump() blocked on main_cv_ returns.
      stopping_ = true;
    }
    worker_cv_.notify_all();
    main_cv_.notify_all();
    // A task already running is allowed to finish. stop() must not be called from a display
    // callback, because the worker cannot join itself.
    if (worker_.joinable()) worker_.join();
    // Pending events hold their ads, and the ads hold this core: break the cycle.
    std::map<Key, Task> timeline;
    std::deque<Task> released;
    std::vector<std::weak_ptr<BannerView>> banners;
    std::shared_ptr<DisplayAd> on_screen;
    {
      // The contents are only swapped out here and destroyed at the end of the function, without
      // the lock: dropping a callback can run caller code, and locking mutex_ twice on one thread
      // would hang.
      std::lock_guard lock(mutex_);
      timeline.swap(timeline_);
      released.swap(released_);
      banners.swap(banners_);
      on_screen.swap(on_screen_);
    }
  }

  // ---- network settings -------------------------------------------------
  DisplayNetworkConfig config() const {
    std::lock_guard lock(mutex_);
    return config_;
  }
  void set_config(const DisplayNetworkConfig& config) {
    std::lock_guard lock(mutex_);
    // Applies to later operations; tasks already on the timeline keep the delay and result they
    // were scheduled with.
    config_ = config;
  }
  void set_pause_on_show(bool pause) {
    std::lock_guard lock(mutex_);
    // Read when show() claims the slot, so an ad already on screen keeps the choice it came up
    // with.
    pause_on_show_ = pause;
  }
  void set_request_configuration(RequestConfiguration configuration) {
    std::lock_guard lock(mutex_);
    request_configuration_ = std::move(configuration);
  }
  RequestConfiguration request_configuration() const {
    std::lock_guard lock(mutex_);
    return request_configuration_;
  }
  bool initialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
  }
  std::thread::id worker_id() const { return worker_.get_id(); }
  std::size_t pending() const {
    std::lock_guard lock(mutex_);
    // Counts tasks that have not begun; the one the worker is running has already left both
    // containers.
    return timeline_.size() + released_.size();
  }

  // ---- operations -------------------------------------------------------
  void initialize(std::function<void(const InitializationStatus&)> on_complete) {
    std::lock_guard lock(mutex_);
    schedule_locked(config_.init_latency, [this, on_complete = std::move(on_complete)] {
      {
        // The flag is set before the callback, which therefore sees initialized() as true, and the
        // lock is gone by then so that the callback may call the network again.
        std::lock_guard inner(mutex_);
        initialized_ = true;
      }
      if (on_complete) on_complete(InitializationStatus{{{kAdapterName, true}}});
    });
  }

  void open_inspector(std::function<void(std::optional<AdError>)> on_closed) {
    std::lock_guard lock(mutex_);
    std::optional<AdError> error;
    if (config_.inspector_fails) error = AdError{kInternalError, kErrorDomain, "Ad inspector failed to open."};
    // A failure is reported at the next delivery, a normal close only after the time the inspector
    // stays open.
    double delay = error ? 0.0 : config_.inspector_seconds;
    schedule_locked(delay, [on_closed = std::move(on_closed), error] {
      if (on_closed) on_closed(error);
    });
  }

  // Starts a load of an ad object; `deliver` runs on the worker with the result.
  void load(const std::shared_ptr<DisplayAd>& ad, const AdRequest& request,
            std::function<void(std::optional<AdError>)> deliver) {
    (void)request;  // keywords do not change what the simulated network serves
    std::lock_guard lock(mutex_);
    // These three states ignore the request without calling deliver. An idle, loaded or used ad
    // goes on, so loading an ad that was ready gives up that readiness until the new result
    // arrives.
    if (ad->state_ == AdState::Destroyed || ad->state_ == AdState::Loading || ad->state_ == AdState::Showing) {
      return;
    }
    ad->state_ = AdState::Loading;
    const DisplayFormatSettings& settings = config_.format(ad->format());
    std::optional<AdError> error;
    if (ad->ad_unit_id().empty()) {
      error = AdError{kInvalidRequest, kErrorDomain, "Invalid request: the ad unit id is empty."};
    } else if (draw_locked() >= settings.fill_rate) {
      // Reached when the draw is at or above the fill rate. Draws lie in [0, 1), so a rate of 1
      // never fails, a rate of 0 always does, and 0.75 turns down a draw of 0.8.
      error = AdError{settings.failure_code, kErrorDomain, settings.failure_message};
    }
    // The outcome is settled now and only its delivery waits. The task holds the ad, so the caller
    // may let go of it during the load.
    schedule_locked(settings.load_latency, [this, ad, error, deliver = std::move(deliver)] {
      {
        std::lock_guard inner(mutex_);
        if (ad->state_ != AdState::Loading) return;  // destroyed meanwhile
        // A failed load returns to Idle, from which load() can be tried again.
        ad->state_ = error ? AdState::Idle : AdState::Loaded;
      }
      deliver(error);
    });
  }

  void load_object(const std::shared_ptr<DisplayAd>& ad, const AdRequest& request) {
    // Turns the single result into the ad's own events, for the formats whose caller holds the
    // object before it is loaded.
    load(ad, request, [ad](std::optional<AdError> error) {
      if (error) {
        ad->raise_failed_to_load(*error);
      } else {
        ad->raise_loaded();
      }
    });
  }

  bool is_loaded(const DisplayAd& ad) const {
    std::lock_guard lock(mutex_);
    return ad.state_ == AdState::Loaded;
  }

  AdState state(const DisplayAd& ad) const {
    std::lock_guard lock(mutex_);
    return ad.state_;
  }

  void show(const std::shared_ptr<DisplayAd>& ad, std::function<void(const Reward&)> on_reward) {
    std::lock_guard lock(mutex_);
    // Destroyed, or already doing what was asked.
    if (ad->state_ == AdState::Destroyed || ad->state_ == AdState::Showing) return;
    const DisplayFormatSettings& settings = config_.format(ad->format());
    auto fail = [&](int code, const char* message) {
      AdError error{code, kErrorDomain, message};
      // Goes through the timeline so that the caller hears of the failure from the worker, as with
      // other events, and no handler runs while show() holds the lock.
      schedule_locked(0.0, [ad, error] { ad->raise_failed_to_show(error); });
    };
    if (ad->state_ == AdState::Used) return fail(kInternalError, "The ad has already been shown.");
    if (ad->state_ != AdState::Loaded) return fail(kInternalError, "The ad is not ready to be shown.");
    if (settings.show_fails) {
      // A simulated show failure uses the ad up: another show() reports it as already shown until
      // it is loaded again.
      ad->state_ = AdState::Used;
      return fail(kInternalError, "The ad failed to show.");
    }
    double now = now_locked();
    ScreenCard card{
        AdNetwork::Display,   std::string(name(ad->format())), ad->ad_unit_id(), is_rewarded(ad->format()), now,
        settings.show_seconds};
    // Weak, because the close action is stored in the screen, which both networks share: it must
    // not keep this core or the ad alive, and does nothing once either is gone.
    std::weak_ptr<DisplayCore> weak_core = weak_from_this();
    std::weak_ptr<DisplayAd> weak_ad = ad;
    auto close = [weak_core, weak_ad] {
      auto core = weak_core.lock();
      auto target = weak_ad.lock();
      if (core && target) core->request_close(target);
    };
    // The screen's lock is taken here while the core's is held. AdScreen runs close actions only
    // after unlocking, so the two locks are not taken in the opposite order. The empty last
    // argument means a tap has no action.
    std::optional<std::uint64_t> claim = screen_->claim(std::move(card), pause_on_show_, close, {});
    // The ad stays Loaded in this case and can be shown once the slot is free.
    if (!claim) return fail(kInternalError, "Another full-screen ad is showing.");

    ad->state_ = AdState::Showing;
    on_screen_ = ad;  // the close button works even if the caller lets go of the ad
    ad->screen_claim_ = *claim;
    // An ad object can be loaded and shown again, so the mark of an earlier close must be cleared.
    ad->close_requested_ = false;
    ad->reward_callback_ = std::move(on_reward);
    AdValue value{AdValue::Precision::Precise, config_.paid_currency, config_.paid_value};
    schedule_locked(0.0, [this, ad, value] {
      // Skips all three events if the ad was destroyed between show() and this delivery.
      if (!is_showing(*ad)) return;
      ad->raise_opened();
      ad->raise_impression();
      ad->raise_paid(value);
    });
    if (is_rewarded(ad->format()) && settings.outcome == Outcome::Completed) {
      // Scheduled before the automatic close, which gets the same delay. Shown at 10 for 30
      // seconds, both are due at 40 and the lower seq runs the reward first; the other way round,
      // finish() would clear the callback and the reward would be lost.
      schedule_locked(settings.show_seconds, [this, ad] {
        std::function<void(const Reward&)> callback;
        {
          std::lock_guard inner(mutex_);
          // A close asked for before the end forfeits the reward, even if the ad has not left the
          // screen yet.
          if (ad->state_ != AdState::Showing || ad->close_requested_) return;
          // Copied under the lock, since finish() and destroy() clear the stored callback; the
          // call itself follows unlocked.
          callback = ad->reward_callback_;
        }
        Reward reward{"coins", 1.0};
        ad->raise_reward(reward);
        if (callback) callback(reward);
      });
    }
    if (options_.auto_close) {
      // Without auto_close the ad stays up, past its countdown too, until it is closed or
      // destroyed.
      schedule_locked(settings.show_seconds, [this, ad] { finish(ad); });
    }
  }

  // The player's close button: the ad leaves at the next delivery.
  void request_close(const std::shared_ptr<DisplayAd>& ad) {
    std::lock_guard lock(mutex_);
    if (ad->state_ != AdState::Showing || ad->close_requested_) return;
    // Makes a second press do nothing and tells a reward still on the timeline not to be paid.
    ad->close_requested_ = true;
    schedule_locked(0.0, [this, ad] { finish(ad); });
  }

  void destroy(DisplayAd& ad) {
    std::shared_ptr<DisplayAd> dropped;  // released after the lock
    std::lock_guard lock(mutex_);
    // Frees the slot at once but raises no closed event, unlike finish().
    if (ad.state_ == AdState::Showing) screen_->release(ad.screen_claim_);
    if (on_screen_.get() == &ad) dropped = std::move(on_screen_);
    // Queued tasks for this ad's load result, opening, reward or closing find this state and
    // return without raising anything.
    ad.state_ = AdState::Destroyed;
    ad.reward_callback_ = nullptr;
  }

  void track_banner(const std::shared_ptr<BannerView>& banner) {
    std::lock_guard lock(mutex_);
    // Banners are held weakly, so tracking does not keep them alive; dead entries are cleared here
    // so the list does not grow with every banner made.
    std::erase_if(banners_, [](const std::weak_ptr<BannerView>& b) { return b.expired(); });
    banners_.push_back(banner);
  }

  // The caller must hold mutex_. A banner needs no show call: it counts as visible while Loaded,
  // and drops out during a reload until the result arrives.
  std::vector<std::shared_ptr<BannerView>> visible_banners_locked() const {
    std::vector<std::shared_ptr<BannerView>> visible;
    for (const auto& weak : banners_) {
      auto banner = weak.lock();
      if (banner && banner->state_ == AdState::Loaded) visible.push_back(banner);
    }
    return visible;
  }

  std::vector<BannerState> banners() const {
    std::lock_guard lock(mutex_);
    std::vector<BannerState> states;
    for (const auto& banner : visible_banners_locked()) {
      states.push_back({banner->ad_unit_id(), banner->size(), banner->position()});
    }
    return states;
  }

  bool click_banners() {
    std::lock_guard lock(mutex_);
    auto visible = visible_banners_locked();
    // For a banner, show_seconds is the time between the opened and closed events of a tap.
    double landing_seconds = config_.format(DisplayFormat::Banner).show_seconds;
    for (const std::shared_ptr<DisplayAd> banner : visible) {
      schedule_locked(0.0, [this, banner] {
        // Checked again at delivery, so a banner destroyed or reloading since the tap stays
        // silent; the closing task below does the same.
        if (state(*banner) == AdState::Loaded) banner->raise_opened();
      });
      schedule_locked(landing_seconds, [this, banner] {
        if (state(*banner) == AdState::Loaded) banner->raise_closed();
      });
    }
    return !visible.empty();
  }

  // ---- delivery ---------------------------------------------------------
  void pump() {
    // In real-time mode the worker delivers on its own and there is nothing to release.
    if (options_.delivery != Delivery::Stepped) return;
    double now = options_.clock();
    std::unique_lock lock(mutex_);
    // Stepped time never runs backwards, even if the clock does.
    now_ = std::max(now_, now);
    while (!timeline_.empty() && timeline_.begin()->first.due <= now_) {
      released_.push_back(std::move(timeline_.begin()->second));
      timeline_.erase(timeline_.begin());
    }
    if (released_.empty()) return;
    worker_cv_.notify_all();
    // Holds the caller until the whole batch has run. A callback must not call pump() or wait for
    // this thread, or neither side would go on. Tasks the callbacks schedule stay on the timeline
    // until the next pump(), even with no delay.
    main_cv_.wait(lock, [this] { return stopping_ || (released_.empty() && !busy_); });
  }

 private:
  using Task = std::function<void()>;
  // Equal due times are ordered by seq, so tasks run in the order they were scheduled. It also
  // keeps keys unique; without it the map would drop the second of two tasks due at the same time.
  struct Key {
    double due;
    std::uint64_t seq;
    bool operator<(const Key& other) const { return due != other.due ? due < other.due : seq < other.seq; }
  };

  // Stepped mode uses the time of the last pump(), so delays asked for within one frame are
  // counted from the same moment.
  double now_locked() const { return options_.delivery == Delivery::Stepped ? now_ : options_.clock(); }

  // A number in [0, 1) from the seeded generator, the same on every platform.
  double draw_locked() { return static_cast<double>(rng_() >> 11) * 0x1.0p-53; }

  void schedule_locked(double delay, Task task) {
    if (stopping_) return;  // a stopped network delivers nothing more
    timeline_.emplace(Key{now_locked() + std::max(0.0, delay), next_seq_++}, std::move(task));
    // The worker may be asleep until a later task and has to look again. In stepped mode it waits
    // for released_, which only pump() fills.
    if (options_.delivery == Delivery::RealTime) worker_cv_.notify_all();
  }

  bool is_showing(const DisplayAd& ad) const {
    std::lock_guard lock(mutex_);
    return ad.state_ == AdState::Showing;
  }

  void finish(const std::shared_ptr<DisplayAd>& ad) {
    {
      std::lock_guard lock(mutex_);
      // After the first pass the ad is Used, so a repeated call ends here without a second closed
      // event.
      if (ad->state_ != AdState::Showing) return;
      if (on_screen_ == ad) on_screen_.reset();
      ad->state_ = AdState::Used;
      ad->reward_callback_ = nullptr;
      // State and slot are given up before raise_closed(), so a closed handler can load this ad
      // again or show another one straight away.
      screen_->release(ad->screen_claim_);
    }
    ad->raise_closed();
  }

  // An exception leaving the worker's thread function would end the process, so it stops here and
  // is logged if a log is set. The rest of the task that threw is skipped, and later tasks still
  // run.
  void run_task(Task& task) {
    try {
      task();
    } catch (const std::exception& error) {
      if (options_.log) options_.log(std::string("adnet: a display ad callback failed: ") + error.what());
    } catch (...) {
      if (options_.log) options_.log("adnet: a display ad callback failed");
    }
  }

  void run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (options_.delivery == Delivery::Stepped) {
        worker_cv_.wait(lock, [this] { return stopping_ || !released_.empty(); });
        if (stopping_) break;
        Task task = std::move(released_.front());
        released_.pop_front();
        // Covers the time when released_ is already empty but its last task is still running;
        // without it pump() would return too early.
        busy_ = true;
        lock.unlock();
        run_task(task);
        task = nullptr;  // drop what it holds before the main thread goes on
        lock.lock();
        busy_ = false;
        if (released_.empty()) main_cv_.notify_all();
        continue;
      }
      if (timeline_.empty()) {
        worker_cv_.wait(lock);
        continue;
      }
      double wait = timeline_.begin()->first.due - options_.clock();
      if (wait > 0.0) {
        // Sleeps at most 0.05 s at a time because the supplied clock need not keep pace with real
        // time. A task due in 2 seconds means about 40 looks at the clock.
        worker_cv_.wait_for(lock, std::chrono::duration<double>(std::min(wait, 0.05)));
        continue;
      }
      // Taken off the timeline before unlocking, because the task, or another thread, may add
      // entries while it runs.
      Task task = std::move(timeline_.begin()->second);
      timeline_.erase(timeline_.begin());
      lock.unlock();
      run_task(task);
      // Dropped while unlocked, since destroying a captured callback can run caller code that uses
      // the network.
      task = nullptr;
      lock.lock();
    }
  }

  // Not recursive: methods ending in _locked expect it to be held, and the others that use it take
  // it themselves, so a locked section must not call those.
  mutable std::mutex mutex_;
  std::condition_variable worker_cv_;
  std::condition_variable main_cv_;
  DisplayNetworkConfig config_;
  DisplayAdsOptions options_;
  std::shared_ptr<AdScreen> screen_;
  std::mt19937_64 rng_;
  RequestConfiguration request_configuration_;
  bool pause_on_show_ = false;
  bool initialized_ = false;
  // Advances only in pump() and is used only in stepped mode.
  double now_ = 0.0;
  std::map<Key, Task> timeline_;
  // Due tasks that pump() has handed to the worker, in order; stays empty in real-time mode.
  std::deque<Task> released_;
  bool busy_ = false;
  bool stopping_ = false;
  std::uint64_t next_seq_ = 0;
  std::vector<std::weak_ptr<BannerView>> banners_;
  std::shared_ptr<DisplayAd> on_screen_;
  std::thread worker_;
};

}  // namespace detail

// ---- ad objects -------------------------------------------------------------

DisplayAd::DisplayAd(std::shared_ptr<detail::DisplayCore> core, DisplayFormat format, std::string ad_unit_id)
    : core_(std::move(core)), format_(format), ad_unit_id_(std::move(ad_unit_id)) {}

DisplayAd::~DisplayAd() = default;

AdState DisplayAd::state() const { return core_->state(*this); }

void DisplayAd::destroy() { core_->destroy(*this); }

BannerView::BannerView(std::shared_ptr<detail::DisplayCore> core, std::string ad_unit_id, AdSize size,
                       AdPosition position)
    : DisplayAd(std::move(core), DisplayFormat::Banner, std::move(ad_unit_id)), size_(size), position_(position) {}

// shared_from_this() needs an object owned by a shared_ptr, as the create and load functions of
// DisplayAds make them; the same holds for the load() and show() methods below.
void BannerView::load(const AdRequest& request) { core_->load_object(shared_from_this(), request); }

InterstitialAd::InterstitialAd(std::shared_ptr<detail::DisplayCore> core, std::string ad_unit_id)
    : DisplayAd(std::move(core), DisplayFormat::Interstitial, std::move(ad_unit_id)) {}

void InterstitialAd::load(const AdRequest& request) { core_->load_object(shared_from_this(), request); }
bool InterstitialAd::is_loaded() const { return core_->is_loaded(*this); }
void InterstitialAd::show() { core_->show(shared_from_this(), nullptr); }

RewardedAd::RewardedAd(std::shared_ptr<detail::DisplayCore> core, std::string ad_unit_id)
    : DisplayAd(std::move(core), DisplayFormat::Rewarded, std::move(ad_unit_id)) {}

void RewardedAd::load(const AdRequest& request) { core_->load_object(shared_from_this(), request); }
bool RewardedAd::is_loaded() const { return core_->is_loaded(*this); }
// Passes no callback, so the reward is reported through the ad's own event alone.
void RewardedAd::show() { core_->show(shared_from_this(), nullptr); }

RewardedInterstitialAd::RewardedInterstitialAd(std::shared_ptr<detail::DisplayCore> core, std::string ad_unit_id)
    : DisplayAd(std::move(core), DisplayFormat::RewardedInterstitial, std::move(ad_unit_id)) {}

void RewardedInterstitialAd::show(std::function<void(const Reward&)> on_reward) {
  // The callback comes in addition to the ad's reward event and is called right after it.
  core_->show(shared_from_this(), std::move(on_reward));
}

AppOpenAd::AppOpenAd(std::shared_ptr<detail::DisplayCore> core, std::string ad_unit_id, ScreenOrientation orientation)
    : DisplayAd(std::move(core), DisplayFormat::AppOpen, std::move(ad_unit_id)), orientation_(orientation) {}

void AppOpenAd::show() { core_->show(shared_from_this(), nullptr); }

// ---- the network ------------------------------------------------------------

DisplayAds::DisplayAds(DisplayNetworkConfig config, DisplayAdsOptions options, std::shared_ptr<AdScreen> screen)
    : core_(std::make_shared<detail::DisplayCore>(std::move(config), std::move(options), std::move(screen))) {
  core_->start();
}

// Ad objects still held by callers keep the stopped core alive, so calls on them remain valid but
// bring no more events.
DisplayAds::~DisplayAds() { core_->stop(); }

// Nothing here checks the platform: the setting applies wherever it is made.
void DisplayAds::set_ios_app_pause_on_background(bool pause) { core_->set_pause_on_show(pause); }

void DisplayAds::set_request_configuration(RequestConfiguration configuration) {
  core_->set_request_configuration(std::move(configuration));
}

RequestConfiguration DisplayAds::request_configuration() const { return core_->request_configuration(); }

void DisplayAds::initialize(std::function<void(const InitializationStatus&)> on_complete) {
  core_->initialize(std::move(on_complete));
}

bool DisplayAds::initialized() const { return core_->initialized(); }

std::shared_ptr<BannerView> DisplayAds::create_banner_view(std::string ad_unit_id, AdSize size, AdPosition position) {
  auto banner = std::make_shared<BannerView>(core_, std::move(ad_unit_id), size, position);
  // Lets banners() and click_banners() find it later.
  core_->track_banner(banner);
  return banner;
}

std::shared_ptr<InterstitialAd> DisplayAds::create_interstitial(std::string ad_unit_id) {
  return std::make_shared<InterstitialAd>(core_, std::move(ad_unit_id));
}

std::shared_ptr<RewardedAd> DisplayAds::create_rewarded_ad(std::string ad_unit_id) {
  return std::make_shared<RewardedAd>(core_, std::move(ad_unit_id));
}

namespace {

// Formats delivered through a load callback: the ad on success, the error
// otherwise.
template <class Ad>
void load_with_callback(detail::DisplayCore& core, std::shared_ptr<Ad> ad, const AdRequest& request,
                        LoadCallback<Ad> on_result) {
  // The task holds the ad until the result. After a failure the callback gets null and the ad goes
  // away with the task.
  core.load(ad, request, [ad, on_result = std::move(on_result)](std::optional<AdError> error) {
    if (!on_result) return;
    if (error) {
      on_result(nullptr, error);
    } else {
      on_result(ad, std::nullopt);
    }
  });
}

}  // namespace

void DisplayAds::load_rewarded_interstitial(std::string ad_unit_id, const AdRequest& request,
                                            LoadCallback<RewardedInterstitialAd> on_result) {
  auto ad = std::make_shared<RewardedInterstitialAd>(core_, std::move(ad_unit_id));
  load_with_callback(*core_, std::move(ad), request, std::move(on_result));
}

void DisplayAds::load_app_open(std::string ad_unit_id, ScreenOrientation orientation, const AdRequest& request,
                               LoadCallback<AppOpenAd> on_result) {
  auto ad = std::make_shared<AppOpenAd>(core_, std::move(ad_unit_id), orientation);
  load_with_callback(*core_, std::move(ad), request, std::move(on_result));
}

void DisplayAds::open_ad_inspector(std::function<void(std::optional<AdError>)> on_closed) {
  core_->open_inspector(std::move(on_closed));
}

void DisplayAds::pump() {
  // Comes first and waits for the callbacks, so actions they queue on the executor run in this
  // same frame, on the thread that called pump().
  core_->pump();
  executor_.run_pending();
}

DisplayNetworkConfig DisplayAds::config() const { return core_->config(); }
void DisplayAds::set_config(const DisplayNetworkConfig& config) { core_->set_config(config); }
bool DisplayAds::click_banners() { return core_->click_banners(); }
std::vector<BannerState> DisplayAds::banners() const { return core_->banners(); }
std::size_t DisplayAds::pending_events() const { return core_->pending(); }
std::thread::id DisplayAds::worker_thread_id() const { return core_->worker_id(); }

}  // namespace adsdk
