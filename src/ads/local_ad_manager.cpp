/*
 * Registers the numbered promo handlers with the engine by name, and turns a slot number into a
 * link read from the ad service's settings at the moment of the call.
 */
#include "ads/local_ad_manager.h"

#include <string>

#include "ads/ads_service.h"

namespace ads {

namespace {

using Handler = void (LocalAdManager::*)();

// Entry i must be the handler for slot i + 1, because describe() pairs them by position; a short
// list would leave null pointers at its end.
constexpr Handler kHandlers[kCrossPromoSlots] = {
    &LocalAdManager::OpenPromoLink1,  &LocalAdManager::OpenPromoLink2,  &LocalAdManager::OpenPromoLink3,
    &LocalAdManager::OpenPromoLink4,  &LocalAdManager::OpenPromoLink5,  &LocalAdManager::OpenPromoLink6,
    &LocalAdManager::OpenPromoLink7,  &LocalAdManager::OpenPromoLink8,  &LocalAdManager::OpenPromoLink9,
    &LocalAdManager::OpenPromoLink10, &LocalAdManager::OpenPromoLink11, &LocalAdManager::OpenPromoLink12,
    &LocalAdManager::OpenPromoLink13, &LocalAdManager::OpenPromoLink14, &LocalAdManager::OpenPromoLink15,
    &LocalAdManager::OpenPromoLink16, &LocalAdManager::OpenPromoLink17, &LocalAdManager::OpenPromoLink18,
    &LocalAdManager::OpenPromoLink19, &LocalAdManager::OpenPromoLink20, &LocalAdManager::OpenPromoLink21,
    &LocalAdManager::OpenPromoLink22};

}  // namespace

void LocalAdManager::describe(engine::TypeBuilder<LocalAdManager>& t) {
  for (int slot = 1; slot <= kCrossPromoSlots; ++slot)
    t.method("OpenPromoLink" + std::to_string(slot), kHandlers[slot - 1]);
}

// Slots count from 1 and the list from 0, so slot 22 reads index 21; slot 0 would become a huge
// size_t.
void LocalAdManager::OpenPromoLink(int slot) {
  const std::string& link = world().service<AdsService>().settings().crossPromoLinks[static_cast<size_t>(slot - 1)];
  // An empty or unsafe link is refused, with a log line, by the application.
  world().app().open_url(link);
}

}  // namespace ads
