/*
 * Builds the two networks around one screen slot, advances them together, and turns console words
 * into setting changes. A setting command copies the network's whole config, edits the copy and
 * hands it back only when the edit succeeded, so a rejected command changes nothing. Settings that
 * belong to a single ad format go through one shared template, while network-wide ones are handled
 * in command() itself.
 */
#include "platform/adsdk/ad_networks.h"

#include <sstream>

namespace adsdk {

namespace {

// Spreads one world seed into independent seeds for the two networks.
std::uint64_t split_seed(std::uint64_t seed, std::uint64_t stream) {
  // The + 1 keeps stream 0 from starting at the bare seed: with seed 1, the display network mixes
  // 1 plus one step and the video network 1 plus two steps. Unsigned arithmetic wraps, so large
  // seeds are fine.
  std::uint64_t z = seed + 0x9E3779B97F4A7C15ull * (stream + 1);
  // Each xor-shift and each multiplication by an odd number can be undone, so two different inputs
  // cannot end in the same output and the two streams get different seeds.
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Puts one space between words: {"a", "b", "c"} from 1 gives "b c". A start at or past the end
// gives an empty text.
std::string join(const std::vector<std::string>& words, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < words.size(); ++i) text += (i > from ? " " : "") + words[i];
  return text;
}

CommandResult fail(std::string text) { return {false, "adnet: " + std::move(text)}; }

std::optional<bool> parse_flag(const std::string& text) {
  // Borrows the knob parser, so a network-wide flag accepts the same spellings as a flag of a
  // single format.
  static const FormatKnob kFlag{"", "", FormatKnob::Kind::Flag, ""};
  auto value = knob_value_from_text(kFlag, text);
  if (!value) return std::nullopt;
  return std::get<bool>(*value);
}

std::optional<double> parse_seconds(const std::string& text) {
  static const FormatKnob kNumber{"", "", FormatKnob::Kind::Number, ""};
  auto value = knob_value_from_text(kNumber, text);
  // Both ends are allowed: 0 and 3600 pass, while -1 and 3601 give nothing, just like text that is
  // no number.
  if (!value || std::get<double>(*value) < 0.0 || std::get<double>(*value) > 3600.0) return std::nullopt;
  return std::get<double>(*value);
}

// "adnet <network> <knob> <format|all> <value...>" on one network's config.
template <class Config, class Format, std::size_t N, class Parse>
CommandResult set_format_knob(Config& config, const std::array<Format, N>& all, Parse parse_format,
                              const std::vector<std::string>& args) {
  // Not checked for null: command() calls this only after the same lookup of the same word
  // succeeded.
  const FormatKnob* knob = find_knob_by_command(args[1]);
  if (args.size() < 4) return fail("usage: adnet " + args[0] + " " + args[1] + " <format|all> <value>");
  std::vector<Format> targets;
  if (args[2] == "all") {
    targets.assign(all.begin(), all.end());
  } else if (auto format = parse_format(args[2])) {
    targets.push_back(*format);
  } else {
    std::string names;
    for (Format f : all) names += " " + std::string(name(f));
    return fail("unknown " + args[0] + " format \"" + args[2] + "\" (formats:" + names + ", all)");
  }
  // A text setting takes the rest of the line, joined with spaces; other kinds read one word and
  // ignore what follows it.
  std::string text = knob->kind == FormatKnob::Kind::Text ? join(args, 3) : args[3];
  std::optional<KnobValue> value = knob_value_from_text(*knob, text);
  // With "all", a format may refuse the value after earlier ones took it. Working on a copy means
  // such a failure leaves none of them changed.
  Config changed = config;
  for (Format format : targets) {
    if (!value || !apply_knob(changed.format(format), *knob, *value)) {
      return fail(std::string(knob->command) + " expects " + std::string(knob->expects) + ", got \"" + text + "\"");
    }
  }
  config = changed;
  return {true, "adnet: " + args[0] + " " + std::string(knob->command) + " " + args[2] + " = " + text};
}

}  // namespace

AdNetworks::AdNetworks(DisplayNetworkConfig display, VideoNetworkConfig video, AdNetworksOptions options)
    : options_(std::move(options)), screen_(std::make_shared<AdScreen>()) {
  // Filled in before the clock is copied into both networks' options, so the networks and the
  // screen's countdown run on the same clock.
  if (!options_.clock) {
    options_.clock = seconds_since_now();
  }
  // Stream 0 seeds the display network and stream 1 the video network. Delivery mode and log go to
  // the display network only.
  DisplayAdsOptions display_options{options_.delivery, options_.clock, split_seed(options_.seed, 0),
                                    options_.auto_close, options_.log};
  display_ = std::make_unique<DisplayAds>(std::move(display), std::move(display_options), screen_);
  VideoAdsOptions video_options{options_.clock, split_seed(options_.seed, 1), options_.auto_close};
  video_ = std::make_unique<VideoAds>(std::move(video), std::move(video_options), screen_);
}

void AdNetworks::pump() {
  display_->pump();
  video_->pump();
  // Set after both networks ran and before pause events go out, so a claim or release made by this
  // frame's callbacks is reported in this same frame.
  screen_->set_time(options_.clock());
  screen_->deliver_pause_events();
}

std::string AdNetworks::help_text() {
  std::string knobs;
  for (const FormatKnob& knob : format_knobs()) {
    knobs += "  " + std::string(knob.command) + ": " + std::string(knob.expects) + "\n";
  }
  return "adnet status\n"
         "adnet display <setting> <format|all> <value>   formats: banner interstitial rewarded "
         "rewardedInterstitial appOpen\n"
         "adnet video <setting> <format|all> <value>     formats: video rewardedVideo\n"
         "settings:\n" +
         knobs +
         "adnet display init-latency|inspector-seconds <seconds>, adnet display inspector-fails <on|off>\n"
         "adnet video init-latency <seconds>, adnet video init-fails <on|off>\n"
         "adnet close   close the full-screen ad on screen\n"
         "adnet click   tap the full-screen ad, or the banners when none is up";
}

std::string AdNetworks::status() const {
  std::ostringstream out;
  // A copy, so the display settings printed below belong to one moment; the counts are read by
  // separate calls and may be slightly newer.
  DisplayNetworkConfig display = display_->config();
  std::vector<BannerState> banners = display_->banners();
  out << "display: initialized " << (display_->initialized() ? "yes" : "no") << ", pending events "
      << display_->pending_events() << ", banners shown " << banners.size() << ", init latency " << display.init_latency
      << " s, inspector " << (display.inspector_fails ? "fails" : "opens") << "\n";
  for (DisplayFormat format : kDisplayFormats) {
    out << "  " << name(format) << ": " << describe(display.format(format)) << "\n";
  }
  const VideoNetworkConfig& video = video_->config();
  out << "video: initialized " << (video_->initialized() ? "yes" : "no") << ", test mode "
      << (video_->test_mode() ? "on" : "off") << ", pending events " << video_->pending_events() << ", init latency "
      << video.init_latency << " s, init " << (video.init_fails ? "fails" : "succeeds") << "\n";
  for (VideoFormat format : kVideoFormats) {
    out << "  " << name(format) << ": " << describe(video.format(format)) << "\n";
  }
  for (const auto& [placement, format] : video.placements) {
    out << "  placement " << placement << ": " << name(format) << (video_->is_ready(placement) ? ", ready" : "")
        << "\n";
  }
  if (auto shown = screen_->showing()) {
    out << "screen: " << shown->card.format << " (" << (shown->card.network == AdNetwork::Display ? "display" : "video")
        << ", " << shown->card.ad_unit << "), " << shown->seconds_left << " s left";
  } else {
    out << "screen: no full-screen ad";
  }
  return out.str();
}

CommandResult AdNetworks::command(const std::vector<std::string>& args) {
  // Also covers an empty command, which makes reading args[0] below valid.
  if (args.empty() || args[0] == "help") return {true, help_text()};
  const std::string& verb = args[0];
  if (verb == "status") return {true, status()};
  if (verb == "close") {
    return screen_->close() ? CommandResult{true, "adnet: closing the ad on screen"}
                            : fail("no full-screen ad is on screen");
  }
  if (verb == "click") {
    // A full-screen ad takes the tap even when it has no click action, so the banners are tried
    // only when the slot is empty.
    if (screen_->click()) return {true, "adnet: tapped the ad on screen"};
    return display_->click_banners() ? CommandResult{true, "adnet: tapped the banner"} : fail("no ad is on screen");
  }
  if (verb != "display" && verb != "video") return fail("unknown command \"" + verb + "\"\n" + help_text());
  // From here on the setting and its first value, args[1] and args[2], are known to exist.
  if (args.size() < 3) return fail("usage: adnet " + verb + " <setting> ...\n" + help_text());
  const std::string& setting = args[1];

  if (verb == "display") {
    DisplayNetworkConfig config = display_->config();
    CommandResult result;
    if (setting == "init-latency" || setting == "inspector-seconds") {
      auto seconds = parse_seconds(args[2]);
      if (!seconds) return fail(setting + " expects a number of seconds from 0 to 3600");
      (setting == "init-latency" ? config.init_latency : config.inspector_seconds) = *seconds;
      result = {true, "adnet: display " + setting + " = " + args[2]};
    } else if (setting == "inspector-fails") {
      auto flag = parse_flag(args[2]);
      if (!flag) return fail("inspector-fails expects on or off");
      config.inspector_fails = *flag;
      result = {true, "adnet: display inspector-fails = " + args[2]};
    } else if (find_knob_by_command(setting)) {
      result = set_format_knob(config, kDisplayFormats, parse_display_format, args);
    } else {
      return fail("unknown display setting \"" + setting + "\"\n" + help_text());
    }
    // Needed because set_format_knob() reports a bad format or value through its result instead of
    // returning from here.
    if (result.ok) display_->set_config(config);
    return result;
  }

  // Copied for the same reason as the display config: the edit must not reach the network before
  // it is known to be valid.
  VideoNetworkConfig config = video_->config();
  CommandResult result;
  if (setting == "init-latency") {
    auto seconds = parse_seconds(args[2]);
    if (!seconds) return fail("init-latency expects a number of seconds from 0 to 3600");
    config.init_latency = *seconds;
    result = {true, "adnet: video init-latency = " + args[2]};
  } else if (setting == "init-fails") {
    auto flag = parse_flag(args[2]);
    if (!flag) return fail("init-fails expects on or off");
    config.init_fails = *flag;
    result = {true, "adnet: video init-fails = " + args[2]};
  } else if (find_knob_by_command(setting)) {
    result = set_format_knob(config, kVideoFormats, parse_video_format, args);
  } else {
    return fail("unknown video setting \"" + setting + "\"\n" + help_text());
  }
  if (result.ok) video_->set_config(config);
  return result;
}

}  // namespace adsdk
