#include "platform/engine/field_codec.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace engine::codec {

std::string format_float(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  std::string s = buf;
  if (s == "-0") s = "0";
  return s;
}

std::string quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

std::optional<std::string> unquote(std::string_view s) {
  if (s.empty() || s.front() != '"') return std::string(s);
  if (s.size() < 2 || s.back() != '"') return std::nullopt;
  std::string out;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    char c = s[i];
    if (c == '\\' && i + 2 < s.size()) {
      char n = s[++i];
      out += n == 'n' ? '\n' : n;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<double> parse_number(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.empty()) return std::nullopt;
  if (s.front() == '+') s.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<std::vector<float>> parse_floats(std::string_view s, size_t count) {
  std::string cleaned(s);
  for (char& c : cleaned)
    if (c == '(' || c == ')' || c == ',' || c == '[' || c == ']') c = ' ';
  std::vector<float> out;
  size_t i = 0;
  while (i < cleaned.size()) {
    while (i < cleaned.size() && cleaned[i] == ' ') ++i;
    size_t j = i;
    while (j < cleaned.size() && cleaned[j] != ' ') ++j;
    if (j > i) {
      auto n = parse_number(std::string_view(cleaned).substr(i, j - i));
      if (!n) return std::nullopt;
      out.push_back(static_cast<float>(*n));
    }
    i = j;
  }
  if (out.size() != count) return std::nullopt;
  for (float f : out)
    if (!std::isfinite(f)) return std::nullopt;
  return out;
}

std::string json_kind(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "an integer";
    case nlohmann::json::value_t::number_float: return "a number";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::array: return "a list";
    case nlohmann::json::value_t::object: return "an object";
    default: return "something else";
  }
}

std::string json_error_text(const nlohmann::json::exception& e) {
  // nlohmann's messages read "[json.exception.parse_error.101] parse error at
  // line L, column C: ..." or "[json.exception.out_of_range.406] ...".
  std::string what = e.what();
  if (const auto at = what.find("line "); at != std::string::npos) return what.substr(at);
  if (const auto close = what.find("] "); close != std::string::npos) return what.substr(close + 2);
  return what;
}

std::string object_text(const GameObject* o) { return o ? o->name() : "none"; }

}  // namespace engine::codec
