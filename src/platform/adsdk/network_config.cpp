/*
 * Turns JSON and typed text into settings for the display and video networks, both driven by the
 * one knob table kKnobs. parse_display_network and parse_video_network start from a default
 * config, read the network-wide keys, then go through parse_formats and parse_format to apply_knob
 * for each knob present. For typed text, find_knob_by_command picks the knob and
 * knob_value_from_text makes a KnobValue that apply_knob takes as well. Ranges and allowed names
 * are checked in apply_knob, so both routes obey the same limits. A refused value leaves the
 * setting as it was, and the JSON route records it in the JsonCheck.
 */
#include "platform/adsdk/network_config.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include <nlohmann/json.hpp>

namespace adsdk {

namespace {

// The limit is also written out as 3600 in the knob table and in the initLatency and
// inspectorSeconds messages; change them together.
constexpr double kMaxSeconds = 3600.0;

// Order matches FormatSettings; apply_knob switches on the position.
const std::array<FormatKnob, 7> kKnobs = {{
    {"fillRate", "fill", FormatKnob::Kind::Number, "a number from 0 to 1"},
    {"loadLatency", "latency", FormatKnob::Kind::Number, "a number of seconds from 0 to 3600"},
    {"failureCode", "code", FormatKnob::Kind::Code,
     "an error code (an integer on the display network, a name such as NO_FILL on the video network)"},
    {"failureMessage", "message", FormatKnob::Kind::Text, "a string"},
    {"showSeconds", "duration", FormatKnob::Kind::Number, "a number of seconds from 0 to 3600"},
    {"showFails", "fail-show", FormatKnob::Kind::Flag, "true or false"},
    {"outcome", "outcome", FormatKnob::Kind::Text, "completed, skipped or unknown (unknown on the video network only)"},
}};

// Row numbers in kKnobs, from kFill at 0 for fillRate to kOutcome at 6 for outcome. Moving a row
// without its enumerator would send values to the wrong setting.
enum KnobIndex { kFill, kLatency, kCode, kMessage, kDuration, kFailShow, kOutcome };

// Finds the row by pointer difference, so knob must be an element of kKnobs itself, as
// format_knobs and find_knob_by_command hand out. A copied FormatKnob has no valid index.
std::size_t index_of(const FormatKnob& knob) { return static_cast<std::size_t>(&knob - kKnobs.data()); }

// These three return null when the value holds another type, which is how a knob refuses a value
// of the wrong type.
const double* as_number(const KnobValue& value) { return std::get_if<double>(&value); }
const bool* as_flag(const KnobValue& value) { return std::get_if<bool>(&value); }
const std::string* as_text(const KnobValue& value) { return std::get_if<std::string>(&value); }

std::optional<Outcome> parse_outcome(std::string_view text) {
  for (Outcome outcome : {Outcome::Completed, Outcome::Skipped, Outcome::Unknown}) {
    if (name(outcome) == text) return outcome;
  }
  return std::nullopt;
}

// The knobs every network shares; the failure code and outcome differ.
template <class Code>
bool apply_common(FormatSettings<Code>& settings, std::size_t index, const KnobValue& value) {
  // Returns false for a refused value without touching settings. The code and outcome knobs must
  // be handled by apply_knob beforehand, since here they would end in the default case and be
  // refused.
  switch (index) {
    case kFill:
      if (auto n = as_number(value); n && *n >= 0.0 && *n <= 1.0) {
        settings.fill_rate = *n;
        return true;
      }
      return false;
    case kLatency:
      if (auto n = as_number(value); n && *n >= 0.0 && *n <= kMaxSeconds) {
        settings.load_latency = *n;
        return true;
      }
      return false;
    case kMessage:
      if (auto t = as_text(value)) {
        settings.failure_message = *t;
        return true;
      }
      return false;
    case kDuration:
      if (auto n = as_number(value); n && *n >= 0.0 && *n <= kMaxSeconds) {
        settings.show_seconds = *n;
        return true;
      }
      return false;
    case kFailShow:
      if (auto f = as_flag(value)) {
        settings.show_fails = *f;
        return true;
      }
      return false;
    default:
      return false;
  }
}

// Stream formatting drops trailing zeros and keeps six significant digits: 2.0 prints as 2 and
// 1234.5678 as 1234.57. std::to_string would print 2.000000.
std::string format_number(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Applies the knobs found in one format's object. Absent knobs keep their value, and each refused
// one is reported with the text from its table row while the rest still apply.
template <class Settings, class Apply>
void parse_format(const nlohmann::json& object, std::string_view path, JsonCheck& check, Settings& settings,
                  Apply apply) {
  if (!object.is_object()) {
    check.expected(path, "an object of format settings", &object);
    return;
  }
  // The allowed keys come from the table, so a new row is accepted here without further change.
  std::vector<std::string_view> known;
  for (const FormatKnob& knob : kKnobs) known.push_back(knob.file_key);
  check.only_keys(object, path, known);
  // Walks the table and not the object, so problems come out in table order whatever the order in
  // the file.
  for (const FormatKnob& knob : kKnobs) {
    const nlohmann::json* member = check.member(object, knob.file_key);
    if (!member) continue;
    // Stays empty for null, an array or a nested object, which no knob takes, so those are
    // reported below like a refused value.
    std::optional<KnobValue> value;
    if (member->is_boolean()) {
      value = member->get<bool>();
    } else if (member->is_number()) {
      // Integers become double as well, so a failureCode of 3 arrives as 3.0 and apply_knob turns
      // it back into an int.
      value = member->get<double>();
    } else if (member->is_string()) {
      value = member->get<std::string>();
    }
    if (!value || !apply(settings, knob, *value)) {
      check.expected(child_path(path, knob.file_key), knob.expects, member);
    }
  }
}

// Shared by both networks: all lists the formats the network has, and apply chooses the apply_knob
// overload for its settings type. A missing "formats" member is fine and leaves the defaults.
template <class Config, class FormatEnum, std::size_t N, class Apply>
void parse_formats(const nlohmann::json& object, std::string_view path, JsonCheck& check, Config& config,
                   const std::array<FormatEnum, N>& all, Apply apply) {
  const nlohmann::json* formats = check.member(object, "formats");
  if (!formats) return;
  std::string formats_path = child_path(path, "formats");
  if (!formats->is_object()) {
    check.expected(formats_path, "an object keyed by format name", formats);
    return;
  }
  std::vector<std::string_view> known;
  for (FormatEnum format : all) known.push_back(name(format));
  check.only_keys(*formats, formats_path, known);
  for (FormatEnum format : all) {
    // Writes straight into the config's settings for this format, so formats the file does not
    // mention keep their defaults.
    if (const nlohmann::json* entry = check.member(*formats, name(format))) {
      parse_format(*entry, child_path(formats_path, name(format)), check, config.format(format), apply);
    }
  }
}

}  // namespace

// These names are also the keys accepted under "formats" and the texts parse_display_format
// matches, so changing one changes which files are valid.
std::string_view name(DisplayFormat format) {
  switch (format) {
    case DisplayFormat::Banner:
      return "banner";
    case DisplayFormat::Interstitial:
      return "interstitial";
    case DisplayFormat::Rewarded:
      return "rewarded";
    case DisplayFormat::RewardedInterstitial:
      return "rewardedInterstitial";
    case DisplayFormat::AppOpen:
      return "appOpen";
  }
  return "?";
}

std::string_view name(VideoFormat format) {
  switch (format) {
    case VideoFormat::Video:
      return "video";
    case VideoFormat::RewardedVideo:
      return "rewardedVideo";
  }
  return "?";
}

// parse_outcome compares against these same strings, so they are both what describe prints and
// what a knob accepts.
std::string_view name(Outcome outcome) {
  switch (outcome) {
    case Outcome::Completed:
      return "completed";
    case Outcome::Skipped:
      return "skipped";
    case Outcome::Unknown:
      return "unknown";
  }
  return "?";
}

// Compares with name() for each format, so the two directions cannot drift apart. The match is
// exact and case-sensitive.
std::optional<DisplayFormat> parse_display_format(std::string_view text) {
  for (DisplayFormat format : kDisplayFormats) {
    if (name(format) == text) return format;
  }
  return std::nullopt;
}

std::optional<VideoFormat> parse_video_format(std::string_view text) {
  for (VideoFormat format : kVideoFormats) {
    if (name(format) == text) return format;
  }
  return std::nullopt;
}

// Gives every format a failure code and message up front, so a file that sets neither still
// reports a complete error.
DisplayNetworkConfig::DisplayNetworkConfig() {
  for (DisplayFormatSettings& settings : formats) {
    settings.failure_code = 3;  // the network's "no fill"
    settings.failure_message = "No fill.";
  }
}

VideoNetworkConfig::VideoNetworkConfig() {
  for (VideoFormatSettings& settings : formats) {
    settings.failure_code = VideoLoadError::NoFill;
    settings.failure_message = "No fill for this placement.";
  }
}

VideoFormat VideoNetworkConfig::format_of(std::string_view placement_id) const {
  // A placement that is not listed counts as plain video, so leaving out a rewarded one changes
  // its format.
  auto it = placements.find(placement_id);
  return it == placements.end() ? VideoFormat::Video : it->second;
}

const std::array<FormatKnob, 7>& format_knobs() { return kKnobs; }

// Takes the short command or the file key, so "latency" and "loadLatency" find the same knob. The
// pointer leads into the static table, as index_of needs, and is null for an unknown name.
const FormatKnob* find_knob_by_command(std::string_view command) {
  for (const FormatKnob& knob : kKnobs) {
    if (knob.command == command || knob.file_key == command) return &knob;
  }
  return nullptr;
}

// Only converts the text to the type the knob's kind calls for. Range and name checks are left to
// apply_knob, so "7" for fill converts here and is refused there.
std::optional<KnobValue> knob_value_from_text(const FormatKnob& knob, std::string_view text) {
  auto number = [&]() -> std::optional<double> {
    double value = 0.0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be the number: "0.5s" stops at the s and is refused, as is empty text.
    // std::from_chars also reads "inf" and "nan", which the finite test turns away.
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
  };
  switch (knob.kind) {
    case FormatKnob::Kind::Number:
      if (auto n = number()) return KnobValue(*n);
      return std::nullopt;
    case FormatKnob::Kind::Flag:
      if (text == "1" || text == "true" || text == "on" || text == "yes") return KnobValue(true);
      if (text == "0" || text == "false" || text == "off" || text == "no") return KnobValue(false);
      return std::nullopt;
    case FormatKnob::Kind::Code:
      // The kind does not say which network the knob is for, so both forms pass: "3" becomes a
      // number, as the display network needs, and "NO_FILL" stays text, as the video network
      // needs.
      if (auto n = number()) return KnobValue(*n);
      return KnobValue(std::string(text));
    case FormatKnob::Kind::Text:
      return KnobValue(std::string(text));
  }
  return std::nullopt;
}

bool apply_knob(DisplayFormatSettings& settings, const FormatKnob& knob, const KnobValue& value) {
  std::size_t index = index_of(knob);
  if (index == kCode) {
    const double* n = as_number(value);
    // Refuses fractions such as 3.5, and NaN, which never equals itself. The limit of 1e9 keeps
    // the cast below within a 32-bit int, since converting a double that does not fit is
    // undefined.
    if (!n || std::floor(*n) != *n || std::fabs(*n) > 1e9) return false;
    settings.failure_code = static_cast<int>(*n);
    return true;
  }
  if (index == kOutcome) {
    const std::string* t = as_text(value);
    std::optional<Outcome> outcome = t ? parse_outcome(*t) : std::nullopt;
    // The display network has no unknown outcome, so the name is refused here although
    // parse_outcome knows it; the video overload accepts it.
    if (!outcome || *outcome == Outcome::Unknown) return false;
    settings.outcome = *outcome;
    return true;
  }
  return apply_common(settings, index, value);
}

bool apply_knob(VideoFormatSettings& settings, const FormatKnob& knob, const KnobValue& value) {
  std::size_t index = index_of(knob);
  if (index == kCode) {
    // Only a name will do here: a number makes as_text return null and is refused, the reverse of
    // the display overload.
    const std::string* t = as_text(value);
    std::optional<VideoLoadError> code = t ? parse_video_load_error(*t) : std::nullopt;
    if (!code) return false;
    settings.failure_code = *code;
    return true;
  }
  if (index == kOutcome) {
    const std::string* t = as_text(value);
    std::optional<Outcome> outcome = t ? parse_outcome(*t) : std::nullopt;
    if (!outcome) return false;
    settings.outcome = *outcome;
    return true;
  }
  return apply_common(settings, index, value);
}

// Always returns a usable config: the defaults when object is no JSON object, otherwise the
// defaults overlaid with each valid value. Whether anything was wrong shows only in check.
DisplayNetworkConfig parse_display_network(const nlohmann::json& object, std::string_view path, JsonCheck& check) {
  DisplayNetworkConfig config;
  if (!object.is_object()) {
    check.expected(path, "an object describing the display network", &object);
    return config;
  }
  check.only_keys(object, path,
                  {"initLatency", "inspectorSeconds", "inspectorFails", "paidCurrency", "paidValue", "formats"});
  check.read_number(object, path, "initLatency", config.init_latency, 0.0, kMaxSeconds,
                    "a number of seconds from 0 to 3600");
  check.read_number(object, path, "inspectorSeconds", config.inspector_seconds, 0.0, kMaxSeconds,
                    "a number of seconds from 0 to 3600");
  check.read(object, path, "inspectorFails", config.inspector_fails);
  check.read(object, path, "paidCurrency", config.paid_currency);
  if (const nlohmann::json* paid = check.member(object, "paidValue")) {
    // A value written with a decimal point, such as 5.0, is not an integer to the parser and is
    // refused. An unsigned value too large for int64 turns negative in the conversion, so the test
    // for 0 or more catches it too.
    if (paid->is_number_integer() && paid->get<std::int64_t>() >= 0) {
      config.paid_value = paid->get<std::int64_t>();
    } else {
      check.expected(child_path(path, "paidValue"), "a whole number of micros, 0 or more", paid);
    }
  }
  // apply_knob is overloaded, so its bare name cannot be deduced as a template argument; the
  // lambda settles which overload is meant.
  parse_formats(object, path, check, config, kDisplayFormats,
                [](DisplayFormatSettings& s, const FormatKnob& k, const KnobValue& v) { return apply_knob(s, k, v); });
  return config;
}

VideoNetworkConfig parse_video_network(const nlohmann::json& object, std::string_view path, JsonCheck& check) {
  VideoNetworkConfig config;
  if (!object.is_object()) {
    check.expected(path, "an object describing the video network", &object);
    return config;
  }
  check.only_keys(object, path, {"initLatency", "initFails", "placements", "formats"});
  check.read_number(object, path, "initLatency", config.init_latency, 0.0, kMaxSeconds,
                    "a number of seconds from 0 to 3600");
  check.read(object, path, "initFails", config.init_fails);
  if (const nlohmann::json* placements = check.member(object, "placements")) {
    std::string placements_path = child_path(path, "placements");
    if (!placements->is_object()) {
      check.expected(placements_path, "an object mapping placement ids to video or rewardedVideo", placements);
    } else {
      for (auto it = placements->begin(); it != placements->end(); ++it) {
        // The type test comes first because get<std::string> throws on a value that is no string.
        std::optional<VideoFormat> format = it->is_string() ? parse_video_format(it->get<std::string>()) : std::nullopt;
        if (format) {
          config.placements[it.key()] = *format;
        } else {
          // A bad entry is reported and not stored, and the remaining placements are still read.
          check.expected(child_path(placements_path, it.key()), "video or rewardedVideo", &*it);
        }
      }
    }
  }
  parse_formats(object, path, check, config, kVideoFormats,
                [](VideoFormatSettings& s, const FormatKnob& k, const KnobValue& v) { return apply_knob(s, k, v); });
  return config;
}

// Builds one line for people to read, such as: fill 0.5, latency 2 s, code 3 "No fill.", duration
// 5 s, fail-show off, outcome completed. The labels are the knobs' short commands, except that the
// message stands unlabelled in quotes.
std::string describe(const DisplayFormatSettings& s) {
  return "fill " + format_number(s.fill_rate) + ", latency " + format_number(s.load_latency) + " s, code " +
         std::to_string(s.failure_code) + " \"" + s.failure_message + "\", duration " + format_number(s.show_seconds) +
         " s, fail-show " + (s.show_fails ? "on" : "off") + ", outcome " + std::string(name(s.outcome));
}

// Same layout as the display version, but the failure code prints as its name.
std::string describe(const VideoFormatSettings& s) {
  return "fill " + format_number(s.fill_rate) + ", latency " + format_number(s.load_latency) + " s, code " +
         std::string(name(s.failure_code)) + " \"" + s.failure_message + "\", duration " +
         format_number(s.show_seconds) + " s, fail-show " + (s.show_fails ? "on" : "off") + ", outcome " +
         std::string(name(s.outcome));
}

}  // namespace adsdk
