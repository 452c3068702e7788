#include "front/script_feed.h"

#include <iostream>
#include <sstream>

namespace front {

std::unique_ptr<ScriptFeed> ScriptFeed::open(const std::string& file, engine::World& world, bool strict,
                                             std::string& error) {
  std::unique_ptr<ScriptFeed> feed(new ScriptFeed(world, strict));
  if (file == "-") {
    feed->in_ = &std::cin;
    return feed;
  }
  feed->file_.open(file);
  if (!feed->file_) {
    error = "cannot open the script " + file;
    return nullptr;
  }
  feed->in_ = &feed->file_;
  feed->console_.set_script_dir(std::filesystem::path(file).parent_path());
  return feed;
}

void ScriptFeed::run_line(std::ostream& out) {
  if (done_) return;
  std::string line;
  if (!std::getline(*in_, line)) {
    done_ = true;
    return;
  }
  // The console's own script reader runs the line, so limits, strictness
  // and `quit` behave as in a headless run.
  std::istringstream one(line);
  if (console_.run_script(one, out, strict_) != app::exit_ok) {
    exit_code_ = app::exit_failed;
    done_ = ends_run_ = true;
  } else if (console_.quit_requested()) {
    done_ = ends_run_ = true;
  }
}

}  // namespace front
