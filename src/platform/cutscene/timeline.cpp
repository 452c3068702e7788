/*
 * Turns a JSON timeline into a checked Timeline and answers which camera pose and caption belong
 * to a given time. Data flows from load_timeline_file through parse_timeline_text to
 * parse_timeline, which runs one Parser over the tree; a fault at any stage comes back as nothing
 * plus one message. The two lookups do no checking of their own: camera_at relies on key times
 * that rise strictly and caption_at on captions sorted by start, which the Parser ensures.
 */
#include "platform/cutscene/timeline.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "platform/engine/field_codec.h"
#include "platform/files/json_text.h"
#include "platform/files/outside_file.h"
#include "platform/json_limits.h"

namespace cutscene {

namespace {

using nlohmann::json;

// The accepted spellings, matched exactly. A new Interpolation needs an entry here, a branch in
// eased and a place in the error text of Parser::interpolation, which spells out the choices.
constexpr std::pair<std::string_view, Interpolation> kInterpolations[] = {
    {"step", Interpolation::step}, {"linear", Interpolation::linear}, {"smooth", Interpolation::smooth}};

std::string number_text(float v) { return engine::codec::format_float(v); }

// Reads one timeline; the first fault stops it and is kept in error_.
class Parser {
 public:
  explicit Parser(std::string_view source) : source_(source) {}

