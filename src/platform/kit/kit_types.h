#pragma once
// Registers the shooter kit's components with their field tables, so scene
// data and the console reach them by name.
namespace kit {

void register_kit_types();

}  // namespace kit
