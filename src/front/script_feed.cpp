#include "front/script_feed.h"

#include <iostream>

#include "platform/files/outside_file.h"

namespace front {

std::unique_ptr<ScriptFeed> ScriptFeed::open(const std::string& file, bool strict, std::string& error) {
  std::unique_ptr<ScriptFeed> feed(new ScriptFeed());
  feed->strict_ = strict;
  if (file == "-") {
    feed->in_ = &std::cin;
    return feed;
  }
  feed->file_ = file;
  std::string problem;
  // A pipe opens with the first line: opening waits for its writer, and
  // what it sends must stay there when no window opens after all.
  if (platform::not_a_regular_file(file) == "a pipe") return feed;
  if (std::optional<std::string> whole = platform::read_outside_file(file, problem)) {
    feed->text_.str(*whole);
    feed->in_ = &feed->text_;
  }
  if (!feed->in_) {
    error = "cannot open the script " + file + (problem.empty() ? "" : " (" + problem + ")");
    return nullptr;
  }
  return feed;
}

void ScriptFeed::run_line(engine::World& world, std::ostream& out) {
  if (done_) return;
  if (!console_) {
    console_ = std::make_unique<app::Console>(world);
    if (!file_.empty()) console_->set_script_file(file_);
  }
  if (!in_) {
    pipe_.open(file_);
    in_ = &pipe_;
  }
  std::string line;
  if (!std::getline(*in_, line)) {
    done_ = true;
    return;
  }
  // The console's own script reader runs the line, so limits, strictness
  // and `quit` behave as in a headless run.
  std::istringstream one(line);
  if (console_->run_script(one, out, strict_) != app::exit_ok) {
    exit_code_ = app::exit_failed;
    done_ = ends_run_ = true;
  } else if (console_->quit_requested()) {
    done_ = ends_run_ = true;
  }
}

}  // namespace front
