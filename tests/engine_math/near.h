// Tolerant comparisons for the math tests.
#pragma once

#include <gtest/gtest.h>

#include "platform/engine/math.h"

inline testing::AssertionResult vec_near(engine::Vector3 actual, engine::Vector3 expected, float tolerance = 1e-5f) {
  if (engine::distance(actual, expected) <= tolerance) return testing::AssertionSuccess();
  return testing::AssertionFailure() << actual << " is not within " << tolerance << " of " << expected;
}

// Compares rotations, not components: q and -q are the same rotation.
inline testing::AssertionResult same_rotation(engine::Quaternion actual, engine::Quaternion expected,
                                              float tolerance_degrees = 1e-3f) {
  const float off = engine::angle(actual, expected);
  if (off <= tolerance_degrees) return testing::AssertionSuccess();
  return testing::AssertionFailure() << actual << " is " << off << " degrees from " << expected;
}
