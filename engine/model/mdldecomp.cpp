#include "engine/model/mdldecomp.h"

#include <cmath>
#include <cstring>

#include "base/rtl/log.h"

bool ExpandSignedDeltaVLEToWord(const u8** cursor, const u8* end, u16* value, u16 previous) {
  const u8* p = *cursor;
  auto fail = [](int level) {
    LogPrintfAnsi(2, "ExpandSignedDeltaVLEToWord() parse error lvl(%d)", level);
    return false;
  };
  if (p >= end)
    return fail(0);
  u8 b0 = *p++;
  bool subtract = (b0 & 0x40) != 0;
  u32 magnitude = b0 & 0x3F;
  if (b0 & 0x80) {
    if (p >= end)
      return fail(1);
    u8 b1 = *p++;
    magnitude |= static_cast<u32>(b1 & 0x7F) << 6;
    if (b1 & 0x80) {
      if (p >= end)
        return fail(2);
      u8 b2 = *p++;
      if (b2 > 7)
        return fail(3);
      magnitude |= static_cast<u32>(b2) << 13;
    }
  }
  *value = static_cast<u16>(subtract ? previous - magnitude : previous + magnitude);
  *cursor = p;
  return true;
}

bool ExpandUnsignedDeltaDeltaVLEToDword(u32** write, const u8** cursor, const u8* end,
                                        u32 count) {
  auto fail = [](int level) {
    LogPrintfAnsi(2, "ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl(%d)", level);
    return false;
  };
  const u8* p = *cursor;
  u32* out = *write;
  u32 last1 = 0;
  u32 last2 = 0;
  for (u32 i = 0; i < count; ++i) {
    if (p >= end)
      return false;  // a missing first byte fails without a message
    u8 b = *p++;
    bool add = (b & 0x40) != 0;
    u32 magnitude = b & 0x3F;
    u32 shift = 6;
    bool more = (b & 0x80) != 0;
    for (int level = 0; more && level < 3; ++level) {
      if (p >= end)
        return fail(level);
      b = *p++;
      magnitude |= static_cast<u32>(b & 0x7F) << shift;
      shift += 7;
      more = (b & 0x80) != 0;
    }
    if (more) {
      if (p >= end)
        return fail(3);
      b = *p++;
      if (b & 0xE0)
        return fail(4);
      magnitude |= static_cast<u32>(b) << 27;
    }
    u32 predicted = 2 * last1 - last2;
    u32 value = add ? predicted + magnitude : predicted - magnitude;
    if (value < last1) {
      LogPrintfAnsi(2, "ExpandUnsignedDeltaDeltaVLEToDword() decomp error %u %u %u %u", value,
                    last1, last2, magnitude);
      return fail(5);
    }
    *out++ = value;
    last2 = last1;
    last1 = value;
  }
  *cursor = p;
  *write = out;
  return true;
}

void IMdlDecompUnpackNormals(u32 count, const u32* packed, float* out3) {
  const double xScale = static_cast<float>(2.0 / 65535.0);
  const double yScale = static_cast<float>(2.0 / 32767.0);
  for (u32 i = 0; i < count; ++i) {
    u32 q0 = packed[i] & 0xFFFF;
    u32 q1 = packed[i] >> 16;
    double x = q0 * xScale - 1.0;
    double y = (q1 & 0x7FFF) * yScale - 1.0;
    double s = x * x + y * y;
    if (s > 1.0)
      s = 1.0;
    double z = std::sqrt(1.0 - s);
    if (q1 & 0x8000)
      z = -z;
    out3[3 * i + 0] = static_cast<float>(x);
    out3[3 * i + 1] = static_cast<float>(y);
    out3[3 * i + 2] = static_cast<float>(z);
  }
}

bool IMdlDecompUnpackTexCoords(u32 entryCount, const MdlTexRuns& runs, const u16* fractions,
                               float* out2) {
  const double scale = static_cast<float>(1.0 / 65535.0);
  u32 uRun = 0, vRun = 0, uCounter = 0, vCounter = 0;
  for (u32 k = 0; k < entryCount; ++k) {
    if (uRun >= runs.uRunCount || vRun >= runs.vRunCount)
      return false;
    out2[2 * k + 0] = static_cast<float>(fractions[2 * k + 0] * scale + runs.uInts[uRun]);
    out2[2 * k + 1] = static_cast<float>(fractions[2 * k + 1] * scale + runs.vInts[vRun]);
    if (++uCounter == runs.uLengths[uRun]) {
      ++uRun;
      uCounter = 0;
    }
    if (++vCounter == runs.vLengths[vRun]) {
      ++vRun;
      vCounter = 0;
    }
  }
  return true;
}

