/*
 * Collects problems found in configuration JSON as text and never throws one of its own, so a
 * reader can go on past a wrong value. read_json_file loads the text and passes it to parse_json,
 * which returns a document or records why there is none. Callers then walk the document with
 * member, only_keys and the typed reads, building each place with child_path. All of these report
 * through expected, which appends to problems_ in the order found.
 */
#include "platform/adsdk/json_check.h"

#include <algorithm>

#include "platform/files/json_text.h"
#include "platform/files/outside_file.h"
#include "platform/json_limits.h"

namespace adsdk {

namespace {

// Keeps a large object or long string from flooding a message: a dump over 40 bytes is cut there
// and gains three dots, so the result has at most 43.
std::string brief(const nlohmann::json& value) {
  std::string text = value.dump();
  constexpr std::size_t kLimit = 40;
  if (text.size() > kLimit) text = text.substr(0, kLimit) + "...";
  return text;
}

}  // namespace

JsonCheck::JsonCheck(std::string file) : file_(std::move(file)) {}

void JsonCheck::expected(std::string_view path, std::string_view what, const nlohmann::json* found) {
  std::string message =
      file_ + ": " + (path.empty() ? std::string("/") : std::string(path)) + ": expected " + std::string(what);
  if (found) message += ", found " + brief(*found);
  problems_.push_back(std::move(message));
}

// The result points into object, so it is valid only while object lives and is not changed.
const nlohmann::json* JsonCheck::member(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

void JsonCheck::only_keys(const nlohmann::json& object, std::string_view path,
                          const std::vector<std::string_view>& known) {
  // A value that is no object is passed over silently, so the caller has to report that itself.
  if (!object.is_object()) return;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (std::find(known.begin(), known.end(), it.key()) != known.end()) continue;
    std::string list;
    for (std::string_view key : known) list += (list.empty() ? "" : ", ") + std::string(key);
    expected(child_path(path, it.key()), "no such key (known keys: " + list + ")");
  }
}

void JsonCheck::read(const nlohmann::json& object, std::string_view path, std::string_view key, bool& target) {
  const nlohmann::json* value = member(object, key);
  // An absent key is no problem: the target keeps the default it came in with.
  if (!value) return;
  if (value->is_boolean()) {
    target = value->get<bool>();
  } else {
    expected(child_path(path, key), "true or false", value);
  }
}

void JsonCheck::read(const nlohmann::json& object, std::string_view path, std::string_view key, std::string& target) {
  const nlohmann::json* value = member(object, key);
  if (!value) return;
  if (value->is_string()) {
    target = value->get<std::string>();
  } else {
    expected(child_path(path, key), "a string", value);
  }
}

void JsonCheck::read_number(const nlohmann::json& object, std::string_view path, std::string_view key, double& target,
                            double min, double max, std::string_view what) {
  const nlohmann::json* value = member(object, key);
  if (!value) return;
  if (value->is_number()) {
    double number = value->get<double>();
    // Both bounds are allowed. A number out of range falls through to the same report as a wrong
    // type, so the text in what should name the range as well as the type.
    if (number >= min && number <= max) {
      target = number;
      return;
    }
  }
  expected(child_path(path, key), what, value);
}

// Escapes in one pass over the key, so the tilde of a fresh escape is not escaped again: key
// "a/b~c" under "/x" gives "/x/a~1b~0c".
std::string child_path(std::string_view path, std::string_view key) {
  std::string escaped;
  for (char c : key) {
    if (c == '~') {
      escaped += "~0";
    } else if (c == '/') {
      escaped += "~1";
    } else {
      escaped += c;
    }
  }
  return std::string(path) + "/" + escaped;
}

std::string child_path(std::string_view path, std::size_t index) {
  return std::string(path) + "/" + std::to_string(index);
}

std::optional<nlohmann::json> parse_json(std::string_view text, JsonCheck& check) {
  nlohmann::json result = platform::parse_json_or_discarded(text);
  if (!result.is_discarded()) {
    // Valid syntax is not enough: a document nested too deeply is refused here, before callers see
    // it.
    if (!platform::json_deeper_than(result)) return result;
    check.expected("", "at most " + std::to_string(platform::kMaxJsonDepth) + " levels of nesting");
    return std::nullopt;
  }
  // Parse again with the diagnostic handler to find where the syntax broke.
  std::size_t offset = text.size();
  // Accepts every token without building a value and notes only where parsing failed. The offset
  // starts at the end of the text, which stays the answer if no error is reported.
  struct Locator : nlohmann::json_sax<nlohmann::json> {
    std::size_t* offset;
    explicit Locator(std::size_t* where) : offset(where) {}
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
      *offset = position;
      // Returning false stops the parse at the first error, so the offset is not overwritten.
      return false;
    }
  } locator(&offset);
  nlohmann::json::sax_parse(text, &locator, nlohmann::json::input_format_t::json, /*strict=*/true,
                            /*ignore_comments=*/false);
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i + 1 < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  check.expected("line " + std::to_string(line) + " column " + std::to_string(column), "valid JSON");
  return std::nullopt;
}

std::optional<nlohmann::json> read_json_file(const std::string& path, JsonCheck& check) {
  std::string problem;
  const std::optional<std::string> text = platform::read_outside_file(path, problem);
  if (!text) {
    check.expected("", "a readable file (" + problem + ")");
    return std::nullopt;
  }
  return parse_json(*text, check);
}

}  // namespace adsdk
