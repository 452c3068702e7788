#pragma once
// The game run headless inside the test's process, as `longshot --headless`
// runs it, for tests of whole sessions (autoplay, record and replay).
#include <filesystem>
#include <sstream>
#include <string>

#include "app/headless_runner.h"

namespace test {

struct HeadlessRun {
  int code = -1;
  std::string out;
  std::string err;
};

// A quiet headless run whose profile is `profile_dir`.
inline app::RunOptions headless_options(const std::filesystem::path& profile_dir) {
  app::RunOptions o;
  o.headless = true;
  o.quiet = true;
  o.profile_dir = profile_dir;
  return o;
}

// Runs the game with `o`, `script` on its standard input.
inline HeadlessRun run_headless(const app::RunOptions& o, const std::string& script = {}) {
  std::istringstream in(script);
  std::ostringstream out, err;
  HeadlessRun r;
  r.code = app::run_headless(o, in, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

}  // namespace test
