#pragma once
// The advertising module's entry points for the game's content: register the
// component types, add the ad networks, and place the ad object (facade, both
// controllers and the cross-promotion handlers) in the scene being built.

#include <string>

#include "ads/ads_service.h"
#include "ads/ads_settings.h"
#include "platform/engine/world.h"

namespace ads {

// Registers AdManager, LocalAdManager, DisplayAdsController and
// VideoAdsController, and the console's `adnet` command. Once per process;
// later calls do nothing.
void register_ads_types();

// Reads the settings file (every problem goes to the log with its place in
// the file; the setting concerned keeps its default) and adds the ad networks
// to the world. `game_links` are the game's other links by name, for the
// cross-promotion slots that share them (storePageLink).
AdsService& install_ads_from_file(engine::World& world, const std::string& path, const NamedLinks& game_links = {},
                                  AdsServiceOptions options = {});

// Puts the facade, both controllers and the cross-promotion handlers, with
// their settings, on the top-level object "AdObject" of `scene` (the scene a
// builder is filling), made here if the scene data has none, and shows it.
// The first ad object survives every scene load; one made later (when its
// scene is loaded again) destroys itself as it comes alive.
engine::GameObject& place_ad_object(engine::World& world, engine::Scene& scene, const AdsSettings& settings);

}  // namespace ads
