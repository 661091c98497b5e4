#include "engine/model/mdldecomp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/model/mdltest_util.h"
#include "tools/model/mdlwrite.h"
#include "tools/testing/qvtest.h"

namespace {

TEST(MdlDecomp, SignedDeltaCodes) {
  struct Case {
    std::vector<u8> bytes;
    u16 previous;
    bool ok;
    u16 value;
    int errorLevel;  // -1: none
  };
  const Case cases[] = {
      {{0x45}, 100, true, 95, -1},                   // subtract 5
      {{0x05}, 100, true, 105, -1},                  // add 5
      {{0x45}, 2, true, 65533, -1},                  // wraps modulo 65536
      {{0x80, 0x80, 0x07}, 0, true, 57344, -1},      // 7 x 8192
      {{0x80, 0x80, 0x08}, 0, false, 0, 3},          // byte 2 above 7
      {{0xBF, 0x7F}, 0, true, 8191, -1},             // two bytes, all magnitude bits
      {{}, 0, false, 0, 0},
      {{0x80}, 0, false, 0, 1},
      {{0x80, 0x80}, 0, false, 0, 2},
  };
  for (const Case& c : cases) {
    MdlLogCapture log;
    const u8* cursor = c.bytes.data();
    u16 value = 0;
    bool ok = ExpandSignedDeltaVLEToWord(&cursor, c.bytes.data() + c.bytes.size(), &value,
                                         c.previous);
    EXPECT_EQ(ok, c.ok);
    if (ok) {
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(cursor, c.bytes.data() + c.bytes.size());
    } else {
      EXPECT_EQ(cursor, c.bytes.data());
      EXPECT_TRUE(MdlHasLine(log.Take(), "ExpandSignedDeltaVLEToWord() parse error lvl(" +
                                          std::to_string(c.errorLevel) + ")"));
    }
  }
}

TEST(MdlDecomp, DeltaDeltaCodes) {
  struct Case {
    std::vector<u8> bytes;
    u32 count;
    bool ok;
    std::vector<u32> values;
    std::string message;  // logged on failure ("" = none)
  };
  const Case cases[] = {
      {{}, 0, true, {}, ""},
      {{0x45}, 1, true, {5}, ""},
      {{0x05}, 1, true, {4294967291u}, ""},  // the first value is compared with 0 only
      {{0x4A, 0x0B}, 2, false, {}, "decomp error 9 10 0 11"},
      {{0x4A, 0x40, 0x40, 0x40}, 4, true, {10, 20, 30, 40}, ""},  // linear: zero deltas
      {{0x80, 0x80, 0x80, 0x80, 0x20}, 1, false, {}, "parse error lvl(4)"},
      {{0xC0, 0x80, 0x80, 0x80, 0x1F}, 1, true, {0x1Fu << 27}, ""},
      {{0xC0}, 1, false, {}, "parse error lvl(0)"},
      {{0xC0, 0x80, 0x80, 0x80}, 1, false, {}, "parse error lvl(3)"},
      {{0x45}, 2, false, {}, ""},  // a missing first byte fails silently
  };
  for (const Case& c : cases) {
    MdlLogCapture log;
    std::vector<u32> out(c.count + 1, 0xDEADBEEF);
    u32* write = out.data();
    const u8* cursor = c.bytes.data();
    bool ok = ExpandUnsignedDeltaDeltaVLEToDword(&write, &cursor,
                                                 c.bytes.data() + c.bytes.size(), c.count);
    EXPECT_EQ(ok, c.ok) << c.message;
    std::vector<std::string> lines = log.Take();
    if (ok) {
      EXPECT_EQ(write, out.data() + c.count);
      EXPECT_EQ(std::vector<u32>(out.begin(), out.begin() + c.count), c.values);
      EXPECT_TRUE(lines.empty());
    } else if (c.message.empty()) {
      EXPECT_TRUE(lines.empty());
    } else {
      EXPECT_TRUE(MdlHasLine(lines, c.message)) << c.message;
    }
  }
  // A decreasing value is reported with its numbers, then as level 5.
  MdlLogCapture log;
  const u8 bytes[] = {0x4A, 0x0B};
  std::vector<u32> out(2);
  u32* write = out.data();
  const u8* cursor = bytes;
  EXPECT_FALSE(ExpandUnsignedDeltaDeltaVLEToDword(&write, &cursor, bytes + 2, 2));
  std::vector<std::string> lines = log.Take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("ExpandUnsignedDeltaDeltaVLEToDword() decomp error 9 10 0 11"),
            std::string::npos);
  EXPECT_NE(lines[1].find("parse error lvl(5)"), std::string::npos);
}

