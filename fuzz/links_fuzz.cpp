// The links file (config/links.json) from any bytes: `content::load_links`
// reads it from a file in a temporary folder. A file it cannot use is
// reported naming the file, the links concerned stay empty, and nothing
// throws out of it.
#include <cstddef>
#include <cstdint>

#include "content/content.h"
#include "fuzz_support.h"
#include "platform/engine/world.h"
#include "progression/links.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::filesystem::path file = fuzz::temp_dir() / "links.json";
  fuzz::write_file(file, data, size);

  engine::World world;
  progression::game_links() = {"stale", "stale"};
  const bool ok = content::load_links(world, file);

  const progression::Links& links = progression::game_links();
  fuzz::require(links.storePageLink != "stale" && links.developerPageLink != "stale",
                "the links are replaced by what the file holds, or emptied");
  if (!ok) fuzz::require(fuzz::logged(world.log(), file.string()), "a file that is not used is reported by name");
  return 0;
}