void IMdlDecompEulerToQuat(u16 qx, u16 qy, u16 qz, float quat[4]) {
  const double step = static_cast<float>(2.0 * 3.14159265358979323846 / 65535.0);
  const double pi = static_cast<float>(3.14159265358979323846);
  float a[3] = {static_cast<float>(qx * step - pi), static_cast<float>(qy * step - pi),
                static_cast<float>(qz * step - pi)};
  float c[3], s[3];
  for (int i = 0; i < 3; ++i) {
    c[i] = std::cos(a[i]);
    s[i] = std::sin(a[i]);
  }
  const float rx[3][3] = {{1, 0, 0}, {0, c[0], s[0]}, {0, -s[0], c[0]}};
  const float ry[3][3] = {{c[1], 0, -s[1]}, {0, 1, 0}, {s[1], 0, c[1]}};
  const float rz[3][3] = {{c[2], s[2], 0}, {-s[2], c[2], 0}, {0, 0, 1}};
  float rxy[3][3], m[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      rxy[i][j] = rx[i][0] * ry[0][j] + rx[i][1] * ry[1][j] + rx[i][2] * ry[2][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      m[i][j] = rxy[i][0] * rz[0][j] + rxy[i][1] * rz[1][j] + rxy[i][2] * rz[2][j];

  float x, y, z, w;
  float t = m[0][0] + m[1][1] + m[2][2];
  if (t > 0) {
    float r = std::sqrt(t + 1);
    w = r / 2;
    float f = 0.5f / r;
    x = (m[1][2] - m[2][1]) * f;
    y = (m[2][0] - m[0][2]) * f;
    z = (m[0][1] - m[1][0]) * f;
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    float r = std::sqrt(m[0][0] - (m[1][1] + m[2][2]) + 1);
    x = r / 2;
    float f = r != 0 ? 0.5f / r : 0;
    w = (m[1][2] - m[2][1]) * f;
    y = (m[1][0] + m[0][1]) * f;
    z = (m[2][0] + m[0][2]) * f;
  } else if (m[1][1] > m[2][2]) {
    float r = std::sqrt(m[1][1] - (m[0][0] + m[2][2]) + 1);
    y = r / 2;
    float f = r != 0 ? 0.5f / r : 0;
    w = (m[2][0] - m[0][2]) * f;
    z = (m[2][1] + m[1][2]) * f;
    x = (m[1][0] + m[0][1]) * f;
  } else {
    float r = std::sqrt(m[2][2] - (m[0][0] + m[1][1]) + 1);
    z = r / 2;
    float f = r != 0 ? 0.5f / r : 0;
    w = (m[0][1] - m[1][0]) * f;
    x = (m[2][0] + m[0][2]) * f;
    y = (m[2][1] + m[1][2]) * f;
  }
  quat[0] = x;
  quat[1] = y;
  quat[2] = z;
  quat[3] = w;
}

bool IMdlDecompUnpackRotations(u8** write, const u8** cursor, const u8* end, u32 keyCount) {
  u8* out = *write;
  // The output is a byte buffer: the times are decoded into a local array
  // and copied, so an unaligned destination is never written as u32.
  const u8* p = *cursor;
  // Times: one delta-delta run over all keys.
  {
    u32* timeOut;
    u32 stackTimes[256];
    u32* heap = nullptr;
    if (keyCount <= 256)
      timeOut = stackTimes;
    else
      timeOut = heap = new u32[keyCount];
    u32* w = timeOut;
    bool ok = ExpandUnsignedDeltaDeltaVLEToDword(&w, &p, end, keyCount);
    if (ok)
      std::memcpy(out, timeOut, 4ull * keyCount);
    delete[] heap;
    if (!ok)
      return false;
  }
  u8* quatOut = out + 4ull * keyCount;
  u16 prev[3] = {0, 0, 0};
  float last[4] = {0, 0, 0, 0};
  for (u32 k = 0; k < keyCount; ++k) {
    u16 q[3];
    for (int c = 0; c < 3; ++c) {
      if (!ExpandSignedDeltaVLEToWord(&p, end, &q[c], prev[c]))
        return false;
      prev[c] = q[c];
    }
    float quat[4];
    IMdlDecompEulerToQuat(q[0], q[1], q[2], quat);
    // Neighbouring keys stay on one hemisphere so blends take the short arc.
    bool negate = k == 0 ? quat[3] < 0
                         : quat[0] * last[0] + quat[1] * last[1] + quat[2] * last[2] +
                                   quat[3] * last[3] <
                               0;
    if (negate)
      for (float& v : quat)
        v = -v;
    std::memcpy(quatOut + 16ull * k, quat, 16);
    std::memcpy(last, quat, 16);
  }
  *cursor = p;
  *write = out + 20ull * keyCount;
  return true;
}

u32 IMdlDecompChecksum(const u8* data, u32 bytes) {
  u32 checksum = 0xA20B56F5;
  for (u32 i = 0; i < bytes; ++i) {
    u32 c = data[i];
    checksum = (checksum ^ c ^ (c << 2)) << 1;
  }
  return checksum;
}
