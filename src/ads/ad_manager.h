#pragma once
// The ad placement facade: the seven operations game code calls for ads,
// each asking one network and falling back to the other, and the flag that
// tells the display controller the application is coming back from an ad
// the game itself showed.

#include "platform/engine/engine.h"

namespace ads {

class AdManager : public engine::Component {
 public:
  static inline engine::Ref<AdManager> instance;
  static inline engine::Ref<AdManager>& Instance = instance;

  // The game's own full-screen ad has started and the application has not
  // come back from it yet.
  bool isAdShow = false;

  static void describe(engine::TypeBuilder<AdManager>& t);

  void on_create() override;

  void Interstitial_Display_First();
  void Interstitial_Video_First();
  void RewardedAd_Display_First();
  void RewardedAd_Video_First();
  void Display_Show_Banner();
  void Display_Hide_Banner();
  void Display_OpenAds();
};

}  // namespace ads
