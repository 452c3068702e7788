#pragma once
// The advertising settings of data/ads.json: the controllers' ids and
// switches, the game's external links with the 22 cross-promotion slots, and
// how the two simulated ad networks behave.

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/adsdk/json_check.h"
#include "platform/adsdk/network_config.h"

namespace ads {

// One ad unit id per display format.
struct AdUnitIds {
  std::string banner;
  std::string interstitial;
  std::string rewarded;
  std::string rewardedInterstitial;
  std::string appOpen;
};

struct DisplaySettings {
  bool debug = false;
  bool test = false;
  AdUnitIds ids;
  bool useAppOpenAd = false;
  AdUnitIds testAdUnitIds;
  std::vector<std::string> testDeviceIds;
  std::string adRequestKeyword;
};

// The video controller's placement ids when nothing sets them.
inline constexpr const char* kDefaultVideoAdId = "Interstitial_Android";
inline constexpr const char* kDefaultRewardedVideoAdId = "Rewarded_Android";

struct VideoSettings {
  bool debug = false;
  bool testMode = false;
  std::string appId;
  std::string videoAdId = kDefaultVideoAdId;
  std::string rewardedVideoAdId = kDefaultRewardedVideoAdId;
};

// The promotion links that the mission screens open as well.
struct Links {
  std::string promoLinkA;
  std::string promoLinkB;
  std::string promoLinkC;
};

// Links kept elsewhere in the game's configuration (storePageLink,
// developerPageLink...), by name; cross-promotion slots may name them.
using NamedLinks = std::map<std::string, std::string, std::less<>>;

inline constexpr int kCrossPromoSlots = 22;

struct AdsSettings {
  DisplaySettings display;
  VideoSettings video;
  Links links;
  // Slot k (1 to 22) is crossPromoLinks[k - 1].
  std::array<std::string, kCrossPromoSlots> crossPromoLinks;
  adsdk::DisplayNetworkConfig displayNetwork;
  adsdk::VideoNetworkConfig videoNetwork;
};

// Slots that hold the same link as a named link (slot, link name).
struct SharedLinkSlot {
  int slot;
  const char* link;
};
inline constexpr std::array<SharedLinkSlot, 4> kSharedLinkSlots = {
    {{1, "promoLinkB"}, {7, "storePageLink"}, {15, "promoLinkA"}, {20, "promoLinkC"}}};

// Reads the settings; a key left out keeps its default (the field defaults
// above), and every problem (a key of the wrong type, an unknown key...) is
// recorded in `check` and the setting concerned keeps its default. A cross-promotion slot written as a link name
// takes that link from "links" or from `game_links`.
AdsSettings parse_ads_settings(const nlohmann::json& root, adsdk::JsonCheck& check, const NamedLinks& game_links = {});
AdsSettings load_ads_settings(const std::string& path, adsdk::JsonCheck& check, const NamedLinks& game_links = {});

}  // namespace ads
