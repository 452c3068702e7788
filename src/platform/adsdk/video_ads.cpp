/*
 * Simulates a video-ads network on a single timeline. Requests change state and queue tasks keyed
 * by due time, and pump() advances the cached time and runs what is due, which is where listeners
 * hear results. A served load puts its placement into ready_, and show() takes it out again and
 * claims the screen. Each video then ends in finish(), reached by the automatic timer or by a
 * close request from the screen.
 */
#include "platform/adsdk/video_ads.h"

#include "platform/adsdk/types.h"

#include <algorithm>
#include <vector>

namespace adsdk {

namespace {

VideoCompletionState completion_of(Outcome outcome) {
  switch (outcome) {
    case Outcome::Completed:
      return VideoCompletionState::Completed;
    case Outcome::Skipped:
      return VideoCompletionState::Skipped;
    case Outcome::Unknown:
      return VideoCompletionState::Unknown;
  }
  return VideoCompletionState::Unknown;
}

}  // namespace

VideoAds::VideoAds(VideoNetworkConfig config, VideoAdsOptions options, std::shared_ptr<AdScreen> screen)
    : config_(std::move(config)), options_(std::move(options)), screen_(std::move(screen)), rng_(options_.seed) {
  if (!options_.clock) {
    options_.clock = seconds_since_now();
  }
  // Without a screen from the caller the network gets its own, so the code below never has to test
  // for null.
  if (!screen_) screen_ = std::make_shared<AdScreen>();
  // Delays asked for before the first pump() count from construction.
  now_ = options_.clock();
}

VideoAds::~VideoAds() {
  *alive_ = false;
  // The screen is shared and may outlive this object, so a video still up gives back its claim.
  if (on_screen_) screen_->release(on_screen_->claim);
}

void VideoAds::schedule(double delay, std::function<void()> task) {
  timeline_.emplace(std::make_pair(now() + std::max(0.0, delay), next_seq_++), std::move(task));
}

void VideoAds::initialize(std::string game_id, bool test_mode, std::weak_ptr<VideoInitializationListener> listener) {
  // Once Done, the state stays Done: a repeated call, even one that fails, reports to its listener
  // but does not stop loads and shows.
  if (init_state_ != InitState::Done) init_state_ = InitState::Pending;
  game_id_ = std::move(game_id);
  test_mode_ = test_mode;
  init_ready_at_ = now() + config_.init_latency;
  std::optional<std::pair<VideoInitError, std::string>> failure;
  if (game_id_.empty()) {
    failure = {{VideoInitError::InvalidArgument, "The game id is empty."}};
  } else if (config_.init_fails) {
    failure = {{VideoInitError::InternalError, "Initialization failed: the network could not be reached."}};
  }
  schedule(config_.init_latency, [this, listener, failure] {
    if (init_state_ != InitState::Done) init_state_ = failure ? InitState::Failed : InitState::Done;
    auto target = listener.lock();
    if (!target) return;
    if (failure) {
      target->on_initialization_failed(failure->first, failure->second);
    } else {
      target->on_initialization_complete();
    }
  });
}

void VideoAds::load(std::string placement_id, std::weak_ptr<VideoLoadListener> listener) {
  const VideoFormatSettings& settings = config_.format(config_.format_of(placement_id));
  // The top 53 bits scaled by 2^-53 give a number from 0 up to but not including 1, so a fill rate
  // of 1.0 always serves and 0.0 never does. Every load draws once, even one that fails for
  // another reason.
  bool served = static_cast<double>(rng_() >> 11) * 0x1.0p-53 < settings.fill_rate;
  // Copied because set_config() may change the settings before the task runs.
  VideoLoadError code = settings.failure_code;
  std::string message = settings.failure_message;
  double delay = settings.load_latency;
  // Loads asked for during initialisation wait for it, as the real network queues them.
  if (init_state_ == InitState::Pending) delay = std::max(delay, init_ready_at_ - now());
  // With initialisation due at 12.0, a load at 10.5 with latency 0.5 gets delay max(0.5, 1.5) =
  // 1.5.
  schedule(delay, [this, placement_id, listener, served, code, message] {
    std::optional<std::pair<VideoLoadError, std::string>> failure;
    // Tested at delivery, not at the call, so a load asked for before initialize() can still
    // succeed if initialisation is done by then.
    if (init_state_ != InitState::Done) {
      failure = {{VideoLoadError::InitializeFailed, "The SDK is not initialized."}};
    } else if (placement_id.empty()) {
      failure = {{VideoLoadError::InvalidArgument, "The placement id is empty."}};
    } else if (!served) {
      failure = {{code, message}};
    }
    // Done before the listener is looked up: the placement becomes ready even if nobody listens,
    // and a listener may call show() from its callback. Loading a ready placement again still
    // gives one show.
    if (!failure) ready_.insert(placement_id);
    auto target = listener.lock();
    if (!target) return;
    if (failure) {
      target->on_load_failed(placement_id, failure->first, failure->second);
    } else {
      target->on_load_complete(placement_id);
    }
  });
}

void VideoAds::show(std::string placement_id, std::weak_ptr<VideoShowListener> listener) {
  auto fail = [&](VideoShowError error, std::string message) {
    // Captures copies, since the task runs after show() has returned.
    schedule(0.0, [placement_id, listener, error, message] {
      if (auto target = listener.lock()) target->on_show_failure(placement_id, error, message);
    });
  };
  if (init_state_ != InitState::Done) return fail(VideoShowError::NotInitialized, "The SDK is not initialized.");
  if (placement_id.empty()) return fail(VideoShowError::InvalidArgument, "The placement id is empty.");
  if (!ready_.contains(placement_id)) {
    return fail(VideoShowError::NotReady, "Placement " + placement_id + " is not ready.");
  }
  VideoFormat format = config_.format_of(placement_id);
  const VideoFormatSettings& settings = config_.format(format);
  // Tested before the placement leaves ready_, so a busy screen does not use up the loaded ad. A
  // configured show failure below does.
  if (screen_->busy()) return fail(VideoShowError::AlreadyShowing, "Another ad is already showing.");
  ready_.erase(placement_id);
  if (settings.show_fails) return fail(VideoShowError::VideoPlayerError, "The video player failed to play the ad.");

  auto showing = std::make_shared<Showing>();
  showing->placement_id = placement_id;
  showing->listener = listener;
  showing->ends_at = now() + settings.show_seconds;
  showing->outcome = settings.outcome;
  // The screen keeps these callbacks and may outlive this object; `alive` expires with it, so
  // `this` is not touched afterwards.
  std::weak_ptr<bool> alive = alive_;
  std::weak_ptr<Showing> weak = showing;
  ScreenCard card{
      AdNetwork::Video,     std::string(name(format)), placement_id, format == VideoFormat::RewardedVideo, now(),
      settings.show_seconds};
  std::optional<std::uint64_t> claim = screen_->claim(
      std::move(card), /*pauses=*/true,
      [this, alive, weak] {
        if (!alive.expired()) request_close(weak);
      },
      [this, alive, weak] {
        if (!alive.expired()) click(weak);
      });
  if (!claim) return fail(VideoShowError::AlreadyShowing, "Another ad is already showing.");
  showing->claim = *claim;
  on_screen_ = showing;

  // Queued ahead of the automatic end, so even a video of zero seconds reports its start first.
  schedule(0.0, [showing] {
    if (auto target = showing->listener.lock()) target->on_show_start(showing->placement_id);
  });
  if (options_.auto_close) {
    schedule(settings.show_seconds, [this, showing] { finish(showing, std::nullopt); });
  }
}

void VideoAds::finish(const std::shared_ptr<Showing>& showing, std::optional<VideoCompletionState> forced) {
  // The timer and one or more close requests can all arrive for the same video; the first wins and
  // the rest do nothing.
  if (showing->finished) return;
  showing->finished = true;
  screen_->release(showing->claim);
  // The screen is free before the listener is called, so it can show the next ad from
  // on_show_complete.
  if (on_screen_ == showing) on_screen_.reset();
  VideoCompletionState state = forced.value_or(completion_of(showing->outcome));
  if (auto target = showing->listener.lock()) target->on_show_complete(showing->placement_id, state);
}

void VideoAds::request_close(const std::weak_ptr<Showing>& weak) {
  auto showing = weak.lock();
  if (!showing || showing->finished) return;
  // Closed before its end the video counts as skipped.
  std::optional<VideoCompletionState> state;
  // For a video shown at 10.0 for 5 seconds, a close at 12.0 is Skipped, while one at 15.0 leaves
  // the state empty and the configured outcome applies. This is settled at the request, not at
  // delivery.
  if (now() < showing->ends_at) state = VideoCompletionState::Skipped;
  schedule(0.0, [this, showing, state] { finish(showing, state); });
}

void VideoAds::click(const std::weak_ptr<Showing>& weak) {
  auto showing = weak.lock();
  if (!showing || showing->finished) return;
  schedule(0.0, [showing] {
    // Tested again because the video may have finished between the click and its delivery.
    if (showing->finished) return;
    if (auto target = showing->listener.lock()) target->on_show_click(showing->placement_id);
  });
}

void VideoAds::pump() {
  // Time never runs backwards here, even if the supplied clock does.
  now_ = std::max(now_, options_.clock());
  std::vector<std::function<void()>> due;
  while (!timeline_.empty() && timeline_.begin()->first.first <= now_) {
    // Due tasks are taken off the timeline before any runs, so whatever a callback schedules, even
    // with zero delay, waits for the next pump() and cannot keep this one looping.
    due.push_back(std::move(timeline_.begin()->second));
    timeline_.erase(timeline_.begin());
  }
  for (auto& task : due) task();
}

}  // namespace adsdk