  // Fills `t` as it goes, so after a false result it may be half filled; parse_timeline then drops
  // it. Optional keys that are absent leave the defaults of Timeline in place.
  bool parse(const json& root, Timeline& t) {
    if (!root.is_object()) return fail("", "expected an object with \"duration\", found " + kind(root));
    if (!known_keys(root, "",
                    {"comment", "duration", "speed", "skippable", "loop", "camera", "objects", "captions", "sounds"}))
      return false;
    auto duration = root.find("duration");
    if (duration == root.end()) return fail("", "no \"duration\"");
    if (!positive(*duration, "duration", t.duration)) return false;
    if (auto s = root.find("speed"); s != root.end() && !positive(*s, "speed", t.speed)) return false;
    if (!flag(root, "skippable", t.skippable) || !flag(root, "loop", t.loop)) return false;
    // Has to be set before the camera and the lists are read, because time() checks every time in
    // them against it.
    duration_ = t.duration;
    if (auto c = root.find("camera"); c != root.end() && !camera(*c, t.camera)) return false;
    if (!list(root, "objects", [&](const json& j, const std::string& at) { return object_event(j, at, t.objects); }) ||
        !list(root, "captions", [&](const json& j, const std::string& at) { return caption(j, at, t.captions); }) ||
        !list(root, "sounds", [&](const json& j, const std::string& at) { return sound(j, at, t.sounds); }))
      return false;
    // The lists may be written in any order in the file, but caption_at stops at the first caption
    // that starts too late, so it needs them sorted. A stable sort keeps entries of equal time in
    // file order.
    auto by_time = [](const auto& a, const auto& b) { return a.time < b.time; };
    std::stable_sort(t.objects.begin(), t.objects.end(), by_time);
    std::stable_sort(t.captions.begin(), t.captions.end(), by_time);
    std::stable_sort(t.sounds.begin(), t.sounds.end(), by_time);
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  static std::string kind(const json& j) { return engine::codec::json_kind(j); }

  // Returns false in every case so that a check can report and leave in one statement. An empty
  // `where` means the root and drops the place: "intro.json: no "duration"".
  bool fail(const std::string& where, const std::string& what) {
    error_ = source_ + ": " + (where.empty() ? std::string() : where + ": ") + what;
    return false;
  }

  // Refusing unknown keys keeps a misspelt optional key from quietly falling back to its default:
  // "volum" in the second sound gives "sounds[1].volum: unknown key". "comment" is in every list
  // of keys, and its value is never read.
  bool known_keys(const json& j, const std::string& where, std::initializer_list<std::string_view> keys) {
    for (const auto& [key, value] : j.items())
      if (std::find(keys.begin(), keys.end(), key) == keys.end())
        return fail(where.empty() ? key : where + "." + key, "unknown key");
    return true;
  }

  bool object(const json& j, const std::string& where) {
    if (j.is_object()) return true;
    fail(where, "expected an object, found " + kind(j));
    return false;
  }

  bool positive(const json& j, const std::string& where, float& out) {
    // The order matters: get<double>() throws on a value that is not a number, so the type test
    // comes first. The range is tested as a double, before the value is narrowed to float.
    if (!j.is_number() || !engine::codec::fits_float(j.get<double>()) || j.get<double>() <= 0)
      return fail(where, "expected a number above 0, found " + (j.is_number() ? j.dump() : kind(j)));

    out = j.get<float>();
    return true;
  }

  // A missing key counts as success and leaves `out` as it was; only a value of the wrong type is
  // a fault.
  bool flag(const json& parent, const char* key, bool& out) {
    auto f = parent.find(key);
    if (f == parent.end()) return true;
    if (!f->is_boolean()) return fail(key, "expected true or false, found " + kind(*f));

    out = f->get<bool>();
    return true;
  }

  // A time inside the cutscene, 0 to the duration.
  bool time(const json& parent, const std::string& where, const char* key, float& out) {
    auto t = parent.find(key);
    if (t == parent.end()) return fail(where, std::string("no \"") + key + "\"");

    // Both ends are allowed: with a duration of 10, the times 0 and 10 pass and 10.5 is refused.
    if (!t->is_number() || !std::isfinite(t->get<double>()) || t->get<double>() < 0 || t->get<double>() > duration_)
      return fail(where + "." + key, "expected a time from 0 to the duration (" + number_text(duration_) + "), found " +
                                         (t->is_number() ? t->dump() : kind(*t)));

    out = t->get<float>();
    return true;
  }

  bool text(const json& parent, const std::string& where, const char* key, std::string& out, bool allow_empty) {
    auto s = parent.find(key);
    if (s == parent.end()) return fail(where, std::string("no \"") + key + "\"");

    if (!s->is_string() || (!allow_empty && s->get<std::string>().empty()))
      return fail(where + "." + key, std::string(allow_empty ? "expected a string" : "expected a non-empty string") +
                                         ", found " + kind(*s));

    out = s->get<std::string>();
    return true;
  }

  bool vector(const json& parent, const std::string& where, const char* key, engine::Vector3& out) {
    auto v = parent.find(key);
    if (v == parent.end()) return fail(where, std::string("no \"") + key + "\"");

    // The codec returns the text of an error, or nothing when it has filled `out`.
    if (auto err = engine::FieldCodec<engine::Vector3>::from_json(*v, out, nullptr))
      return fail(where + "." + key, *err);

    return true;
  }

  bool interpolation(const json& j, const std::string& where, Interpolation& out) {
    if (j.is_string())
      for (const auto& [name, value] : kInterpolations)
        if (j.get<std::string>() == name) {
          out = value;
          return true;
        }
    // Reached by a value that is not a string and by a string that matched no name; the latter is
    // quoted in the message.
    fail(where,
         "expected step, linear or smooth, found " + (j.is_string() ? "\"" + j.get<std::string>() + "\"" : kind(j)));
    return false;
  }

  // Calls `each` with every element and its place, such as "objects[0]", and stops at the first
  // one that fails. A missing list is the same as an empty one.
  template <class F>
  bool list(const json& parent, const char* key, F&& each) {
    auto l = parent.find(key);
    if (l == parent.end()) return true;
    if (!l->is_array()) return fail(key, "expected a list, found " + kind(*l));

    for (size_t i = 0; i < l->size(); ++i)
      if (!each((*l)[i], std::string(key) + "[" + std::to_string(i) + "]")) return false;
    return true;
  }

  // Unlike the other lists, the keys are not sorted: they must already be in order in the file. A
  // camera that is present needs at least one key.
  bool camera(const json& j, std::vector<CameraKey>& keys) {
    if (!object(j, "camera") || !known_keys(j, "camera", {"comment", "interpolation", "keys"})) return false;
    Interpolation track = Interpolation::linear;
    if (auto i = j.find("interpolation"); i != j.end() && !interpolation(*i, "camera.interpolation", track))
      return false;
    auto k = j.find("keys");
    if (k == j.end()) return fail("camera", "no \"keys\"");
    if (!k->is_array() || k->empty())
      return fail("camera.keys", "expected a list of at least one key, found " + kind(*k));
    for (size_t i = 0; i < k->size(); ++i) {
      const json& e = (*k)[i];
      const std::string at = "camera.keys[" + std::to_string(i) + "]";
      CameraKey key;
      // The track's interpolation is the default for each key, and a key's own "interpolation"
      // replaces it below. On the last key it has no effect, since camera_at holds the pose from
      // there on.
      key.to_next = track;
      if (!object(e, at) || !known_keys(e, at, {"comment", "time", "position", "rotation", "interpolation"}) ||
          !time(e, at, "time", key.time) || !vector(e, at, "position", key.position) ||
          !vector(e, at, "rotation", key.rotation))
        return false;
      if (auto ip = e.find("interpolation"); ip != e.end() && !interpolation(*ip, at + ".interpolation", key.to_next))
        return false;
      // Equal times are refused too, because camera_at divides by the difference between
      // neighbouring keys.
      if (!keys.empty() && key.time <= keys.back().time)
        return fail(at + ".time", "expected a time after the key before (" + number_text(keys.back().time) + ")");
      keys.push_back(key);
    }
    return true;
  }

  bool object_event(const json& j, const std::string& at, std::vector<ObjectEvent>& out) {
    ObjectEvent e;
    if (!object(j, at) || !known_keys(j, at, {"comment", "time", "object", "shown"}) || !time(j, at, "time", e.time) ||
        !text(j, at, "object", e.object, false))
      return false;
    auto s = j.find("shown");
    if (s == j.end()) return fail(at, "no \"shown\"");
    if (!s->is_boolean()) return fail(at + ".shown", "expected true or false, found " + kind(*s));
    e.shown = s->get<bool>();
    // Taken before parse sorts the list, so it stays the index in the file: events at times 5 and
    // 2 get places 0 and 1, though the second ends up first.
    e.place = out.size();
    out.push_back(std::move(e));
    return true;
  }

  bool caption(const json& j, const std::string& at, std::vector<Caption>& out) {
    Caption c;
    // Captions alone allow empty text; object and clip names must not be empty.
    if (!object(j, at) || !known_keys(j, at, {"comment", "time", "until", "text"}) || !time(j, at, "time", c.time) ||
        !time(j, at, "until", c.until) || !text(j, at, "text", c.text, true))
      return false;
    // Keeps every caption's span longer than zero, as it is shown only while time <= t < until.
    if (c.until <= c.time) return fail(at + ".until", "expected a time after its start (" + number_text(c.time) + ")");
    out.push_back(std::move(c));
    return true;
  }

  bool sound(const json& j, const std::string& at, std::vector<SoundCue>& out) {
    SoundCue s;
    if (!object(j, at) || !known_keys(j, at, {"comment", "time", "clip", "volume"}) || !time(j, at, "time", s.time) ||
        !text(j, at, "clip", s.clip, false))
      return false;
    if (auto v = j.find("volume"); v != j.end()) {
      if (!v->is_number() || !std::isfinite(v->get<double>()) || v->get<double>() < 0 || v->get<double>() > 1)
        return fail(at + ".volume", "expected a volume from 0 to 1, found " + (v->is_number() ? v->dump() : kind(*v)));
      s.volume = v->get<float>();
    }
    out.push_back(std::move(s));
    return true;
  }

  std::string source_;
  std::string error_;
  float duration_ = 0;
};

// Maps the fraction of a segment already passed, 0 to 1, to the blend weight of the next key. At
// 0.25, linear gives 0.25, smooth gives 0.0625 x 2.5 = 0.15625, and step gives 0, which holds the
// earlier key until the next one is reached.
float eased(float u, Interpolation how) {
  switch (how) {
    case Interpolation::step:
      return 0;
    case Interpolation::smooth:
      return u * u * (3 - 2 * u);
    case Interpolation::linear:
      break;
  }
  return u;
}

}  // namespace

std::optional<CameraPose> Timeline::camera_at(float t) const {
  if (camera.empty()) return std::nullopt;
  auto pose = [](const CameraKey& k) { return CameraPose{k.position, engine::Quaternion::euler(k.rotation)}; };
  // These two returns also cover a single key. Past them t lies strictly between the first and
  // last times, so `next` below is neither begin nor end and both neighbours exist.
  if (t <= camera.front().time) return pose(camera.front());
  if (t >= camera.back().time) return pose(camera.back());
  // The first key after t; the one before it starts the segment.
  auto next = std::upper_bound(camera.begin(), camera.end(), t, [](float v, const CameraKey& k) { return v < k.time; });
  const CameraKey& a = *std::prev(next);
  const CameraKey& b = *next;
  // With keys at 2 and 6, t = 3 gives (3 - 2) / (6 - 2) = 0.25 before easing. The segment uses the
  // interpolation of the key it starts from.
  const float u = eased((t - a.time) / (b.time - a.time), a.to_next);
  return CameraPose{
      engine::lerp(a.position, b.position, u),
      engine::Quaternion::slerp(engine::Quaternion::euler(a.rotation), engine::Quaternion::euler(b.rotation), u)};
}

// Later matches replace earlier ones, so overlapping captions nest: with one from 1 to 10 and one
// from 3 to 5, time 4 shows the second and time 5 the first again. The pointer refers into
// `captions` and lasts only as long as that vector is unchanged.
const Caption* Timeline::caption_at(float t) const {
  const Caption* showing = nullptr;
  for (const Caption& c : captions) {
    if (c.time > t) break;
    if (t < c.until) showing = &c;
  }
  return showing;
}

std::optional<Timeline> parse_timeline(const json& root, std::string_view source, std::string& error) {
  // Tested before the Parser runs, so a tree that is too deep is reported as such and not by
  // whichever key is wrong in it.
  if (platform::json_deeper_than(root)) {
    error = std::string(source) + ": nested more than " + std::to_string(platform::kMaxJsonDepth) + " levels deep";
    return std::nullopt;
  }
  Parser parser(source);
  Timeline timeline;
  timeline.source = source;
  if (!parser.parse(root, timeline)) {
    error = parser.error();
    return std::nullopt;
  }
  return timeline;
}

std::optional<Timeline> parse_timeline_text(std::string_view text, std::string_view source, std::string& error) {
  json root;
  // Only the JSON parsing can throw here by design; faults in the timeline itself come back from
  // parse_timeline as values.
  try {
    root = platform::parse_json(text);
  } catch (const json::exception& e) {
    error = std::string(source) + ": " + engine::codec::json_error_text(e);
    return std::nullopt;
  }
  return parse_timeline(root, source, error);
}

std::optional<Timeline> load_timeline_file(const std::filesystem::path& file, std::string& error) {
  const std::string name = file.string();
  std::string problem;
  const auto text = platform::read_outside_file(file, problem, kMaxTimelineBytes);
  if (!text) {
    // Read errors get the file name here. Later errors get it as `source`, so every message begins
    // with the same path.
    error = name + ": " + problem;
    return std::nullopt;
  }
  return parse_timeline_text(*text, name, error);
}

}  // namespace cutscene
