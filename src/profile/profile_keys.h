#pragma once
// The player profile: every key the game keeps in the settings store, with
// its type and the value a reader gets while the key has never been written.
// This is the only place where the key strings are spelled; everything else
// names these constants. Header only, below every folder that uses it (the
// shooter kit, being below the game, gets its values through KitHooks).
//
// Conventions:
//  - presence flags are written as 1 and only ever tested for presence;
//  - weapon k is owned when its ownership key holds k + 1;
//  - "AutoFire" is 1 for on; "Music" is 0 for on (the menu's ON);
//  - "music"/"Music", "sound"/"Sound" and "sensitivity"/"Sensitivity" are
//    different keys of different types.
#include <array>
#include <string>

#include "platform/engine/settings_store.h"

namespace profile {

struct IntKey {
  const char* name;
  int missing;
};
struct FloatKey {
  const char* name;
  float missing;
};
// Written as 1, tested only for presence.
struct FlagKey {
  const char* name;
};

// Mission chosen in the mission list, 1 to 8.
inline constexpr IntKey LevelLoad{"LevelLoad", 0};
// The level set-up reads "LevelLoad" with this value for a missing key.
inline constexpr int kLevelLoadMissingForLevelSetup = 1;
// Mission most recently cleared for the first time, 0 to 8.
inline constexpr IntKey LockLevel{"LockLevel", 0};
inline constexpr FlagKey FirstTime{"FirstTime"};  // the first-launch reward was claimed
inline constexpr FlagKey Img_Show{"Img_Show"};    // weapon 0 was bought
inline constexpr IntKey Cash{"Cash", 0};
inline constexpr IntKey currentWeapon{"currentWeapon", 0};
inline constexpr IntKey AutoFire{"AutoFire", 0};
inline constexpr IntKey Music{"Music", 0};  // 0 = on; only ever written as 0
inline constexpr IntKey Sound{"Sound", 0};  // written at first launch; nothing reads it
inline constexpr FloatKey music{"music", 0.0f};              // music volume 0 to 1
inline constexpr FloatKey sound{"sound", 0.0f};              // global volume 0 to 1
inline constexpr FloatKey sensitivity{"sensitivity", 0.0f};  // settings slider position
// The look sensitivity the player's mouse look takes when a mission starts.
inline constexpr FloatKey Sensitivity{"Sensitivity", 3.0f};
inline constexpr FlagKey isttime{"isttime"};  // the player pressed the rate button

// The desktop window's own settings. Key bindings hold a physical key
// position (a USB keyboard usage code, as SDL's scancodes number them); 0
// or a missing key means the default binding.
inline constexpr IntKey KeyMoveForward{"KeyMoveForward", 0};
inline constexpr IntKey KeyMoveBack{"KeyMoveBack", 0};
inline constexpr IntKey KeyMoveLeft{"KeyMoveLeft", 0};
inline constexpr IntKey KeyMoveRight{"KeyMoveRight", 0};
inline constexpr IntKey KeySprint{"KeySprint", 0};
inline constexpr IntKey KeyCrouch{"KeyCrouch", 0};
inline constexpr IntKey KeyProne{"KeyProne", 0};
inline constexpr IntKey KeyLeanLeft{"KeyLeanLeft", 0};
inline constexpr IntKey KeyLeanRight{"KeyLeanRight", 0};
inline constexpr IntKey KeyReload{"KeyReload", 0};
inline constexpr IntKey KeyJump{"KeyJump", 0};
inline constexpr IntKey InvertLook{"InvertLook", 0};         // 1 = moving the mouse up looks down
inline constexpr FloatKey FieldOfView{"FieldOfView", 60.0f};  // vertical degrees of the player's view
inline constexpr IntKey Fullscreen{"Fullscreen", 0};          // 1 = desktop full screen
inline constexpr IntKey ResolutionWidth{"ResolutionWidth", 1280};
inline constexpr IntKey ResolutionHeight{"ResolutionHeight", 720};
inline constexpr IntKey VSync{"VSync", 1};                     // 1 = wait for the display
inline constexpr IntKey FrameRateCap{"FrameRateCap", 60};      // frames a second without vsync; 0 = no cap
inline constexpr IntKey GraphicsQuality{"GraphicsQuality", -1};  // a quality level; -1 = the engine's own

// Values the settings start-up seeds while "music" is missing.
inline constexpr float kSeedMusic = 0.5f;
inline constexpr float kSeedSound = 1.0f;
inline constexpr float kSeedSensitivity = 0.5f;

inline constexpr int kWeaponCount = 6;
inline constexpr int kMissionCount = 8;

// The mission the mission scene sets up: what "LevelLoad" holds (a missing
// key reads as 1), or mission 1 when that is no mission from 1 to 8.
inline bool is_mission(int n) { return n >= 1 && n <= kMissionCount; }
inline int level_load_as_stored(const engine::SettingsStore& store) {
  return store.get_int(LevelLoad.name, kLevelLoadMissingForLevelSetup);
}
inline int chosen_mission(const engine::SettingsStore& store) {
  const int stored = level_load_as_stored(store);
  return is_mission(stored) ? stored : 1;
}

// Ownership keys: "Gunlock" for weapon 0, "Gunlock1" ... "Gunlock5".
inline constexpr std::array<IntKey, kWeaponCount> kGunlock{
    {{"Gunlock", 0}, {"Gunlock1", 0}, {"Gunlock2", 0}, {"Gunlock3", 0}, {"Gunlock4", 0}, {"Gunlock5", 0}}};
// The value an ownership key holds when weapon k is owned.
constexpr int owned_value(int weapon) { return weapon + 1; }

// First-clear flags of missions 1 to 8 (element m - 1 for mission m).
inline constexpr std::array<FlagKey, kMissionCount> kFirstClear{{{"oneFirstTime"},
                                                                 {"twoFirstTime"},
                                                                 {"3FirstTime"},
                                                                 {"4FirstTime"},
                                                                 {"5FirstTime"},
                                                                 {"6FirstTime"},
                                                                 {"7FirstTime"},
                                                                 {"8FirstTime"}}};

// "Vehicle " (with its blank) followed by the weapon number; 1 = bought.
inline std::string vehicle_key(int weapon) { return "Vehicle " + std::to_string(weapon); }

// Reads and writes through the key constants.
inline int read(const engine::SettingsStore& s, IntKey k) { return s.get_int(k.name, k.missing); }
inline float read(const engine::SettingsStore& s, FloatKey k) { return s.get_float(k.name, k.missing); }
inline bool present(const engine::SettingsStore& s, IntKey k) { return s.has_key(k.name); }
inline bool present(const engine::SettingsStore& s, FloatKey k) { return s.has_key(k.name); }
inline bool present(const engine::SettingsStore& s, FlagKey k) { return s.has_key(k.name); }
inline void write(engine::SettingsStore& s, IntKey k, int v) { s.set_int(k.name, v); }
inline void write(engine::SettingsStore& s, FloatKey k, float v) { s.set_float(k.name, v); }
inline void raise(engine::SettingsStore& s, FlagKey k) { s.set_int(k.name, 1); }

// True when the shop counts weapon k as bought ("Gunlock" = 1, "Gunlock1" = 2...).
inline bool weapon_owned(const engine::SettingsStore& s, int weapon) {
  return weapon >= 0 && weapon < kWeaponCount && read(s, kGunlock[static_cast<size_t>(weapon)]) == owned_value(weapon);
}

}  // namespace profile
