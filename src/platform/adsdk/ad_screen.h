#pragma once
// The one full-screen ad slot both networks share. A full-screen ad claims it
// while it is up; the front end reads what is on screen (format, countdown,
// close and click actions) and the application hears a pause when an ad that
// pauses comes up and a resume when it goes. Safe to use from any thread;
// pause events are delivered on the main thread by deliver_pause_events().

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace adsdk {

enum class AdNetwork { Display, Video };

struct ScreenCard {
  AdNetwork network = AdNetwork::Display;
  std::string format;   // "interstitial", "rewardedVideo", ...
  std::string ad_unit;  // ad unit id or placement id
  bool rewarded = false;
  double shown_at = 0.0;
  double duration = 0.0;
};

// A card as the front end sees it at the current time.
struct ScreenView {
  ScreenCard card;
  double seconds_left = 0.0;  // countdown to the ad's end (and its reward, when rewarded)
};

class AdScreen {
 public:
  using Action = std::function<void()>;

  // Claims the slot; empty when another full-screen ad is up. `close` and
  // `click` are what the player's buttons do. With `pauses` the application
  // is paused until release().
  std::optional<std::uint64_t> claim(ScreenCard card, bool pauses, Action close, Action click);
  void release(std::uint64_t claim_id);
  bool busy() const;

  std::optional<ScreenView> showing() const;
  // The player's close button and a tap on the ad; false when nothing is up.
  bool close();
  bool click();

  // The application side: told true on pause, false on resume.
  void set_pause_hook(std::function<void(bool paused)> hook);

  // Main thread, once a frame.
  void set_time(double now);
  void deliver_pause_events();

 private:
  struct Claim {
    std::uint64_t id = 0;
    ScreenCard card;
    bool pauses = false;
    Action close;
    Action click;
  };

  mutable std::mutex mutex_;
  std::optional<Claim> current_;
  std::uint64_t next_id_ = 1;
  double now_ = 0.0;
  std::vector<bool> pending_pause_events_;
  std::function<void(bool)> pause_hook_;
};

}  // namespace adsdk
