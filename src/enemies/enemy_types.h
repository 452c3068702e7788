#pragma once
// Registers the enemies-and-weapons components with their field tables, so
// scene data and the console reach them by name.
namespace enemies {

void register_enemy_types();

}  // namespace enemies
