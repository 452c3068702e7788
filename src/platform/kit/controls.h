#pragma once
// The input names the shooter kit reads. The window front end maps the
// keyboard and mouse onto them; headless runs and the console press them by
// the same names.
//
//   "Horizontal", "Vertical"  axes, -1..1: strafe (A/D) and walk (W/S)
//   "Mouse X", "Mouse Y"      axes: look input of this frame
//   "Fire1"                   button: fire (left mouse button)
//   "Fire2"                   button: zoom (right mouse button); a short press
//                             toggles zoom, holding it zooms until release
//   "Reload"                  button: reload (R)
//   "Sprint"                  button: sprint while walking forward (Left Shift)
//   "Crouch"                  button: toggles crouching (C)
//   "Prone"                   button: toggles lying prone (Z)
//   "LeanLeft", "LeanRight"   buttons: lean while held (Q / E)
//   "Jump"                    button: jump (Space)
//   "1" .. "9"                buttons: select weapon 1 to 9 of the inventory
//   "NextWeapon", "PrevWeapon" buttons: cycle weapons (mouse wheel)
//   "escape"                  key: the back key (Escape); the menu reads it
#include <array>

namespace kit::controls {

inline constexpr const char* kHorizontal = "Horizontal";
inline constexpr const char* kVertical = "Vertical";
inline constexpr const char* kMouseX = "Mouse X";
inline constexpr const char* kMouseY = "Mouse Y";
inline constexpr const char* kFire = "Fire1";
inline constexpr const char* kZoom = "Fire2";
inline constexpr const char* kReload = "Reload";
inline constexpr const char* kSprint = "Sprint";
inline constexpr const char* kCrouch = "Crouch";
inline constexpr const char* kProne = "Prone";
inline constexpr const char* kLeanLeft = "LeanLeft";
inline constexpr const char* kLeanRight = "LeanRight";
inline constexpr const char* kJump = "Jump";
inline constexpr const char* kNextWeapon = "NextWeapon";
inline constexpr const char* kPrevWeapon = "PrevWeapon";
// Element n - 1 selects weapon n of the inventory.
inline constexpr std::array<const char*, 9> kWeaponSlots{"1", "2", "3", "4", "5", "6", "7", "8", "9"};
inline constexpr const char* kBack = "escape";

}  // namespace kit::controls
