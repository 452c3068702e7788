/*
 * Runs the main menu: button handlers swap panels for the mission list, settings, quit dialog and
 * weapon shop, and start missions. Progress lives in the settings store, which on_start reads to
 * set up the lock overlays, buy buttons and reward panel; buying a weapon writes to the store
 * first and then redraws from it. A mission start goes from LevelS through a delayed call to one
 * of Level1 to Level8, then to hand_over, which shows the director's object and calls its entry.
 * The shop methods share currentGun, the weapon on show, while on_update carries out the scroll
 * that start_scroll sets up.
 */
#include "progression/gamemanager.h"

#include <charconv>
#include <limits>
#include <stdexcept>
#include <variant>

#include "platform/kit/controls.h"
#include "profile/profile_keys.h"
#include "progression/director_hook.h"
#include "progression/links.h"
#include "settings/volume_control.h"

namespace progression {

namespace {

constexpr float kClickVolume = 0.5f;
constexpr float kHandOverDelay = 2.0f;        // from the tap on a mission entry
constexpr float kLessCashMessageTime = 6.0f;  // how long the not-enough-cash message stays
constexpr int kFirstLaunchWeapon = 2;
constexpr int kRewardCash = 25;
constexpr float kFirstLaunchSensitivity = 0.5f;
// Mission 1 has no overlay, so overlay i covers mission i + 2.
constexpr int kLockOverlays = 7;  // missions 2 to 8

// Element i of a scene list; a list shorter than the scene promised is
// reported like a missing reference instead of being read past its end.
template <class T>
T& element(std::vector<T>& list, int i, const char* field) {
  // Valid indexes run from 0 to size - 1, so a list of 6 refuses both -1 and 6. The exception
  // leaves the calling method at once, and whatever that method did before stays done.
  if (i < 0 || static_cast<size_t>(i) >= list.size())
    throw std::out_of_range(std::string("Gamemanager.") + field + " has no element " + std::to_string(i) + " (it has " +
                            std::to_string(list.size()) + ")");
  return list[static_cast<size_t>(i)];
}

// A price as the shop sells for it: decimal digits, 0 to the largest int;
// otherwise what is wrong with it.
std::variant<int, std::string> read_price(const std::string& text) {
  // from_chars accepts a leading minus but no leading blank or plus sign, and it stops at the
  // first character that does not fit. Comparing end with last is therefore what catches trailing
  // text: "12a" yields 12 but stops at the "a".
  int price = 0;
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(text.data(), last, price);
  // On overflow from_chars still moves end past all the digits, so "99999999999" is reported as
  // too large, while "99999999999x" falls through to the whole-number message. At least one digit
  // was read here, so front() has a character to look at.
  if (ec == std::errc::result_out_of_range && end == last) {
    if (text.front() == '-') return std::string("is negative");
    return "is too large (at most " + std::to_string(std::numeric_limits<int>::max()) + ")";
  }
  // Empty text ends here too, because from_chars reports an invalid argument when it finds no
  // digits.
  if (ec != std::errc() || end != last) return std::string("is not a whole number");
  if (price < 0) return std::string("is negative");
  return price;
}

}  // namespace

// The strings given to invoke elsewhere, "Level1" to "Level8" and "disappearMessage", are spelled
// like methods registered here, so a rename has to cover both places. sensitivit is the one field
// registered as optional, which is why on_start tests it before use.
void Gamemanager::describe(engine::TypeBuilder<Gamemanager>& t) {
  t.instance(&instance)
      .field("gunsBuybutton", &Gamemanager::gunsBuybutton)
      .field("Loading", &Gamemanager::Loading)
      .field("MainMenu", &Gamemanager::MainMenu)
      .field("LevelSelection", &Gamemanager::LevelSelection)
      .field("settingsPanel", &Gamemanager::settingsPanel)
      .field("Claimpanel", &Gamemanager::Claimpanel)
      .field("ClaimButton", &Gamemanager::ClaimButton)
      .field("LockLevels", &Gamemanager::LockLevels)
      .field("levelScrollbar", &Gamemanager::levelScrollbar)
      .field("arrow", &Gamemanager::arrow)
      .field("cut_sceneManager", &Gamemanager::cut_sceneManager)
      .field("sound", &Gamemanager::sound)
      .field("quitDialog", &Gamemanager::quitDialog)
      .field("game", &Gamemanager::game)
      .field("soundStatus", &Gamemanager::soundStatus)
      .field("musicStatus", &Gamemanager::musicStatus)
      .field("bgMusic", &Gamemanager::bgMusic)
      .field("claim_sound", &Gamemanager::claim_sound)
      .field("ButtonPress", &Gamemanager::ButtonPress)
      .field("levelbutton_sound", &Gamemanager::levelbutton_sound)
      .field("musicSource", &Gamemanager::musicSource)
      .field("buttonsource", &Gamemanager::buttonsource)
      .field("SoundSlider", &Gamemanager::SoundSlider)
      .field("MusicSlider", &Gamemanager::MusicSlider)
      .optional_field("sensitivit", &Gamemanager::sensitivit)
      .field("Sens", &Gamemanager::Sens)
      .field("currentGun", &Gamemanager::currentGun)
      .field("gunsobject", &Gamemanager::gunsobject)
      .field("GunSelectionPanel", &Gamemanager::GunSelectionPanel)
      .field("Guns", &Gamemanager::Guns)
      .field("vehiclePrices", &Gamemanager::vehiclePrices)
      .field("vehicleNames", &Gamemanager::vehicleNames)
      .field("displayMessageText", &Gamemanager::displayMessageText)
      .field("buyButton", &Gamemanager::buyButton)
      .field("buyArrow_image", &Gamemanager::buyArrow_image)
      .field("IslevelSelection", &Gamemanager::IslevelSelection)
      .field("Aiming", &Gamemanager::Aiming)
      .field("Damage", &Gamemanager::Damage)
      .field("Range", &Gamemanager::Range)
      .field("wheight", &Gamemanager::wheight)
      .field("firerate", &Gamemanager::firerate)
      .field("Loading_bar_Level", &Gamemanager::Loading_bar_Level)
      .field("Accuracy_bar", &Gamemanager::Accuracy_bar)
      .field("Damage_bar", &Gamemanager::Damage_bar)
      .field("Range_bar", &Gamemanager::Range_bar)
      .field("Wheight_bar", &Gamemanager::Wheight_bar)
      .field("FireRate_bar", &Gamemanager::FireRate_bar)
      .field("vehiclePricePlaceHolder", &Gamemanager::vehiclePricePlaceHolder)
      .field("cashPlaceHolder", &Gamemanager::cashPlaceHolder)
      .field("vehicleNameText", &Gamemanager::vehicleNameText)
      .field("lessCashMessage", &Gamemanager::lessCashMessage)
      .static_field("isLevel", &Gamemanager::isLevel)
      .field("moveSlider", &Gamemanager::moveSlider)
      .property("MoveSlider", &Gamemanager::MoveSlider)
      .field("sliderValue", &Gamemanager::sliderValue)
      .field("sliderMoveValue", &Gamemanager::sliderMoveValue)
      .field("refVelocity", &Gamemanager::refVelocity);
  t.method("Play", &Gamemanager::Play)
      .method("Scrol_Next_level", &Gamemanager::Scrol_Next_level)
      .method("Scrol_Prev_level", &Gamemanager::Scrol_Prev_level)
      .method("BackLevel", &Gamemanager::BackLevel)
      .method("sett", &Gamemanager::sett)
      .method("BackSetting", &Gamemanager::BackSetting)
      .method("Exit", &Gamemanager::Exit)
      .method("NoExit", &Gamemanager::NoExit)
      .method("Quit", &Gamemanager::Quit)
      .method("RateUs", &Gamemanager::RateUs)
      .method("MoreApps", &Gamemanager::MoreApps)
      .method("UnLockingLevels", &Gamemanager::UnLockingLevels)
      .method("buy_Button", &Gamemanager::buy_Button)
      .method("LevelS", &Gamemanager::LevelS)
      .method("LevelsAll", &Gamemanager::LevelsAll)
      .method("Level1", &Gamemanager::Level1)
      .method("Level2", &Gamemanager::Level2)
      .method("Level3", &Gamemanager::Level3)
      .method("Level4", &Gamemanager::Level4)
      .method("Level5", &Gamemanager::Level5)
      .method("Level6", &Gamemanager::Level6)
      .method("Level7", &Gamemanager::Level7)
      .method("Level8", &Gamemanager::Level8)
      .method("Shop", &Gamemanager::Shop)
      .method("carSelectionOptions", &Gamemanager::carSelectionOptions)
      .method("buyVehicle", &Gamemanager::buyVehicle)
      .method("updateVehicleName", &Gamemanager::updateVehicleName)
      .method("updateCashOptions", &Gamemanager::updateCashOptions)
      .method("updateCarStats", &Gamemanager::updateCarStats)
      .method("disappearMessage", &Gamemanager::disappearMessage)
      .method("Claim", &Gamemanager::Claim)
      .method("Close_claim", &Gamemanager::Close_claim);
}

// ---- life cycle -------------------------------------------------------------

void Gamemanager::on_create() { instance = this; }

void Gamemanager::on_start() {
  auto& store = prefs();
  // isLevel is static and so outlives a single menu object. It is cleared after use, or the next
  // menu start would open the mission list again.
  if (isLevel) {
    Play();  // back from a mission with "next": straight to the mission list
    isLevel = false;
  }
  Loading->set_active(false);
  gunsobject->set_active(false);
  UnLockingLevels();
  // Shown before buy_Button runs, because that method can only hide it: the image ends up visible
  // exactly when weapon 0 is not owned.
  buyArrow_image->set_active(true);
  buy_Button();

  // Claim is what raises FirstTime. Until then each start of the menu puts the values below back,
  // overwriting whatever these keys held.
  if (!profile::present(store, profile::FirstTime)) {
    // First launch (and every menu start until the reward is claimed).
    profile::write(store, profile::currentWeapon, kFirstLaunchWeapon);
    profile::write(store, profile::Sound, 0);
    profile::write(store, profile::Music, ON);
    profile::write(store, profile::AutoFire, 1);
    soundStatus = 0;
    musicStatus = 0;
    Claimpanel->set_active(true);
    if (sensitivit) sensitivit->set_value(kFirstLaunchSensitivity);
  }
  // The arrow stays up from the claimed reward until weapon 0 is bought, which raises Img_Show.
  // Before the claim it is Close_claim that shows it.
  if (profile::present(store, profile::FirstTime) && !profile::present(store, profile::Img_Show))
    arrow->set_active(true);
}

void Gamemanager::on_update() {
  // The back key opens the quit dialog from the main menu only; no click, no save.
  if (input().get_key(kit::controls::kBack) && MainMenu->active_self()) {
    quitDialog->set_active(true);
    // Hiding the main menu makes the condition above false, so this block does not run again until
    // the menu is back.
    MainMenu->set_active(false);
  }
  if (moveSlider) {
    const float dt = time().delta_time;
    // The smoothing time is five frame times, about 0.083 s at 60 frames a second and 0.167 s at
    // 30, so the scroll is paced by frames rather than by seconds. refVelocity carries the speed
    // from one frame to the next, and the infinite limit leaves that speed uncapped.
    const float value = engine::mathf::smooth_damp(levelScrollbar->value(), sliderValue, refVelocity, 5.0f * dt,
                                                   std::numeric_limits<float>::infinity(), dt);
    levelScrollbar->set_value(value);
    // The scroll goes on until the bar reads exactly sliderValue. Until then, a position set by
    // something else is pulled back towards the target.
    if (levelScrollbar->value() == sliderValue) moveSlider = false;
  }
}

// ---- main menu and mission list ----------------------------------------------

void Gamemanager::click() { buttonsource->play_one_shot(ButtonPress, kClickVolume); }

void Gamemanager::Play() {
  click();
  LevelSelection->set_active(true);
  MainMenu->set_active(false);
  game = true;
  // Time runs at normal speed from here on, whatever scale was set before; on_start relies on this
  // method too when it goes straight to the mission list.
  world().time().time_scale = 1.0f;
}

void Gamemanager::start_scroll(float step) {
  // Re-targets from wherever the list is now, also in the middle of a scroll.
  sliderValue = engine::mathf::clamp(levelScrollbar->value() + step, 0.0f, 1.0f);
  // refVelocity is left as it is, so a tap during a scroll carries on at the current speed. With a
  // step of 0.2, a bar at 0.35 aims for 0.55, and one at 0.9 stops at 1.
  moveSlider = true;
}

void Gamemanager::Scrol_Next_level() { start_scroll(sliderMoveValue); }
void Gamemanager::Scrol_Prev_level() { start_scroll(-sliderMoveValue); }

void Gamemanager::BackLevel() {
  click();
  LevelSelection->set_active(false);
  MainMenu->set_active(true);
  IslevelSelection = false;
}

void Gamemanager::sett() {
  click();
  MainMenu->set_active(false);
  settingsPanel->set_active(true);
}

void Gamemanager::BackSetting() {
  click();
  MainMenu->set_active(true);
  settingsPanel->set_active(false);
}

// Only asks the question: Quit does the leaving, and NoExit brings the menu back.
void Gamemanager::Exit() {
  click();
  quitDialog->set_active(true);
  MainMenu->set_active(false);
  settings::VolumeControl::Instance().on_application_quit();  // saves the store
}

void Gamemanager::NoExit() {
  click();
  quitDialog->set_active(false);
  MainMenu->set_active(true);
}

void Gamemanager::Quit() {
  auto& store = prefs();
  // Written before save() so that the saved store includes it. This is the capitalised
  // "Sensitivity" key that missions read, not the slider position.
  profile::write(store, profile::Sensitivity, Sens);
  store.save();
  world().quit();
}

void Gamemanager::RateUs() { world().app().open_url(game_links().storePageLink); }
void Gamemanager::MoreApps() { world().app().open_url(game_links().developerPageLink); }

// All overlays are shown first, so the result depends on the store alone and the method can be run
// again at any time.
void Gamemanager::UnLockingLevels() {
  for (int i = 0; i < kLockOverlays; ++i) element(LockLevels, i, "LockLevels")->set_active(true);
  // "LockLevel" = m unlocks missions 2 to m + 1; there are only seven overlays.
  const int unlocked = profile::read(prefs(), profile::LockLevel);
  // With "LockLevel" at 3, overlays 0 to 2 go and missions 2 to 4 are open. At 8, the second test
  // stops the loop after the seventh overlay.
  for (int i = 0; i < unlocked && i < kLockOverlays; ++i) element(LockLevels, i, "LockLevels")->set_active(false);
}

void Gamemanager::buy_Button() {
  // Only hides: a weapon not owned keeps whatever the scene gave its button.
  const auto& store = prefs();
  // Weapon 0 is handled apart from the loop because the arrow image goes away with its button.
  // Owned means that the key holds exactly k + 1, so any other number leaves the button alone.
  if (profile::weapon_owned(store, 0)) {
    buyArrow_image->set_active(false);
    element(buyButton, 0, "buyButton")->set_active(false);
  }
  for (int k = 1; k < profile::kWeaponCount; ++k)
    if (profile::weapon_owned(store, k)) element(buyButton, k, "buyButton")->set_active(false);
}

// ---- mission start -------------------------------------------------------------

void Gamemanager::LevelS(int levelnum) {
  buttonsource->play_one_shot(levelbutton_sound, kClickVolume);
  // levelnum counts from 0: entry 2 stores 3 in "LevelLoad" and later calls Level3. A number
  // outside 0 to 7 makes the sound and does nothing else.
  if (levelnum < 0 || levelnum >= profile::kMissionCount) return;
  // The lock overlay takes the touch of a locked entry; this does not look
  // at "LockLevel".
  profile::write(prefs(), profile::LevelLoad, levelnum + 1);
  engine::Animator& bar = *element(Loading_bar_Level, levelnum, "Loading_bar_Level");
  bar.set_enabled(true);
  // The bar's parent is the object that gets shown; the bar itself only has its animation enabled.
  // Without a parent the mission still starts, just with no bar on screen.
  engine::Transform* holder = bar.transform().parent();
  if (!holder) {
    log().error("The loading bar of mission " + std::to_string(levelnum + 1) + " has no parent object to show");
  } else {
    holder->game_object().set_active(true);
  }
  invoke("Level" + std::to_string(levelnum + 1), kHandOverDelay);
}

void Gamemanager::LevelsAll() {
  click();
  LevelSelection->set_active(false);
  Loading->set_active(true);
  cut_sceneManager->set_active(true);  // the director registers itself on creation
}

// LevelsAll has to come first, since the director registers only once its object is created, and
// enter relies on it. Testing enter matters because calling an empty std::function throws.
void Gamemanager::hand_over(int mission) {
  LevelsAll();
  // The director's entry for the mission, through its class-wide instance
  // (Start_scene for mission 1, its Level2 ... Level8 for the others).
  if (auto& enter = world().service<DirectorHook>().enter) enter(mission);
}

// There is one method without arguments per mission because LevelS picks them by a name built from
// the mission number.
void Gamemanager::Level1() { hand_over(1); }
void Gamemanager::Level2() { hand_over(2); }
void Gamemanager::Level3() { hand_over(3); }
void Gamemanager::Level4() { hand_over(4); }
void Gamemanager::Level5() { hand_over(5); }
void Gamemanager::Level6() { hand_over(6); }
void Gamemanager::Level7() { hand_over(7); }
void Gamemanager::Level8() { hand_over(8); }

// ---- shop ------------------------------------------------------------------------

void Gamemanager::show_weapon(int weapon, bool shown) {
  // Guns and gunsBuybutton share the weapon number as index, so a weapon and its buy object appear
  // and vanish together.
  element(Guns, weapon, "Guns")->set_active(shown);
  element(gunsBuybutton, weapon, "gunsBuybutton")->set_active(shown);
}

// currentGun is kept when the shop closes, so it reopens on the weapon last shown.
void Gamemanager::Shop() {
  GunSelectionPanel->set_active(true);
  gunsobject->set_active(true);
  MainMenu->set_active(false);
  updateVehicleName(currentGun);
  updateCashOptions(currentGun);
  updateCarStats(currentGun);
  show_weapon(currentGun, true);
}

void Gamemanager::updateVehicleName(int veh) { vehicleNameText->sprite = element(vehicleNames, veh, "vehicleNames"); }

void Gamemanager::updateCashOptions(int veh) {
  // The price is shown as the scene spells it; read_price checks it only when the player buys.
  vehiclePricePlaceHolder->text = element(vehiclePrices, veh, "vehiclePrices");
  cashPlaceHolder->text = std::to_string(profile::read(prefs(), profile::Cash));
}

void Gamemanager::updateCarStats(int veh) {
  // The five lists run in parallel by weapon number. If one is too short, element throws, and the
  // bars after it keep the previous weapon's values.
  Accuracy_bar->set_fill_amount(element(Aiming, veh, "Aiming"));
  Damage_bar->set_fill_amount(element(Damage, veh, "Damage"));
  Range_bar->set_fill_amount(element(Range, veh, "Range"));
  Wheight_bar->set_fill_amount(element(wheight, veh, "wheight"));
  FireRate_bar->set_fill_amount(element(firerate, veh, "firerate"));
}

void Gamemanager::carSelectionOptions(int option) {
  click();
  int next = currentGun;
  switch (option) {
    case 0:
      gunsobject->set_active(false);
      GunSelectionPanel->set_active(false);
      MainMenu->set_active(true);
      // Closing returns early because the weapon on show has not changed and needs no redraw.
      return;
    case 1:
      return;
    case 2:
      // Stepping wraps round: with six weapons, going back from 0 gives 5, and going forward from
      // 5 gives 0.
      next = currentGun == 0 ? profile::kWeaponCount - 1 : currentGun - 1;
      break;
    case 3:
      next = currentGun == profile::kWeaponCount - 1 ? 0 : currentGun + 1;
      break;
    case 4:
      click();
      return;
    default:
      log().info("Invalid argument in Play Screen Dialogue");
      return;
  }
  // The not-enough-cash message concerned the weapon being left, so it goes before the next one
  // appears.
  displayMessageText->set_active(false);
  const int old = currentGun;
  currentGun = next;
  show_weapon(old, false);
  show_weapon(currentGun, true);
  updateVehicleName(currentGun);
  updateCashOptions(currentGun);
  updateCarStats(currentGun);
}

void Gamemanager::buyVehicle(int gunnum) {
  if (gunnum < 0 || gunnum >= profile::kWeaponCount) return;
  auto& store = prefs();
  click();
  const std::string& price_text = element(vehiclePrices, currentGun, "vehiclePrices");
  const std::variant<int, std::string> price_read = read_price(price_text);
  if (const auto* problem = std::get_if<std::string>(&price_read)) {
    // A price the shop cannot use sells nothing.
    log().error("The price \"" + price_text + "\" of weapon " + std::to_string(currentGun) + " " + *problem);
    return;
  }
  const int price = std::get<int>(price_read);
  // Cash equal to the price is enough and leaves 0. The test comes before any write, so a refused
  // purchase leaves the store untouched.
  if (profile::read(store, profile::Cash) < price) {
    displayMessageText->set_active(true);
    invoke("disappearMessage", kLessCashMessageTime);
    return;
  }
  // The value must be the one weapon_owned compares with: buying weapon 3 writes 4 under
  // "Gunlock3".
  profile::write(store, profile::kGunlock[static_cast<size_t>(gunnum)], profile::owned_value(gunnum));
  store.set_int(profile::vehicle_key(currentGun), 1);
  if (gunnum == 0) store.set_int(profile::vehicle_key(currentGun + 1), 1);
  // The balance cannot drop below 0, because read_price refuses negative prices and the cash was
  // checked above: 25 less a price of 20 leaves 5.
  profile::write(store, profile::Cash, profile::read(store, profile::Cash) - price);
  // Both calls read the store, so they have to follow the writes above to show the new balance and
  // hide the bought weapon's button.
  updateCashOptions(currentGun);
  buy_Button();
  if (gunnum == 0) {
    // Img_Show keeps on_start from showing the arrow at later menu starts; the next line removes
    // it from the current one.
    profile::raise(store, profile::Img_Show);
    arrow->set_active(false);
  }
}

void Gamemanager::disappearMessage() { displayMessageText->set_active(false); }

// ---- first-launch reward -----------------------------------------------------------

void Gamemanager::Claim() {
  auto& store = prefs();
  // From now on on_start skips the first-launch block, so the player's own settings are no longer
  // overwritten.
  profile::raise(store, profile::FirstTime);
  profile::write(store, profile::Cash, kRewardCash);  // replaces the balance
  buttonsource->play_one_shot(claim_sound, kClickVolume);
  // With the button gone, a second tap cannot set the balance back to 25.
  ClaimButton->set_active(false);
  Close_claim();
}

// Also registered on its own: closing without claiming leaves FirstTime missing, so the panel
// returns at the next menu start.
void Gamemanager::Close_claim() {
  Claimpanel->set_active(false);
  arrow->set_active(true);
}

}  // namespace progression
