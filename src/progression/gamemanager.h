#pragma once
// The menu controller of the menu scene: main menu, mission list with its
// lock overlays and scrolling, settings panel and quit dialog, the first
// launch of a profile, the weapon shop and the first-launch reward, and the
// mission start that hands over to the cutscene director.
#include <string>
#include <vector>

#include "platform/engine/animator.h"
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace progression {

class Gamemanager : public engine::Component {
 public:
  // Values of "Music".
  static constexpr int ON = 0;
  static constexpr int OFF = 1;

  // Scene fields, in the editor's order.
  std::vector<engine::Ref<engine::GameObject>> gunsBuybutton;  // purchase area of each weapon
  engine::Ref<engine::GameObject> Loading;
  engine::Ref<engine::GameObject> MainMenu;
  engine::Ref<engine::GameObject> LevelSelection;
  engine::Ref<engine::GameObject> settingsPanel;
  engine::Ref<engine::GameObject> Claimpanel;
  engine::Ref<engine::GameObject> ClaimButton;
  std::vector<engine::Ref<engine::GameObject>> LockLevels;  // overlays of missions 2 to 8
  engine::Ref<engine::Scrollbar> levelScrollbar;
  engine::Ref<engine::GameObject> arrow;
  engine::Ref<engine::GameObject> cut_sceneManager;
  int sound = 0;
  engine::Ref<engine::GameObject> quitDialog;
  bool game = false;
  engine::AssetRef<engine::AudioClip> bgMusic;
  engine::AssetRef<engine::AudioClip> claim_sound;
  engine::AssetRef<engine::AudioClip> ButtonPress;
  engine::AssetRef<engine::AudioClip> levelbutton_sound;
  engine::Ref<engine::AudioSource> musicSource;
  engine::Ref<engine::AudioSource> buttonsource;
  engine::Ref<engine::Slider> SoundSlider;
  engine::Ref<engine::Slider> MusicSlider;
  engine::Ref<engine::Slider> sensitivit;  // tested before use
  float Sens = 0;
  int currentGun = 0;
  engine::Ref<engine::GameObject> gunsobject;
  engine::Ref<engine::GameObject> GunSelectionPanel;
  std::vector<engine::Ref<engine::GameObject>> Guns;
  std::vector<std::string> vehiclePrices;
  std::vector<engine::AssetRef<engine::Sprite>> vehicleNames;
  engine::Ref<engine::GameObject> displayMessageText;
  std::vector<engine::Ref<engine::GameObject>> buyButton;
  engine::Ref<engine::GameObject> buyArrow_image;
  bool IslevelSelection = false;
  std::vector<float> Aiming;
  std::vector<float> Damage;
  std::vector<float> Range;
  std::vector<float> wheight;
  std::vector<float> firerate;
  std::vector<engine::Ref<engine::Animator>> Loading_bar_Level;
  engine::Ref<engine::Image> Accuracy_bar;
  engine::Ref<engine::Image> Damage_bar;
  engine::Ref<engine::Image> Range_bar;
  engine::Ref<engine::Image> Wheight_bar;
  engine::Ref<engine::Image> FireRate_bar;
  engine::Ref<engine::Text> vehiclePricePlaceHolder;
  engine::Ref<engine::Text> cashPlaceHolder;
  engine::Ref<engine::Image> vehicleNameText;
  std::string lessCashMessage;
  float sliderMoveValue = 0;  // scroll step per press

  // Class-wide: open the mission list at once when the menu starts (set by
  // the mission scene's "next"; survives the scene load).
  static inline bool isLevel = false;

  static Gamemanager& Instance() { return *instance; }

  static void describe(engine::TypeBuilder<Gamemanager>& t);

  // Main menu and mission list.
  void Play();
  void Scrol_Next_level();
  void Scrol_Prev_level();
  void BackLevel();
  void sett();
  void BackSetting();
  void Exit();
  void NoExit();
  void Quit();
  void RateUs();
  void MoreApps();
  void UnLockingLevels();
  void buy_Button();

  // Mission start and hand-over to the cutscene director.
  void LevelS(int levelnum);
  void LevelsAll();
  void Level1();
  void Level2();
  void Level3();
  void Level4();
  void Level5();
  void Level6();
  void Level7();
  void Level8();

  // Shop and first-launch reward.
  void Shop();
  void carSelectionOptions(int option);
  void buyVehicle(int gunnum);
  void updateVehicleName(int veh);
  void updateCashOptions(int veh);
  void updateCarStats(int veh);
  void disappearMessage();
  void Claim();
  void Close_claim();

  bool MoveSlider() const { return moveSlider; }
  void SetMoveSlider(bool move) { moveSlider = move; }

  void on_create() override;
  void on_start() override;
  void on_update() override;

 private:
  static inline engine::Ref<Gamemanager> instance;

  void click();
  void start_scroll(float step);
  void hand_over(int mission);
  void show_weapon(int weapon, bool shown);

  int soundStatus = 0;
  int musicStatus = 0;
  bool moveSlider = false;
  float sliderValue = 0;
  float refVelocity = 0;
};

}  // namespace progression
