/*
 * Connects the advertising module to the engine in three steps: component types and a console
 * command are registered, settings are read and handed to the ad service, and a scene object is
 * given the components that use them. The settings pass from the file through the service
 * installation, while placing the object takes a settings reference from its caller and copies the
 * values into the controllers.
 */
#include "ads/ads.h"

#include "ads/ad_manager.h"
#include "ads/ads_service.h"
#include "ads/display_ads_controller.h"
#include "ads/local_ad_manager.h"
#include "ads/video_ads_controller.h"
#include "platform/engine/console_registry.h"
#include "platform/engine/type_registry.h"

namespace ads {

void register_ads_types() {
  // The initializer of a function-local static runs only on the first call, which keeps the types
  // and the command from being registered twice.
  static const bool registered = [] {
    auto& types = engine::TypeRegistry::global();
    types.add<AdManager>("AdManager");
    types.add<LocalAdManager>("LocalAdManager");
    types.add<DisplayAdsController>("DisplayAdsController");
    types.add<VideoAdsController>("VideoAdsController");
    engine::register_console_command(
        "adnet", "adnet status | adnet display|video SETTING FORMAT|all VALUE | adnet close | adnet click",
        [](engine::World& world, const std::vector<std::string>& args) {
          // The service is looked up in the world that runs the command, each time it runs, so
          // registration needs no world or service to exist yet.
          adsdk::CommandResult result = world.service<AdsService>().networks().command(args);
          return result.ok ? result.text : "error: " + result.text;
        });
    return true;
  }();
  (void)registered;
}

namespace {

// Compared exactly with object names in the scene; any other spelling there leads to a new object
// being made.
constexpr const char* kAdObjectName = "AdObject";

void add_ad_components(engine::GameObject& object, const AdsSettings& settings) {
  object.add_component<AdManager>();

  auto& display = object.add_component<DisplayAdsController>();
  display.debug = settings.display.debug;
  display.test = settings.display.test;
  display.bannerId = settings.display.ids.banner;
  display.interstitialId = settings.display.ids.interstitial;
  display.rewardedId = settings.display.ids.rewarded;
  display.rewardedInterstitialId = settings.display.ids.rewardedInterstitial;
  display.appOpenId = settings.display.ids.appOpen;
  display.useAppOpenAd = settings.display.useAppOpenAd;
  display.testAdUnitIds = settings.display.testAdUnitIds;
  display.testDeviceIds = settings.display.testDeviceIds;
  display.adRequestKeyword = settings.display.adRequestKeyword;

  auto& video = object.add_component<VideoAdsController>();
  video.configure(settings.video.debug, settings.video.testMode, settings.video.appId, settings.video.videoAdId,
                  settings.video.rewardedVideoAdId);

  object.add_component<LocalAdManager>();
}

}  // namespace

AdsService& install_ads_from_file(engine::World& world, const std::string& path, const NamedLinks& game_links,
                                  AdsServiceOptions options) {
  adsdk::JsonCheck check(path);
  AdsSettings settings = load_ads_settings(path, check, game_links);
  // Problems do not stop the installation: they are logged first, then the settings that were
  // obtained are used.
  for (const std::string& problem : check.problems()) world.log().error("Ad settings: " + problem);
  return install_ads(world, std::move(settings), std::move(options));
}

engine::GameObject& place_ad_object(engine::World& world, engine::Scene& scene, const AdsSettings& settings) {
  engine::GameObject* object = nullptr;
  // This scene's own object: the one that survived an earlier load has the same name.
  for (const auto& candidate : scene.objects())
    if (!candidate->destroyed() && !candidate->transform().parent() && candidate->name() == kAdObjectName) {
      // The first match wins; destroyed objects and children of other objects are passed over, so
      // a nested object of this name does not count.
      object = candidate.get();
      break;
    }
  if (!object) object = &world.create_object(kAdObjectName);
  // Adds a full set of components on every call, so call this once per scene build.
  add_ad_components(*object, settings);
  // Comes after the settings are filled in, so an object inactive until now goes live with them in
  // place.
  object->set_active(true);
  return *object;
}

}  // namespace ads
