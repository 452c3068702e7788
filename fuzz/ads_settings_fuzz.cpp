// The advertising settings from any text: the JSON check, the controllers'
// settings, the links and cross-promotion slots, and both simulated networks'
// behaviour. Bad values are reported and keep their defaults; nothing throws.
// Every link that reaches the settings must be one the game may open.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ads/ads_settings.h"
#include "fuzz_support.h"
#include "platform/engine/application.h"

namespace {

constexpr const char* kSource = "ads.json";

// The game's own links, as the menu hands them in.
const ads::NamedLinks& game_links() {
  static const ads::NamedLinks links = {
      {"storePageLink", "https://store.example.org/apps/details?id=org.longshot.game"},
      {"developerPageLink", "https://store.example.org/apps/developer?id=Longshot+Games"}};
  return links;
}

void check_link(const std::string& link) {
  fuzz::require(link.empty() || engine::Application::is_safe_web_link(link), "an unsafe link was accepted: " + link);
}

template <class Format>
void check_format(const Format& f) {
  fuzz::require(f.fill_rate >= 0 && f.fill_rate <= 1, "fill rate in 0..1");
  fuzz::require(std::isfinite(f.load_latency) && f.load_latency >= 0, "load latency finite and not negative");
  fuzz::require(std::isfinite(f.show_seconds) && f.show_seconds >= 0, "show time finite and not negative");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  adsdk::JsonCheck check(kSource);
  auto root = adsdk::parse_json(text, check);
  if (!root) {
    fuzz::require(!check.ok(), "a syntax error is reported");
    return 0;
  }
  const ads::AdsSettings settings = ads::parse_ads_settings(*root, check, game_links());
  for (const std::string& problem : check.problems())
    fuzz::require(problem.starts_with(std::string(kSource) + ": "), "a problem names the file: " + problem);

  check_link(settings.links.promoLinkA);
  check_link(settings.links.promoLinkB);
  check_link(settings.links.promoLinkC);
  for (const std::string& link : settings.crossPromoLinks) check_link(link);
  for (const auto& f : settings.displayNetwork.formats) check_format(f);
  for (const auto& f : settings.videoNetwork.formats) check_format(f);
  fuzz::require(std::isfinite(settings.displayNetwork.init_latency) && settings.displayNetwork.init_latency >= 0,
                "display init latency finite and not negative");
  fuzz::require(std::isfinite(settings.videoNetwork.init_latency) && settings.videoNetwork.init_latency >= 0,
                "video init latency finite and not negative");

  // The console's status lines describe whatever was read.
  for (const auto& f : settings.displayNetwork.formats) (void)adsdk::describe(f);
  for (const auto& f : settings.videoNetwork.formats) (void)adsdk::describe(f);
  return 0;
}
