#pragma once
// Turns the real time between displayed frames into a whole number of fixed
// world steps. Leftover time carries over; after a stall (a dragged window,
// a debugger) at most `max_steps` run and the rest is dropped, so the game
// slows down instead of spiralling.
namespace front {

class FrameClock {
 public:
  FrameClock(double step_seconds, int max_steps);

  // Adds real elapsed time (negative or non-finite counts as none) and
  // returns how many steps are due now.
  int advance(double real_seconds);
  double step_seconds() const { return step_; }
  double pending_seconds() const { return pending_; }

 private:
  double step_;
  int max_steps_;
  double pending_ = 0;
};

}  // namespace front
