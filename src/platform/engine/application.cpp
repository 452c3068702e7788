#include "platform/engine/application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>

#include "platform/engine/log.h"

extern char** environ;

namespace engine {

bool Application::is_safe_web_link(std::string_view url) {
  std::string_view rest;
  if (url.substr(0, 8) == "https://") rest = url.substr(8);
  else if (url.substr(0, 7) == "http://") rest = url.substr(7);
  else return false;
  // A host must follow, and nothing in the link may be blank or a control
  // character (the link goes to another program as one argument).
  if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#') return false;
  for (char c : url) {
    auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '`') return false;
  }
  return true;
}

bool Application::open_url(std::string_view url) {
  if (!is_safe_web_link(url)) {
    log_.warning("Refused to open the link \"" + std::string(url) + "\": only http and https links are opened");
    return false;
  }
  last_url_ = std::string(url);
  log_.info("Opening link " + last_url_);
  if (headless_) return true;
  // Launch the desktop's link handler directly, never through a shell.
  std::string program = "xdg-open";
  char* argv[] = {program.data(), last_url_.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
    log_.warning("Could not start xdg-open for " + last_url_);
    return false;
  }
  return true;
}

}  // namespace engine
