#pragma once
// Reads configuration JSON and collects clear problems: the file, the place in
// the file (a JSON pointer such as /networks/display/initLatency) and what was
// expected there. A wrong value keeps its default, so one typo never stops ads.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace adsdk {

class JsonCheck {
 public:
  explicit JsonCheck(std::string file);

  // Records "<file>: <path>: expected <expected>[, found <found>]".
  void expected(std::string_view path, std::string_view what, const nlohmann::json* found = nullptr);

  // The member `key` of `object`, or null when absent or `object` is no object.
  const nlohmann::json* member(const nlohmann::json& object, std::string_view key);

  // Reports every member of `object` whose key is not in `known`.
  void only_keys(const nlohmann::json& object, std::string_view path, const std::vector<std::string_view>& known);

  // Typed reads: on a wrong type or range the target keeps its value and a problem is recorded.
  void read(const nlohmann::json& object, std::string_view path, std::string_view key, bool& target);
  void read(const nlohmann::json& object, std::string_view path, std::string_view key, std::string& target);
  void read_number(const nlohmann::json& object, std::string_view path, std::string_view key, double& target,
                   double min, double max, std::string_view what);

  const std::string& file() const { return file_; }
  const std::vector<std::string>& problems() const { return problems_; }
  bool ok() const { return problems_.empty(); }

 private:
  std::string file_;
  std::vector<std::string> problems_;
};

// "<path>/<key>", with the JSON pointer escapes for '~' and '/'.
std::string child_path(std::string_view path, std::string_view key);
std::string child_path(std::string_view path, std::size_t index);

// Parses text as JSON; a syntax error is recorded with its line and column.
std::optional<nlohmann::json> parse_json(std::string_view text, JsonCheck& check);

// Reads and parses a file; a missing or unreadable file is recorded.
std::optional<nlohmann::json> read_json_file(const std::string& path, JsonCheck& check);

}  // namespace adsdk
