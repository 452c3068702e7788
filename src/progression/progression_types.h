#pragma once
// Registers the progression components (menu controller) with the engine's
// type registry, so scene data and the console know them.
namespace progression {
void register_progression_types();
}
