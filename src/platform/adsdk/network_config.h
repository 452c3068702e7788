#pragma once
// How the simulated networks behave: per format the fill rate, load latency,
// load failure, how long a shown ad stays up, whether a show fails and how the
// viewer leaves it. The defaults serve every ad.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/adsdk/json_check.h"
#include "platform/adsdk/video_types.h"

namespace adsdk {

enum class DisplayFormat { Banner, Interstitial, Rewarded, RewardedInterstitial, AppOpen };
enum class VideoFormat { Video, RewardedVideo };

// How a viewer leaves a shown ad: watched to the end, closed early, or (video
// only) in a state the network cannot tell.
enum class Outcome { Completed, Skipped, Unknown };

inline constexpr std::array<DisplayFormat, 5> kDisplayFormats = {
    DisplayFormat::Banner, DisplayFormat::Interstitial, DisplayFormat::Rewarded, DisplayFormat::RewardedInterstitial,
    DisplayFormat::AppOpen};
inline constexpr std::array<VideoFormat, 2> kVideoFormats = {VideoFormat::Video, VideoFormat::RewardedVideo};

std::string_view name(DisplayFormat format);
std::string_view name(VideoFormat format);
std::string_view name(Outcome outcome);
std::optional<DisplayFormat> parse_display_format(std::string_view text);
std::optional<VideoFormat> parse_video_format(std::string_view text);

template <class Code>
struct FormatSettings {
  double fill_rate = 1.0;     // chance that a load is served
  double load_latency = 0.5;  // unscaled seconds from a load request to its result
  Code failure_code{};        // reported when a load is not served
  std::string failure_message;
  double show_seconds = 5.0;  // how long a shown full-screen ad stays up
  bool show_fails = false;    // every show request fails
  Outcome outcome = Outcome::Completed;
};

using DisplayFormatSettings = FormatSettings<int>;
using VideoFormatSettings = FormatSettings<VideoLoadError>;

struct DisplayNetworkConfig {
  DisplayNetworkConfig();

  double init_latency = 0.2;
  double inspector_seconds = 1.0;  // how long the ad inspector stays open
  bool inspector_fails = false;
  std::string paid_currency = "USD";
  std::int64_t paid_value = 1250;  // micros per impression
  std::array<DisplayFormatSettings, kDisplayFormats.size()> formats;

  DisplayFormatSettings& format(DisplayFormat f) { return formats[static_cast<std::size_t>(f)]; }
  const DisplayFormatSettings& format(DisplayFormat f) const { return formats[static_cast<std::size_t>(f)]; }
};

struct VideoNetworkConfig {
  VideoNetworkConfig();

  double init_latency = 0.2;
  bool init_fails = false;
  // Which format each placement id is; placements not listed play as Video.
  std::map<std::string, VideoFormat, std::less<>> placements;
  std::array<VideoFormatSettings, kVideoFormats.size()> formats;

  VideoFormatSettings& format(VideoFormat f) { return formats[static_cast<std::size_t>(f)]; }
  const VideoFormatSettings& format(VideoFormat f) const { return formats[static_cast<std::size_t>(f)]; }
  VideoFormat format_of(std::string_view placement_id) const;
};

// One per-format setting, named the same way in the file and on the console.
struct FormatKnob {
  enum class Kind { Number, Flag, Text, Code };
  std::string_view file_key;  // e.g. "fillRate"
  std::string_view command;   // e.g. "fill"
  Kind kind;
  std::string_view expects;  // what a value must be
};
const std::array<FormatKnob, 7>& format_knobs();
const FormatKnob* find_knob_by_command(std::string_view command);

using KnobValue = std::variant<bool, double, std::string>;

// Console text to the value type the knob takes ("0.5", "on", "NO_FILL"...);
// empty when the text cannot be that type.
std::optional<KnobValue> knob_value_from_text(const FormatKnob& knob, std::string_view text);

// Applies one knob; returns false (and leaves the settings alone) when the
// value is not what the knob expects.
bool apply_knob(DisplayFormatSettings& settings, const FormatKnob& knob, const KnobValue& value);
bool apply_knob(VideoFormatSettings& settings, const FormatKnob& knob, const KnobValue& value);

// Reads the "display" and "video" network objects; problems go to `check`.
DisplayNetworkConfig parse_display_network(const nlohmann::json& object, std::string_view path, JsonCheck& check);
VideoNetworkConfig parse_video_network(const nlohmann::json& object, std::string_view path, JsonCheck& check);

// One line per format, for the console's status command.
std::string describe(const DisplayFormatSettings& settings);
std::string describe(const VideoFormatSettings& settings);

}  // namespace adsdk
