/*
 * Construction ties the ad networks to one world: its seed, its pause state, its log and, with
 * stepped delivery, its clock. After that each on_frame pumps the networks once. Log text that
 * comes from another thread goes through the display SDK's executor, so the world's log is written
 * on the thread that built the service. install_ads is the entry that keeps a world to a single
 * service.
 */
#include "ads/ads_service.h"

#include <chrono>
#include <thread>

namespace ads {

AdsService::AdsService(engine::World& world) : AdsService(world, AdsSettings{}) {}

// The constructing thread is recorded as the main thread, so build the service on the thread that
// runs the frames.
AdsService::AdsService(engine::World& world, AdsSettings settings, AdsServiceOptions options)
    : world_(world), settings_(std::move(settings)), main_thread_(std::this_thread::get_id()) {
  adsdk::AdNetworksOptions network_options;
  network_options.delivery = options.delivery;
  if (options.clock) {
    network_options.clock = std::move(options.clock);
  } else if (options.delivery == adsdk::Delivery::Stepped) {
    network_options.clock = [&world] { return world.time().unscaled_time; };
  }  // RealTime without a clock: the networks use a steady clock
  // The world's seed, not a draw from its generator, so adding the ad
  // networks leaves every other random sequence as it was.
  network_options.seed = world.options().seed;
  network_options.auto_close = world.app().headless();
  network_options.log = [this](const std::string& text) { log_from_any_thread(text); };
  networks_ =
      std::make_unique<adsdk::AdNetworks>(settings_.displayNetwork, settings_.videoNetwork, std::move(network_options));
  executor_ = &networks_->display().main_thread_executor();
  executor_->set_guard([&world](const std::function<void()>& action) {
    world.guard(nullptr, "an action queued to the main thread", action);
  });
  networks_->screen().set_pause_hook([&world](bool paused) { world.set_paused(paused); });
}

bool AdsService::on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

void AdsService::log_from_any_thread(const std::string& text) {
  if (on_main_thread()) {
    world_.log().info(text);
    return;
  }
  // The queued action holds the log's address and its own copy of the text, so it needs nothing
  // from the caller's stack.
  engine::Log* log = &world_.log();
  executor_->execute_in_update([log, text] { log->info(text); });
}

void AdsService::on_frame(float) { networks_->pump(); }

AdsService& install_ads(engine::World& world, AdsSettings settings, AdsServiceOptions options) {
  if (AdsService* existing = world.subsystem<AdsService>()) {
    world.log().warning("The ad networks are installed already; the new settings are not used");
    return *existing;
  }
  auto service = std::make_unique<AdsService>(world, std::move(settings), std::move(options));
  // Taken before the move, which empties the pointer but leaves the object where it is.
  AdsService& ref = *service;
  world.add_subsystem(std::move(service));
  return ref;
}

}  // namespace ads
