/*
 * Turns field values into text and back, and reads them from JSON. The codec helpers do the shared
 * parsing and word the error messages, and the FieldCodec reads build on them. In json_name and
 * from_json an empty optional means success and a string is the error, while in the parse
 * functions an empty optional means failure. The from_json reads test the JSON kind first, because
 * nlohmann's get throws on an unexpected kind.
 */
#include "platform/engine/field_codec.h"

#include <nlohmann/json.hpp>

#include "platform/engine/value_codecs.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace engine::codec {

std::string format_float(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[32];
  // Six significant digits: 0.1f prints as "0.1" and 1234567 as "1.23457e+06", so large values do
  // not read back exactly.
  std::snprintf(buf, sizeof buf, "%.6g", v);
  std::string s = buf;
  if (s == "-0") s = "0";
  return s;
}

// Escapes just the quote, the backslash and the newline, the same set that unquote reverses, so
// the pair gives back the original text.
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
  // A bare word comes back unchanged, with its backslashes kept.
  if (s.empty() || s.front() != '"') return std::string(s);
  // The size test stops a lone quote from counting as both the opening and the closing one.
  if (s.size() < 2 || s.back() != '"') return std::nullopt;
  std::string out;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    char c = s[i];
    // The bound keeps an escape from swallowing the closing quote: in the four characters "a\" the
    // backslash is at i = 2, 4 < 4 fails, and it is kept as text. Apart from \n, an escape yields
    // the character after the backslash.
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
  // from_chars takes a leading minus but not a plus.
  if (s.front() == '+') s.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be used up, so "12px" fails. The words "inf" and "nan" do parse, which is
  // why parse_floats and the float codec test for finite values afterwards.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<std::vector<float>> parse_floats(std::string_view s, size_t count) {
  std::string cleaned(s);
  // Brackets and commas become spaces, so "(1, 2, 3)" splits into the same three tokens as "1 2
  // 3".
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
  // Tested after the cast to float, since a double such as 1e39 is finite but becomes infinity as
  // an IEEE float.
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

std::string json_error_text(const std::exception& e) {
  // nlohmann's messages read "[json.exception.parse_error.101] parse error at
  // line L, column C: ..." or "[json.exception.out_of_range.406] ...".
  std::string what = e.what();
  if (const auto at = what.find("line "); at != std::string::npos) return what.substr(at);
  if (const auto close = what.find("] "); close != std::string::npos) return what.substr(close + 2);
  return what;
}

std::string object_text(const GameObject* o) { return o ? o->name() : "none"; }

// Null leaves an empty name, which resolve in the reference and asset codecs treats like "none"
// and clears the field.
std::optional<std::string> json_name(const nlohmann::json& j, std::string& name, const char* what) {
  if (j.is_null()) {
    name.clear();
    return std::nullopt;
  }
  if (!j.is_string()) return "expected " + std::string(what) + ", found " + json_kind(j);
  name = j.get<std::string>();
  return std::nullopt;
}

std::optional<size_t> json_list_size(const nlohmann::json& j) {
  // The kind is tested because size() also answers for other values: 1 for a number, the member
  // count for an object.
  if (!j.is_array()) return std::nullopt;
  return j.size();
}

// There is no bounds check: list must be an array and i below its json_list_size. The result
// refers into list and lives no longer than it does.
const nlohmann::json& json_at(const nlohmann::json& list, size_t i) { return list[i]; }

bool json_string(const nlohmann::json& j, std::string& out) {
  if (!j.is_string()) return false;
  out = j.get<std::string>();
  return true;
}

bool json_integer(const nlohmann::json& j, long long& out) {
  // True for signed and unsigned integers alike; 3.0 is stored as a float and is refused.
  if (!j.is_number_integer()) return false;
  out = j.get<long long>();
  return true;
}

}  // namespace engine::codec

