#pragma once
// Cutscene timelines: authored data read from JSON files under
// data/cutscenes/ (the format is in docs/cutscenes.md). A timeline is an
// asset that cutscene players share; it never changes once loaded, and a
// file with an error is refused whole, with the file and the place in it
// named the way scene files are:
//   intro.json: camera.keys[2].time: expected a time after the key before (4)
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/asset.h"
#include "platform/engine/math.h"

namespace cutscene {

// How the camera goes from one key to the next.
enum class Interpolation { step, linear, smooth };

struct CameraKey {
  float time = 0;  // seconds of cutscene time
  engine::Vector3 position{};
  engine::Vector3 rotation{};  // euler degrees
  Interpolation to_next = Interpolation::linear;
};

struct CameraPose {
  engine::Vector3 position{};
  engine::Quaternion rotation{};
};

// A scene object shown or hidden at a time; `object` is its path from a
// root object, or a name unique in the world.
struct ObjectEvent {
  float time = 0;
  std::string object;
  bool shown = true;
  size_t place = 0;  // its index in the file's "objects", for messages
};

// A caption shown from `time` until just before `until`.
struct Caption {
  float time = 0;
  float until = 0;
  std::string text;
};

struct SoundCue {
  float time = 0;
  std::string clip;  // an audio clip's asset name
  float volume = 1;  // 0 to 1, the one-shot's volume scale
};

class Timeline : public engine::Asset {
 public:
  using Asset::Asset;

  std::string source;  // the file it came from, for messages
  float duration = 0;  // seconds of cutscene time, above 0
  float speed = 1;     // cutscene seconds per second of game time, above 0
  bool skippable = true;
  bool loop = false;
  std::vector<CameraKey> camera;     // times rising strictly
  std::vector<ObjectEvent> objects;  // by time; same times keep the file's order
  std::vector<Caption> captions;     // by start time
  std::vector<SoundCue> sounds;      // by time

  // The camera at cutscene time t: held at the first key before it and at
  // the last key after it; nothing when the timeline moves no camera.
  std::optional<CameraPose> camera_at(float t) const;
  // The caption showing at time t (the latest one started), or nothing.
  const Caption* caption_at(float t) const;
};

// Reads a timeline from parsed JSON; `source` names it in messages. On a
// fault returns nothing and sets `error` to "source: place: what".
std::optional<Timeline> parse_timeline(const nlohmann::json& root, std::string_view source, std::string& error);
std::optional<Timeline> parse_timeline_text(std::string_view text, std::string_view source, std::string& error);
// Reads a file: it must be a regular file of at most kMaxTimelineBytes.
std::optional<Timeline> load_timeline_file(const std::filesystem::path& file, std::string& error);

inline constexpr std::uintmax_t kMaxTimelineBytes = 1u << 20;  // far above any authored cutscene

}  // namespace cutscene
