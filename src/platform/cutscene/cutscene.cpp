#include "platform/cutscene/cutscene.h"

#include <cmath>
#include <stdexcept>

namespace cutscene {

namespace {
constexpr int kMaxLoopsPerStep = 1000;  // a tiny looping cutscene and a huge step cannot hang a frame
}  // namespace

void Cutscene::describe(engine::TypeBuilder<Cutscene>& t) {
  t.field("timeline", &Cutscene::timeline)
      .optional_field("camera", &Cutscene::camera)
      .optional_field("caption", &Cutscene::caption)
      .optional_field("audio", &Cutscene::audio)
      .property("state", &Cutscene::state_text)
      .property("running_time", &Cutscene::running_time)
      .method("play", &Cutscene::play)
      .method("pause", &Cutscene::pause)
      .method("skip", &Cutscene::skip)
      .method("advance", &Cutscene::advance);
}

std::string Cutscene::state_text() const {
  switch (state_) {
    case State::playing:
      return "playing";
    case State::paused:
      return "paused";
    case State::stopped:
      break;
  }
  return "stopped";
}

// A player without a timeline is a scene fault: the call that needed it
// ends, and World::guard logs why.
const Timeline& Cutscene::track() const {
  if (!timeline) throw std::logic_error("Cutscene.timeline is not set");
  return *timeline;
}

// ---- operations -------------------------------------------------------------

void Cutscene::play() {
  if (state_ == State::playing) return;
  if (state_ == State::paused) {
    state_ = State::playing;
    return;
  }
  track();
  state_ = State::playing;
  time_ = 0;
  pass(0, 0, true, true);
  apply_pose_and_caption();
}

void Cutscene::pause() {
  if (state_ == State::playing) state_ = State::paused;
}

void Cutscene::skip() {
  if (state_ == State::stopped || !track().skippable) return;
  pass(time_, track().duration, false, false);
  time_ = track().duration;
  apply_pose_and_caption();
  state_ = State::stopped;
}

void Cutscene::advance(float step) {
  if (state_ == State::stopped || !(step > 0)) return;
  move_to(static_cast<double>(time_) + static_cast<double>(step) * track().speed, false);
}

void Cutscene::on_update() {
  if (state_ != State::playing || !timeline) return;
  const float dt = time().delta_time;
  if (dt > 0) move_to(static_cast<double>(time_) + static_cast<double>(dt) * track().speed, true);
}

// ---- moving through the timeline ----------------------------------------------

void Cutscene::move_to(double to, bool play_sounds) {
  const Timeline& t = track();
  const float end = t.duration;
  int rounds = 0;  // times it went past the end and started over
  for (; to >= end; ++rounds) {
    // A step of several rounds sounds the cues of the first one only.
    const bool sounds = play_sounds && rounds == 0;
    pass(time_, end, false, sounds);
    if (!t.loop) {
      time_ = end;
      apply_pose_and_caption();
      state_ = State::stopped;
      return;
    }
    to -= end;
    if (rounds == kMaxLoopsPerStep) to = std::fmod(to, static_cast<double>(end));
    // The start of the next round: its events at time 0 happen again.
    time_ = 0;
    pass(0, 0, true, sounds);
  }
  const float target = static_cast<float>(to);
  pass(time_, target, false, play_sounds && rounds <= 1);
  time_ = target;
  apply_pose_and_caption();
}

// Object events and sound cues in (from, to], or [from, to] with include_from.
void Cutscene::pass(float from, float to, bool include_from, bool play_sounds) {
  const Timeline& t = track();
  auto inside = [&](float at) { return (include_from ? at >= from : at > from) && at <= to; };
  for (size_t i = 0; i < t.objects.size(); ++i)
    if (inside(t.objects[i].time)) apply(i);
  if (!play_sounds || !audio) return;
  for (const SoundCue& cue : t.sounds)
    if (inside(cue.time)) {
      auto clip = world().asset<engine::AudioClip>(cue.clip);
      if (clip) audio->play_one_shot(clip, cue.volume);
    }
}

void Cutscene::apply(size_t index) {
  const Timeline& t = track();
  if (looked_up_for_ != timeline) {  // a first use, or another timeline set since
    looked_up_for_ = timeline;
    targets_.assign(t.objects.size(), {});
    looked_up_.assign(t.objects.size(), false);
  }
  const ObjectEvent& e = t.objects[index];
  if (!looked_up_[index]) {
    looked_up_[index] = true;
    if (engine::GameObject* o = world().find_object(e.object))
      targets_[index].reset(o);
    else
      log().error("Cutscene on " + game_object().path() + ": " + t.source + ": objects[" + std::to_string(e.place) +
                  "].object: no object named \"" + e.object + "\"");
  }
  if (targets_[index]) targets_[index]->set_active(e.shown);
}

void Cutscene::apply_pose_and_caption() {
  const Timeline& t = track();
  if (auto pose = t.camera_at(time_)) {
    if (camera) {
      camera->set_position(pose->position);
      camera->set_rotation(pose->rotation);
    } else if (!warned_no_camera_) {
      warned_no_camera_ = true;
      log().error("Cutscene on " + game_object().path() + ": " + t.source + " moves a camera, but none is set");
    }
  }
  if (caption) {
    const Caption* c = t.caption_at(time_);
    caption->text = c ? c->text : std::string();
  }
}

}  // namespace cutscene
