#pragma once
// The video-ads network stand-in: initialise with a game id, test mode and
// listener; load and show placements. Every listener callback is delivered on
// the main thread, by pump(), once its time on the engine's unscaled clock has
// come; nothing is called back from inside load() or show().
// Listeners are held weakly: a listener that is gone hears nothing.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/adsdk/ad_screen.h"
#include "platform/adsdk/network_config.h"
#include "platform/adsdk/video_types.h"

namespace adsdk {

struct VideoAdsOptions {
  std::function<double()> clock;  // unscaled seconds, read on the main thread
  std::uint64_t seed = 2;
  bool auto_close = true;  // headless: a shown video ends by itself after its time
};

class VideoAds {
 public:
  VideoAds(VideoNetworkConfig config, VideoAdsOptions options, std::shared_ptr<AdScreen> screen);
  ~VideoAds();
  VideoAds(const VideoAds&) = delete;
  VideoAds& operator=(const VideoAds&) = delete;

  void initialize(std::string game_id, bool test_mode, std::weak_ptr<VideoInitializationListener> listener);
  void load(std::string placement_id, std::weak_ptr<VideoLoadListener> listener);
  void show(std::string placement_id, std::weak_ptr<VideoShowListener> listener);

  bool initialized() const { return init_state_ == InitState::Done; }
  bool test_mode() const { return test_mode_; }
  const std::string& game_id() const { return game_id_; }
  bool is_ready(const std::string& placement_id) const { return ready_.contains(placement_id); }

  // Main thread, once a frame: delivers the callbacks that are due.
  void pump();

  const VideoNetworkConfig& config() const { return config_; }
  void set_config(const VideoNetworkConfig& config) { config_ = config; }
  std::size_t pending_events() const { return timeline_.size(); }

 private:
  enum class InitState { None, Pending, Done, Failed };
  struct Showing {
    std::string placement_id;
    std::weak_ptr<VideoShowListener> listener;
    std::uint64_t claim = 0;
    double ends_at = 0.0;
    Outcome outcome = Outcome::Completed;
    bool finished = false;
  };

  double now() const { return now_; }
  void schedule(double delay, std::function<void()> task);
  void finish(const std::shared_ptr<Showing>& showing, std::optional<VideoCompletionState> forced);
  void request_close(const std::weak_ptr<Showing>& showing);
  void click(const std::weak_ptr<Showing>& showing);

  VideoNetworkConfig config_;
  VideoAdsOptions options_;
  std::shared_ptr<AdScreen> screen_;
  std::mt19937_64 rng_;
  double now_ = 0.0;
  InitState init_state_ = InitState::None;
  std::string game_id_;
  bool test_mode_ = false;
  std::set<std::string, std::less<>> ready_;
  std::map<std::pair<double, std::uint64_t>, std::function<void()>> timeline_;
  std::uint64_t next_seq_ = 0;
  double init_ready_at_ = 0.0;
  std::shared_ptr<Showing> on_screen_;  // the video that is up, if any
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace adsdk
