#include "platform/engine/application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <thread>

#include "platform/engine/log.h"

extern char** environ;

namespace engine {

std::optional<std::string> Application::web_link_problem(std::string_view url) {
  std::string_view rest;
  if (url.substr(0, 8) == "https://") rest = url.substr(8);
  else if (url.substr(0, 7) == "http://") rest = url.substr(7);
  else return "only http and https links are opened";
  if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#') return "the link names no host";
  // The link goes to another program as one argument.
  for (char c : url) {
    auto u = static_cast<unsigned char>(c);
    if (u == ' ') return "a link holds no blank";
    if (u < 0x20 || u == 0x7f) return "a link holds no control character";
    if (c == '"' || c == '<' || c == '>' || c == '\\' || c == '`')
      return std::string("a link holds no ") + c + " character";
  }
  return std::nullopt;
}

bool Application::open_url(std::string_view url) {
  if (auto problem = web_link_problem(url)) {
    log_.warning("Refused to open the link \"" + std::string(url) + "\": " + *problem);
    return false;
  }
  last_url_ = std::string(url);
  log_.info("Opening link " + last_url_);
  if (headless_) return true;
  // Launch the desktop's link handler directly, never through a shell.
  char* argv[] = {link_opener_.data(), last_url_.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, link_opener_.c_str(), nullptr, nullptr, argv, environ) != 0) {
    log_.warning("Could not start " + link_opener_ + " for " + last_url_);
    return false;
  }
  last_opener_pid_ = pid;
  // Waited for on a thread of its own: the handler may take its time, and
  // an exited child nobody waits for stays a zombie for the game's life.
  std::thread([pid] {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace engine
