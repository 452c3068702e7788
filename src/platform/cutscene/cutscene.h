#pragma once
// The cutscene player: a component that plays one timeline (timeline.h) in
// scaled game time. It moves its camera along the timeline's keys, shows and
// hides the timeline's objects, sets its caption and plays its sound cues.
//
// The four operations game code uses:
//   play     from the beginning when stopped, on from where it is when paused;
//            from then on it advances every frame by frame time x speed
//   pause    holds a playing cutscene where it is
//   skip     a skippable cutscene jumps to its end and stops; others ignore it
//   advance  moves the running time on by step x speed and updates the scene
//            at that time; reaching the end stops it, unless it loops
// Jumps (skip, advance) apply the camera, objects and captions of the time
// they land on but play none of the sound cues they pass over; only frame by
// frame play sounds its cues. A hidden player does not advance.
#include <string>
#include <vector>

#include "platform/cutscene/timeline.h"
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace cutscene {

class Cutscene : public engine::Component {
 public:
  enum class State { stopped, playing, paused };

  engine::AssetRef<Timeline> timeline;
  engine::Ref<engine::Transform> camera;   // moved by the camera keys; none: they are not applied (logged once)
  engine::Ref<engine::Text> caption;       // shows the captions; none: they are not shown
  engine::Ref<engine::AudioSource> audio;  // plays the sound cues; none: they are not heard

  static void describe(engine::TypeBuilder<Cutscene>& t);

  void play();
  void pause();
  void skip();
  void advance(float step);  // seconds of game time; negative steps do nothing

  State state() const { return state_; }
  float running_time() const { return time_; }  // seconds of cutscene time, 0 to the duration
  std::string state_text() const;

  void on_update() override;

 private:
  // Moves on to cutscene time `to`, applying what lies between; past the end
  // it stops there, or starts over when the timeline loops.
  void move_to(double to, bool play_sounds);
  void pass(float from, float to, bool include_from, bool play_sounds);
  void apply_pose_and_caption();
  void apply(size_t object_event);
  const Timeline& track() const;

  // Working state.
  State state_ = State::stopped;
  float time_ = 0;
  std::vector<engine::Ref<engine::GameObject>> targets_;  // per object event, found on first use
  std::vector<bool> looked_up_;
  engine::AssetRef<Timeline> looked_up_for_;  // the timeline targets_ belong to
  bool warned_no_camera_ = false;
};

}  // namespace cutscene