TEST(MdlDecomp, EncodersMatchTheByteExamplesAndRoundTrip) {
  MdlBytes b;
  MdlWriteSignedDeltaVLE(&b, 95, 100);
  MdlWriteSignedDeltaVLE(&b, 105, 100);
  MdlWriteSignedDeltaVLE(&b, 24576, 0);     // adds 3 x 8192
  MdlWriteSignedDeltaVLE(&b, 57344, 0);     // shorter the other way: subtract 8192
  EXPECT_EQ(b.data, (std::vector<u8>{0x45, 0x05, 0x80, 0x80, 0x03, 0xC0, 0x80, 0x01}));

  // Every previous/value pair on a coarse grid survives a round trip.
  for (u32 prev = 0; prev < 65536; prev += 4099)
    for (u32 value = 0; value < 65536; value += 257) {
      MdlBytes code;
      MdlWriteSignedDeltaVLE(&code, u16(value), u16(prev));
      ASSERT_LE(code.Size(), 3u);
      const u8* cursor = code.data.data();
      u16 decoded;
      ASSERT_TRUE(ExpandSignedDeltaVLEToWord(&cursor, cursor + code.Size(), &decoded, u16(prev)));
      EXPECT_EQ(decoded, value);
    }

  const std::vector<u32> times = {0, 0, 5, 5000, 5001, 70000000, 0xFFFFFFF0u, 0xFFFFFFFFu};
  MdlBytes dd;
  MdlWriteDeltaDeltaVLE(&dd, times.data(), u32(times.size()));
  std::vector<u32> out(times.size());
  u32* write = out.data();
  const u8* cursor = dd.data.data();
  ASSERT_TRUE(ExpandUnsignedDeltaDeltaVLEToDword(&write, &cursor, cursor + dd.Size(),
                                                 u32(times.size())));
  EXPECT_EQ(out, times);
  EXPECT_EQ(cursor, dd.data.data() + dd.Size());
}

TEST(MdlDecomp, PackedNormals) {
  struct Case {
    u32 packed;
    float x, y, z;
  };
  const Case cases[] = {
      // s exceeds 1 and is clamped; z is 0 negated.
      {32768u | (0x8000u << 16), 0.0000153f, -1.0f, -0.0f},
      {32768u | (16384u << 16), 0.0000153f, 0.0000305f, 1.0f},
      {0u | (16384u << 16), -1.0f, 0.0000305f, 0.0f},
  };
  for (const Case& c : cases) {
    float out[3];
    IMdlDecompUnpackNormals(1, &c.packed, out);
    EXPECT_NEAR(out[0], c.x, 1e-6);
    EXPECT_NEAR(out[1], c.y, 1e-6);
    EXPECT_NEAR(out[2], c.z, 1e-3);
  }
  float out[3];
  const u32 down = 32768u | (0x8000u << 16);
  IMdlDecompUnpackNormals(1, &down, out);
  EXPECT_TRUE(std::signbit(out[2]));

  // The packer and the unpacker agree within the quantisation step.
  const float vectors[][3] = {{0.6f, 0.0f, 0.8f}, {0.0f, -0.6f, -0.8f}, {0.577f, 0.577f, -0.577f}};
  for (const auto& v : vectors) {
    u32 packed = MdlPackNormal(v[0], v[1], v[2]);
    IMdlDecompUnpackNormals(1, &packed, out);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(out[i], v[i], 0.01);
  }
}

TEST(MdlDecomp, TexCoordRuns) {
  // One u run of length 0 applies its integer part to every entry of every set.
  const u16 uLen[] = {0};
  const s16 uInt[] = {3};
  const u16 vLen[] = {2, 0};
  const s16 vInt[] = {-1, 4};
  const MdlTexRuns runs{1, 2, uLen, vLen, uInt, vInt};
  const u16 fractions[] = {0, 65535, 32768, 0, 65535, 1};
  float out[6];
  ASSERT_TRUE(IMdlDecompUnpackTexCoords(3, runs, fractions, out));
  EXPECT_FLOAT_EQ(out[0], 3.0f);
  EXPECT_NEAR(out[1], 0.0f, 1e-6);
  EXPECT_NEAR(out[2], 3.5f, 1e-4);
  EXPECT_FLOAT_EQ(out[3], -1.0f);
  EXPECT_FLOAT_EQ(out[4], 4.0f);
  EXPECT_NEAR(out[5], 4.0f + 1.0f / 65535, 1e-6);

  // Runs that end before the last entry are refused, not read past.
  const u16 shortLen[] = {1};
  const MdlTexRuns shortRuns{1, 1, shortLen, shortLen, uInt, uInt};
  EXPECT_FALSE(IMdlDecompUnpackTexCoords(2, shortRuns, fractions, out));

  // Writer round trip over two sets.
  const std::vector<float> uv = {0.25f, 1.5f, 2.75f, 1.25f, -0.5f, 0.0f, 0.125f, -3.5f};
  MdlTexRunsOut made = MdlMakeTexRuns(uv);
  const MdlTexRuns madeRuns{u32(made.uLengths.size()), u32(made.vLengths.size()),
                            made.uLengths.data(), made.vLengths.data(), made.uInts.data(),
                            made.vInts.data()};
  std::vector<float> back(uv.size());
  ASSERT_TRUE(IMdlDecompUnpackTexCoords(4, madeRuns, made.fractions.data(), back.data()));
  for (size_t i = 0; i < uv.size(); ++i)
    EXPECT_NEAR(back[i], uv[i], 1.0 / 65535) << i;
}

