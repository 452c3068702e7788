#pragma once
// The application: quitting, external links, cursor and the pause/focus
// state the world delivers to every component.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Log;

class Application {
 public:
  explicit Application(Log& log) : log_(log) {}

  bool headless() const { return headless_; }
  void set_headless(bool headless) { headless_ = headless; }

  bool quit_requested() const { return quit_requested_; }
  bool paused() const { return paused_; }
  bool focused() const { return focused_; }

  // Opens an external link. Only http and https links with a host are
  // accepted; they are launched without a shell, and the launched program is
  // waited for in the background so it never lingers as a zombie. Headless,
  // the link is only logged. Returns false when the link was refused (the log
  // says by which rule).
  bool open_url(std::string_view url);
  // The last link opened (for tests and the console).
  const std::string& last_url() const { return last_url_; }
  // The rule a link breaks, or nothing for a link open_url() accepts.
  static std::optional<std::string> web_link_problem(std::string_view url);
  static bool is_safe_web_link(std::string_view url) { return !web_link_problem(url); }

  // The program links are handed to ("xdg-open"); tests put a harmless one.
  void set_link_opener(std::string program) { link_opener_ = std::move(program); }
  // The process id of the last program launched for a link, 0 before any.
  int last_opener_pid() const { return last_opener_pid_; }

  // Cursor state (the window front end applies it).
  bool cursor_locked = false;
  bool cursor_visible = true;

 private:
  friend class World;
  Log& log_;
  bool headless_ = true;
  bool quit_requested_ = false;
  bool paused_ = false;
  bool focused_ = true;
  std::string last_url_;
  std::string link_opener_ = "xdg-open";
  int last_opener_pid_ = 0;
};

}  // namespace engine
