/*
 * Keeps at most one claim under a mutex and queues a pause flag with the claim and a resume flag
 * with its release. Actions and the pause hook are copied out and run unlocked, so they may call
 * back into this class.
 */
#include "platform/adsdk/ad_screen.h"

#include <algorithm>

namespace adsdk {

std::optional<std::uint64_t> AdScreen::claim(ScreenCard card, bool pauses, Action close, Action click) {
  std::lock_guard lock(mutex_);
  if (current_) return std::nullopt;
  // Ids count up and are not reused, so a late release() with an old id cannot free the slot of
  // the next ad.
  Claim claim{next_id_++, std::move(card), pauses, std::move(close), std::move(click)};
  if (pauses) pending_pause_events_.push_back(true);
  std::uint64_t id = claim.id;
  current_ = std::move(claim);
  return id;
}

void AdScreen::release(std::uint64_t claim_id) {
  std::lock_guard lock(mutex_);
  if (!current_ || current_->id != claim_id) return;
  if (current_->pauses) pending_pause_events_.push_back(false);
  current_.reset();
}

bool AdScreen::busy() const {
  std::lock_guard lock(mutex_);
  return current_.has_value();
}

std::optional<ScreenView> AdScreen::showing() const {
  std::lock_guard lock(mutex_);
  if (!current_) return std::nullopt;
  // Shown at 10 for 30 seconds, an ad has 25 left at time 15; past 40 the result is held at 0.
  double left = current_->card.shown_at + current_->card.duration - now_;
  return ScreenView{current_->card, std::max(0.0, left)};
}

bool AdScreen::close() {
  Action action;
  {
    std::lock_guard lock(mutex_);
    if (!current_) return false;
    action = current_->close;
  }
  // Outside the lock: the network takes its own lock and may release the slot.
  if (action) action();
  return true;
}

bool AdScreen::click() {
  Action action;
  {
    std::lock_guard lock(mutex_);
    if (!current_) return false;
    action = current_->click;
  }
  if (action) action();
  return true;
}

void AdScreen::set_pause_hook(std::function<void(bool paused)> hook) {
  std::lock_guard lock(mutex_);
  pause_hook_ = std::move(hook);
}

void AdScreen::set_time(double now) {
  std::lock_guard lock(mutex_);
  now_ = now;
}

void AdScreen::deliver_pause_events() {
  std::vector<bool> events;
  std::function<void(bool)> hook;
  {
    std::lock_guard lock(mutex_);
    events.swap(pending_pause_events_);
    hook = pause_hook_;
  }
  // Without a hook the events taken above are dropped, not kept for a later one.
  if (!hook) return;
  for (bool paused : events) hook(paused);
}

}  // namespace adsdk
