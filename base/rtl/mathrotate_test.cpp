#include "base/rtl/mathrotate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mathrotate_test {

constexpr float PI = 3.14159265f;

TEST(MathVec3RotateAboutAxis, TurnsByTheRightHandRule) {
  struct Case {
    float vector[3], axis[3], angle, expected[3];
  };
  const Case cases[] = {
      {{1, 0, 0}, {0, 0, 1}, PI / 2, {0, 1, 0}},  // x towards y about z
      {{0, 1, 0}, {1, 0, 0}, PI / 2, {0, 0, 1}},  // y towards z about x
      {{0, 0, 1}, {0, 1, 0}, PI / 2, {1, 0, 0}},  // z towards x about y
      {{2, 3, 4}, {0, 0, 1}, PI, {-2, -3, 4}},    // half turn keeps the axis part
      {{0, 0, 5}, {0, 0, 1}, 1.234f, {0, 0, 5}},  // along the axis: unchanged
      {{1, 0, 0}, {0, 0, 1}, 0.0f, {1, 0, 0}},    // no angle
      {{-1, 0, 0}, {0, -1, 0}, PI / 3, {-0.5f, 0, -0.8660254f}},
  };
  for (const Case& c : cases) {
    float out[3];
    MathVec3RotateAboutAxis(out, c.vector, c.axis, c.angle);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(out[i], c.expected[i], 1e-5f) << i;
  }
}

TEST(MathVec3RotateAboutAxis, KeepsLengthAndAllowsInPlace) {
  const float s = 1.0f / std::sqrt(3.0f);
  const float axis[3] = {s, s, s};
  float v[3] = {3, -1, 2};
  MathVec3RotateAboutAxis(v, v, axis, 2 * PI / 3);  // a third of a turn about the diagonal
  EXPECT_NEAR(v[0], 2, 1e-5f);
  EXPECT_NEAR(v[1], 3, 1e-5f);
  EXPECT_NEAR(v[2], -1, 1e-5f);
}

TEST(MathVec3SmoothPath, RunsFromTheMiddlePointToTheNewest) {
  const float older[3] = {0, 0, 0}, previous[3] = {10, 0, 0}, newest[3] = {20, 10, 0};
  struct Case {
    float f, expected[3];
  } cases[] = {
      {0.0f, {10, 0, 0}},
      {1.0f, {20, 10, 0}},
      // c = 0.15625: -0.09375 * older + 0.6875 * previous + 0.40625 * newest
      {0.5f, {15.0f, 4.0625f, 0}},
  };
  for (const Case& c : cases) {
    float out[3];
    MathVec3SmoothPath(out, older, previous, newest, c.f);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(out[i], c.expected[i], 1e-4f) << c.f << " " << i;
  }
  float inPlace[3] = {20, 10, 0};
  MathVec3SmoothPath(inPlace, older, previous, inPlace, 1.0f);
  EXPECT_EQ(inPlace[0], 20.0f) << "out may be an input";
}

}  // namespace
