/*
 * Turns a JSON tree into AdsSettings, starting from the defaults and overwriting a setting when
 * its value passes the checks. parse_ads_settings hands each section to its own parser, and
 * problems collect in the JsonCheck while parsing goes on. The links section has to be read before
 * crossPromoLinks, because slots written as names are looked up in the links already stored. The
 * returned settings do not show whether anything was rejected, so callers have to look at the
 * check as well.
 */
#include "ads/ads_settings.h"

#include <cctype>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/engine/application.h"

namespace ads {

namespace {

using adsdk::child_path;
using adsdk::JsonCheck;
using nlohmann::json;

// An empty key means the ids lie directly in `parent`; otherwise they lie in the member of that
// name, and a missing member leaves `ids` untouched. So the format "banner" is read from
// "bannerId" in the display object, but from "banner" inside "testAdUnitIds".
void read_ids(const json& parent, std::string_view path, std::string_view key, AdUnitIds& ids, JsonCheck& check,
              bool keys_by_format) {
  // The editor fields are named bannerId, interstitialId...; the test table by format.
  auto name = [&](std::string_view format) {
    return keys_by_format ? std::string(format) : std::string(format) + "Id";
  };
  const json* object = key.empty() ? &parent : check.member(parent, key);
  if (!object) return;
  std::string object_path = key.empty() ? std::string(path) : child_path(path, key);
  if (!object->is_object()) {
    check.expected(object_path, "an object of ad unit ids", object);
    return;
  }
  check.read(*object, object_path, name("banner"), ids.banner);
  check.read(*object, object_path, name("interstitial"), ids.interstitial);
  check.read(*object, object_path, name("rewarded"), ids.rewarded);
  check.read(*object, object_path, name("rewardedInterstitial"), ids.rewardedInterstitial);
  check.read(*object, object_path, name("appOpen"), ids.appOpen);
}

// Accepts upper and lower case digits. The cast to unsigned char is needed because std::isxdigit
// is undefined for negative char values.
bool is_hex_id(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

void parse_display(const json& object, std::string_view path, DisplaySettings& display, JsonCheck& check) {
  if (!object.is_object()) {
    check.expected(path, "an object of display-ads settings", &object);
    return;
  }
  // The ad unit ids are plain keys of this object, so the names that read_ids builds with the "Id"
  // ending must appear here too, or they would be reported as unknown.
  check.only_keys(object, path,
                  {"debug", "test", "bannerId", "interstitialId", "rewardedId", "rewardedInterstitialId", "appOpenId",
                   "useAppOpenAd", "testAdUnitIds", "testDeviceIds", "adRequestKeyword"});
  check.read(object, path, "debug", display.debug);
  check.read(object, path, "test", display.test);
  read_ids(object, path, "", display.ids, check, false);
  check.read(object, path, "useAppOpenAd", display.useAppOpenAd);
  read_ids(object, path, "testAdUnitIds", display.testAdUnitIds, check, true);
  // read_ids has already reported a table that is not an object, so the key check runs only on a
  // real object.
  if (const json* object_ids = check.member(object, "testAdUnitIds"); object_ids && object_ids->is_object())
    check.only_keys(*object_ids, child_path(path, "testAdUnitIds"),
                    {"banner", "interstitial", "rewarded", "rewardedInterstitial", "appOpen"});
  if (const json* devices = check.member(object, "testDeviceIds")) {
    std::string devices_path = child_path(path, "testDeviceIds");
    if (!devices->is_array() || devices->size() != 2) {
      check.expected(devices_path, "two test device ids: the simulator marker, then a device id", devices);
    } else {
      // Good ids are gathered aside so that a bad entry cannot leave a half-filled list, while
      // both entries still get checked and reported.
      std::vector<std::string> ids;
      for (std::size_t i = 0; i < devices->size(); ++i) {
        const json& id = (*devices)[i];
        if (!id.is_string() || id.get<std::string>().empty()) {
          check.expected(child_path(devices_path, i), "a non-empty string", &id);
        } else if (i == 1 && !is_hex_id(id.get<std::string>())) {
          // Only the second entry must look like a device id; the first may be any non-empty text.
          check.expected(child_path(devices_path, i), "a device id of 32 hexadecimal digits", &id);
        } else {
          ids.push_back(id.get<std::string>());
        }
      }
      // If one of the two entries was refused, the sizes are 1 and 2 and the earlier list stays.
      if (ids.size() == devices->size()) display.testDeviceIds = std::move(ids);
    }
  }
  check.read(object, path, "adRequestKeyword", display.adRequestKeyword);
}

void parse_video(const json& object, std::string_view path, VideoSettings& video, JsonCheck& check) {
  if (!object.is_object()) {
    check.expected(path, "an object of video-ads settings", &object);
    return;
  }
  // The two placement ids have non-empty defaults, so leaving those keys out still gives usable
  // names, while appId stays empty.
  check.only_keys(object, path, {"debug", "testMode", "appId", "videoAdId", "rewardedVideoAdId"});
  check.read(object, path, "debug", video.debug);
  check.read(object, path, "testMode", video.testMode);
  check.read(object, path, "appId", video.appId);
  check.read(object, path, "videoAdId", video.videoAdId);
  check.read(object, path, "rewardedVideoAdId", video.rewardedVideoAdId);
}

// Returns a pointer into `links`, so one lookup serves both writing in parse_links and reading in
// named_link. Every name in kNames must be handled here, because parse_links dereferences the
// result without a null test.
std::string* promo_link(Links& links, std::string_view name) {
  if (name == "promoLinkA") return &links.promoLinkA;
  if (name == "promoLinkB") return &links.promoLinkB;
  if (name == "promoLinkC") return &links.promoLinkC;
  return nullptr;
}

void parse_links(const json& object, std::string_view path, Links& links, JsonCheck& check) {
  if (!object.is_object()) {
    check.expected(path, "an object of links", &object);
    return;
  }
  static const std::vector<std::string_view> kNames = {"promoLinkA", "promoLinkB", "promoLinkC"};
  check.only_keys(object, path, kNames);
  for (std::string_view name : kNames) {
    const json* value = check.member(object, name);
    if (!value) continue;
    // The type test comes first because get<std::string>() throws on a value that is not a string.
    // A refused link leaves its field empty and the loop goes on to the next name.
    if (!value->is_string() || !engine::Application::is_safe_web_link(value->get<std::string>())) {
      check.expected(child_path(path, name), "an http or https link", value);
      continue;
    }
    *promo_link(links, name) = value->get<std::string>();
  }
}

// A link by name: the promotion links of this file, then the game's links.
const std::string* named_link(AdsSettings& settings, const NamedLinks& game_links, std::string_view name) {
  // A promotion name is answered here even when its link is empty, so an entry of the same name in
  // game_links is not consulted.
  if (const std::string* promo = promo_link(settings.links, name)) return promo;
  // The map's transparent comparison lets find take the string_view without building a string.
  auto it = game_links.find(name);
  return it == game_links.end() ? nullptr : &it->second;
}

// Each slot is a link, or the name of a link. Slots 1, 7, 15 and 20 must hold
// the same link as the named link they share.
void parse_cross_promo(const json& array, std::string_view path, AdsSettings& settings, const NamedLinks& game_links,
                       JsonCheck& check) {
  const std::string what =
      "an http or https link, or the name of one (promoLinkA, promoLinkB, promoLinkC, "
      "storePageLink...)";
  // The exact size is also what keeps the index within crossPromoLinks in the loop below.
  if (!array.is_array() || array.size() != kCrossPromoSlots) {
    check.expected(path, "a list of " + std::to_string(kCrossPromoSlots) + " links", &array);
    return;
  }
  // Remembers the refused slots, so that the shared-link pass does not report the same slot twice.
  std::array<bool, kCrossPromoSlots> bad{};
  for (std::size_t i = 0; i < array.size(); ++i) {
    const json& entry = array[i];
    std::string entry_path = child_path(path, i);
    std::string text = entry.is_string() ? entry.get<std::string>() : std::string();
    // Names are tried before links, and the slot receives the link itself, not the name. An entry
    // "promoLinkA" at index 14 therefore stores the text of links.promoLinkA as slot 15.
    if (const std::string* named = entry.is_string() ? named_link(settings, game_links, text) : nullptr) {
      settings.crossPromoLinks[i] = *named;
    } else if (entry.is_string() && engine::Application::is_safe_web_link(text)) {
      settings.crossPromoLinks[i] = text;
    } else {
      check.expected(entry_path, what, &entry);
      bad[i] = true;
    }
  }
  // Slot numbers count from 1 and array positions from 0: slot 7 is compared at index 6 with
  // storePageLink, and a problem is reported under index 6.
  for (const SharedLinkSlot& shared : kSharedLinkSlots) {
    if (bad[static_cast<std::size_t>(shared.slot - 1)]) continue;
    const std::string* named = named_link(settings, game_links, shared.link);
    const std::string& slot = settings.crossPromoLinks[shared.slot - 1];
    // A name found nowhere counts as a mismatch too, for example storePageLink when game_links is
    // empty.
    if (!named || slot != *named)
      check.expected(child_path(path, static_cast<std::size_t>(shared.slot - 1)),
                     std::string("the same link as ") + shared.link + " (write \"" + shared.link + "\")",
                     &array[shared.slot - 1]);
  }
}

}  // namespace

AdsSettings parse_ads_settings(const json& root, JsonCheck& check, const NamedLinks& game_links) {
  AdsSettings settings;
  // Any other root, an array for instance, gives one report and the full set of defaults.
  if (!root.is_object()) {
    check.expected("", "an object with display, video, links, crossPromoLinks and networks", &root);
    return settings;
  }
  check.only_keys(root, "", {"display", "video", "links", "crossPromoLinks", "networks"});
  if (const json* display = check.member(root, "display")) parse_display(*display, "/display", settings.display, check);
  if (const json* video = check.member(root, "video")) parse_video(*video, "/video", settings.video, check);
  if (const json* links = check.member(root, "links")) parse_links(*links, "/links", settings.links, check);
  if (const json* promo = check.member(root, "crossPromoLinks"))
    parse_cross_promo(*promo, "/crossPromoLinks", settings, game_links, check);
  if (const json* networks = check.member(root, "networks")) {
    if (!networks->is_object()) {
      check.expected("/networks", "an object with display and video", networks);
    } else {
      check.only_keys(*networks, "/networks", {"display", "video"});
      // Each network's configuration is replaced as a whole by what its parser returns; without
      // the key the default configuration stays.
      if (const json* d = check.member(*networks, "display"))
        settings.displayNetwork = adsdk::parse_display_network(*d, "/networks/display", check);
      if (const json* v = check.member(*networks, "video"))
        settings.videoNetwork = adsdk::parse_video_network(*v, "/networks/video", check);
    }
  }
  return settings;
}

AdsSettings load_ads_settings(const std::string& path, JsonCheck& check, const NamedLinks& game_links) {
  std::optional<json> root = adsdk::read_json_file(path, check);
  // With no JSON tree to parse, the caller gets plain default settings.
  if (!root) return {};
  return parse_ads_settings(*root, check, game_links);
}

}  // namespace ads
