#pragma once
// The advertising module's entry points for the game's content: register the
// component types, and build the ad object (facade, both controllers and the
// cross-promotion handlers) into the scene being built.

#include "ads/ads_settings.h"
#include "platform/engine/world.h"

namespace ads {

// Registers AdManager, LocalAdManager, DisplayAdsController and
// VideoAdsController, and the console's `adnet` command. Once per process;
// later calls do nothing.
void register_ads_types();

// Builds the ad object, named "AdObject", with its settings from the file.
// The first one made survives every scene load; one made later (when its
// scene is loaded again) destroys itself as it comes alive.
engine::GameObject& build_ad_object(engine::World& world, const AdsSettings& settings);

}  // namespace ads
