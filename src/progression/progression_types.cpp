/*
 * Adds Gamemanager to the global type registry under its scene-data name.
 */
#include "progression/progression_types.h"

#include "progression/gamemanager.h"

namespace progression {

void register_progression_types() { engine::TypeRegistry::global().add<Gamemanager>("Gamemanager"); }

}  // namespace progression
