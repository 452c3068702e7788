#pragma once
// Registers the scene utilities (spinners, torch flicker, skybox, quality
// camera, cursor lock, allowed volume, climb trigger, cool-down buttons and
// the empty placeholders) with their field tables, so scene data can place
// them by name.
namespace scene {

void register_scene_types();

}  // namespace scene
