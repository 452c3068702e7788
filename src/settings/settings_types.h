#pragma once
// Registers the settings components (settings panel, sensitivity relay) with
// the engine's type registry.
namespace settings {
void register_settings_types();
}
