// The settings store's opening from any bytes: the input becomes prefs.db in
// an empty folder and the store opens it. It never crashes; a file it cannot
// use as it is is renamed aside unchanged (prefs.db.unreadable-1) and the
// store starts at the original path, empty or with the file's good keys; a
// file it can use keeps working for a write and a save.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/engine/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::filesystem::path dir = fuzz::fresh_dir("profile");
  const std::filesystem::path file = dir / std::string(engine::settings_file_name);
  fuzz::write_file(file, data, size);
  const std::string input(reinterpret_cast<const char*>(data), size);

  std::vector<std::string> log;
  auto store = engine::SettingsStore::open(file, [&](const std::string& line) { log.push_back(line); });
  fuzz::require(store != nullptr, "open never returns null");

  bool moved_aside = false;
  bool started_empty = false;
  for (const std::string& line : log) {
    moved_aside = moved_aside || line.find("could not be read") != std::string::npos ||
                  line.find("cannot go on as it is") != std::string::npos;
    started_empty = started_empty || line.find("started with empty settings") != std::string::npos;
  }
  const std::filesystem::path aside = dir / (std::string(engine::settings_file_name) + ".unreadable-1");
  if (moved_aside) {
    fuzz::require(std::filesystem::exists(aside), "an unreadable file is renamed aside");
    fuzz::require(fuzz::read_file(aside) == input, "the file renamed aside is kept as it was");
    if (started_empty) fuzz::require(store->keys().empty(), "a store said to start empty does");
  } else {
    fuzz::require(!std::filesystem::exists(aside), "nothing is renamed aside without a log line");
  }
  // Every file here is ours to use (nothing else holds it), so the store
  // either opened it or moved it aside and made a new one.
  fuzz::require(store->is_persistent(), "a file in a writable folder ends up in use: " +
                                            (log.empty() ? std::string("no log line") : log.back()));

  for (const std::string& key : store->keys()) {
    (void)store->get_int(key);
    (void)store->get_float(key);
  }
  store->set_int("fuzz", 1);
  store->set_float("fuzz_f", 0.5f);
  fuzz::require(store->save(), "a store in use saves: " + (log.empty() ? std::string("no log line") : log.back()));
  store.reset();

  // What was saved opens again with the values written.
  auto again = engine::SettingsStore::open(file, {});
  fuzz::require(again->is_persistent() && again->get_int("fuzz") == 1 && again->get_float("fuzz_f") == 0.5f,
                "a saved store opens again with its values");
  return 0;
}
