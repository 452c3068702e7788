#pragma once
// Registration of the engine's own component types (audio, animator, user
// interface, rendering) in the type registry, under their plain class names
// ("AudioSource", "Slider", "MeshRenderer"...), so scene data and the
// console reach them. Both calls are safe to repeat.
namespace engine {

class World;

void register_engine_types();

// Lets scene data name audio clips, sprites and textures that nobody has
// added to the world yet (the window front end loads their files lazily),
// and shaders, which come from the world's Graphics registry.
void add_engine_asset_factories(World& world);

}  // namespace engine