// Rotation of the Euler angles as a 3 x 3 matrix, computed in double
// precision: M = Rx x Ry x Rz with the row conventions of the file format.
void EulerMatrix(double ax, double ay, double az, double m[3][3]) {
  double cx = cos(ax), sx = sin(ax), cy = cos(ay), sy = sin(ay), cz = cos(az), sz = sin(az);
  double rx[3][3] = {{1, 0, 0}, {0, cx, sx}, {0, -sx, cx}};
  double ry[3][3] = {{cy, 0, -sy}, {0, 1, 0}, {sy, 0, cy}};
  double rz[3][3] = {{cz, sz, 0}, {-sz, cz, 0}, {0, 0, 1}};
  double t[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      t[i][j] = rx[i][0] * ry[0][j] + rx[i][1] * ry[1][j] + rx[i][2] * ry[2][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      m[i][j] = t[i][0] * rz[0][j] + t[i][1] * rz[1][j] + t[i][2] * rz[2][j];
}

TEST(MdlDecomp, RotationKeysDecodeToQuaternionsOfTheirAngles) {
  const double angles[][3] = {{0.3, -1.2, 2.0}, {-2.9, 0.1, 0.4}, {3.0, 3.0, -3.0},
                              {0, 0, 0},        {1.5, -0.2, -2.5}};
  const u32 count = 5;
  u16 q[count][3];
  for (u32 k = 0; k < count; ++k)
    for (int c = 0; c < 3; ++c)
      q[k][c] = MdlQuantizeAngle(angles[k][c]);
  const u32 times[count] = {0, 1000, 2500, 4000, 100000};
  MdlBytes code;
  MdlWriteRotationKeys(&code, times, &q[0][0], count);

  std::vector<u8> out(20 * count);
  u8* write = out.data();
  const u8* cursor = code.data.data();
  ASSERT_TRUE(IMdlDecompUnpackRotations(&write, &cursor, cursor + code.Size(), count));
  EXPECT_EQ(write, out.data() + out.size());
  EXPECT_EQ(cursor, code.data.data() + code.Size());

  float prev[4] = {};
  for (u32 k = 0; k < count; ++k) {
    u32 t;
    std::memcpy(&t, &out[4 * k], 4);
    EXPECT_EQ(t, times[k]);
    float quat[4];
    std::memcpy(quat, &out[4 * count + 16 * k], 16);
    // The matrix built from the quaternion with the rows of the format must
    // match the Euler product of the quantised angles.
    const double step = 2 * 3.14159265358979323846 / 65535;
    double m[3][3];
    EulerMatrix(q[k][0] * step - 3.14159265358979323846, q[k][1] * step - 3.14159265358979323846,
                q[k][2] * step - 3.14159265358979323846, m);
    double x = quat[0], y = quat[1], z = quat[2], w = quat[3];
    double fromQuat[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
                             {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
                             {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(fromQuat[i][j], m[i][j], 1e-4) << k << " " << i << j;
    // Hemisphere rule.
    if (k == 0)
      EXPECT_GE(quat[3], 0);
    else
      EXPECT_GE(quat[0] * prev[0] + quat[1] * prev[1] + quat[2] * prev[2] + quat[3] * prev[3], 0);
    std::memcpy(prev, quat, 16);
  }

  // A truncated rotation code fails without writing past the keys.
  std::vector<u8> small(20 * count);
  u8* w2 = small.data();
  const u8* c2 = code.data.data();
  EXPECT_FALSE(IMdlDecompUnpackRotations(&w2, &c2, c2 + code.Size() - 1, count));
}

TEST(MdlDecomp, ChecksumOfAChunk) {
  EXPECT_EQ(IMdlDecompChecksum(reinterpret_cast<const u8*>("abc"), 3), 0x105ABCF6u);
  EXPECT_EQ(IMdlDecompChecksum(nullptr, 0), 0xA20B56F5u);
}

}  // namespace
