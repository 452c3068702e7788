/*
 * Holds the one shared Links object, built on first call.
 */
#include "progression/links.h"

namespace progression {

Links& game_links() {
  static Links links;
  return links;
}

}  // namespace progression
