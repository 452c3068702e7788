/*
 * Each wait here writes into the suspended routine's state what it waits for and, for time and
 * frames, when it ends; resuming is left to the scheduler.
 */
#include "platform/engine/routine.h"

#include "platform/engine/scheduler.h"

namespace engine {

RoutineState::~RoutineState() {
  // Once the state holds a handle it owns the coroutine frame, which must not be destroyed
  // elsewhere too.
  if (handle) handle.destroy();
}

void RoutineHandle::Awaiter::await_suspend(Routine::Handle h) noexcept {
  RoutineState* s = h.promise().state;
  s->wait = RoutineWait::routine;
  s->awaited = awaited_;
}

void WaitSeconds::await_suspend(Routine::Handle h) noexcept {
  RoutineState* s = h.promise().state;
  // Asked for in frame 7, a wait of 0 seconds ends in frame 8.
  if (seconds_ <= 0) {
    s->wait = RoutineWait::frame;
    s->until_frame = s->scheduler->frame() + 1;
  } else {
    s->wait = RoutineWait::seconds;
    s->until_time = s->scheduler->game_time() + static_cast<double>(seconds_);
  }
}

void NextFrame::await_suspend(Routine::Handle h) noexcept {
  RoutineState* s = h.promise().state;
  s->wait = RoutineWait::frame;
  s->until_frame = s->scheduler->frame() + 1;
}

}  // namespace engine
