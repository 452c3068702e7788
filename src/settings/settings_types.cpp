/*
 * Adds the settings panel and the sensitivity relay to the global type registry under their class
 * names.
 */
#include "settings/settings_types.h"

#include "settings/sensitivity.h"
#include "settings/volume_control.h"

namespace settings {

void register_settings_types() {
  engine::TypeRegistry::global().add<VolumeControl>("VolumeControl");
  engine::TypeRegistry::global().add<sensitivity>("sensitivity");
}

}  // namespace settings