namespace engine {

// The codecs' JSON reads live here, where the whole JSON header is.

std::optional<std::string> FieldCodec<int>::from_json(const nlohmann::json& j, int& v, RefResolver*) {
  if (!j.is_number_integer()) return "expected an integer, found " + codec::json_kind(j);
  // The parser stores non-negative integers as unsigned, so they are compared as unsigned:
  // 3000000000 exceeds INT_MAX and is refused, and a value of 2^63 or more cannot slip through by
  // turning negative.
  if (j.is_number_unsigned() ? j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT_MAX)
                             : j.get<std::int64_t>() < INT_MIN || j.get<std::int64_t>() > INT_MAX)
    return "expected an integer from " + std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX);
  v = j.get<int>();
  return std::nullopt;
}

std::optional<std::string> FieldCodec<float>::from_json(const nlohmann::json& j, float& v, RefResolver*) {
  if (!j.is_number()) return "expected a number, found " + codec::json_kind(j);
  // Compared as a double before narrowing, so 1e39 is refused instead of being stored as infinity.
  if (!codec::fits_float(j.get<double>())) return "expected a finite number";
  v = j.get<float>();
  return std::nullopt;
}

std::optional<std::string> FieldCodec<bool>::from_json(const nlohmann::json& j, bool& v, RefResolver*) {
  if (!j.is_boolean()) return "expected true or false, found " + codec::json_kind(j);
  v = j.get<bool>();
  return std::nullopt;
}

std::optional<std::string> FieldCodec<std::string>::from_json(const nlohmann::json& j, std::string& v, RefResolver*) {
  if (!j.is_string()) return "expected a string, found " + codec::json_kind(j);
  v = j.get<std::string>();
  return std::nullopt;
}

std::optional<std::string> FieldCodec<Vector3>::from_json(const nlohmann::json& j, Vector3& v, RefResolver*) {
  // The length is tested before indexing, because operator[] on a const list does not check that
  // the element exists.
  if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
    return "expected [x, y, z], found " + codec::json_kind(j);
  // All three are checked before v is assigned, so a refused list leaves the old vector in place.
  for (const auto& e : j)
    if (!codec::fits_float(e.get<double>())) return "expected finite numbers";
  v = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
  return std::nullopt;
}

std::optional<std::string> FieldCodec<Color>::from_json(const nlohmann::json& j, Color& c, RefResolver*) {
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return "expected [r, g, b] or [r, g, b, a], found " + codec::json_kind(j);
  for (const auto& e : j)
    if (!e.is_number() || !codec::fits_float(e.get<double>())) return "expected finite numbers in the colour";
  // Alpha defaults to opaque: [1, 0, 0] gives (1, 0, 0, 1). The console form needs all four
  // numbers.
  c = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f};
  return std::nullopt;
}

std::optional<std::string> FieldCodec<LayerMask>::from_json(const nlohmann::json& j, LayerMask& m, RefResolver*) {
  // A negative number fails this test and ends at the error for values that are not lists.
  if (j.is_number_unsigned()) {
    if (j.get<std::uint64_t>() > 0xffffffffull) return "expected a layer mask (0 to 4294967295)";
    m.bits = static_cast<std::uint32_t>(j.get<std::uint64_t>());
    return std::nullopt;
}
  if (!j.is_array()) return "expected a mask number or a list of layers, found " + codec::json_kind(j);
  m.bits = 0;
  for (const auto& e : j) {
    // The kind test comes first so that get does not throw on a string. An unsigned value too
    // large for int64 turns negative here and is refused as well.
    if (!e.is_number_integer() || e.get<std::int64_t>() < 0 || e.get<std::int64_t>() > 31)
      return "expected layer numbers 0 to 31";
    // Layers [0, 3] give 1 | 8 = 9. Repeated layers change nothing, and an empty list gives a mask
    // of 0.
    m.bits |= 1u << e.get<std::int64_t>();
}
  return std::nullopt;
}

std::optional<std::string> FieldCodec<Vector2>::from_json(const nlohmann::json& j, Vector2& v, RefResolver*) {
  // Wrong kind, wrong length and a non-number element share one message, so [1, 2, 3] is reported
  // as "found a list".
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
    return "expected [x, y], found " + codec::json_kind(j);
  v = {j[0].get<float>(), j[1].get<float>()};
  return std::nullopt;
}

}  // namespace engine
