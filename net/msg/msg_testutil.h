// Shared pieces of the message-layer tests: a channel with one message of
// every field type in each direction, and a client connection wired to a
// peer in memory.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "net/msg/msgchannel.h"
#include "net/msg/msgconn.h"
#include "net/msg/msgutil.h"

// A message of every field type: dword, dword1, dword2, dword3, ints of 1..4
// bytes, a 5-byte block, a count of up to 8 u16 units and its block, a
// string of 16 units, B variants, then a struct array of up to 3 items of
// {1-byte int, 6-unit string... } kept simple: {2-byte int, 3-byte block}.
inline constexpr u32 TEST_ALL_FIELDS[] = {
    0,  // id, replaced per table
    MsgFieldMake(MSG_FIELD_DWORD, 2, 0),
    MsgFieldMake(MSG_FIELD_DWORD1, 2, 0),
    MsgFieldMake(MSG_FIELD_DWORD2, 2, 0),
    MsgFieldMake(MSG_FIELD_DWORD3, 2, 0),
    MsgFieldMake(MSG_FIELD_INT, 0, 1),
    MsgFieldMake(MSG_FIELD_INT, 0, 2),
    MsgFieldMake(MSG_FIELD_INT_B, 0, 3),
    MsgFieldMake(MSG_FIELD_INT, 0, 4),
    MsgFieldMake(MSG_FIELD_DATA, 0, 5),
    MsgFieldMake(MSG_FIELD_COUNT, 1, 8),
    MsgFieldMake(MSG_FIELD_VARDATA, 0, 0),
    MsgFieldMake(MSG_FIELD_STRING, 1, 16),
    MsgFieldMake(MSG_FIELD_DATA_B, 0, 3),
    MsgFieldMake(MSG_FIELD_COUNT, 0, 6),
    MsgFieldMake(MSG_FIELD_VARDATA_B, 0, 0),
    MsgFieldMake(MSG_FIELD_STRUCT_ARRAY, 0, 3),
    MsgFieldMake(MSG_FIELD_INT, 0, 2),
    MsgFieldMake(MSG_FIELD_DATA, 0, 3),
};

// The struct image of TEST_ALL_FIELDS, built and compared field by field.
#pragma pack(push, 1)
struct TestAllFields {
  u32 id;
  u32 d0, d1, d2[2], d3[3];
  u32 i1, i2, i3, i4;
  u8 data5[5];
  u32 count16;
  u16 var16[8];
  char16_t str[16];
  u8 data3[3];
  u32 count8;
  u8 var8[6];
  u32 items;
  struct {
    u32 i2;
    u8 data3[3];
  } item[3];
};
#pragma pack(pop)
static_assert(sizeof(TestAllFields) ==
              4 + 4 + 4 + 8 + 12 + 16 + 5 + 4 + 16 + 32 + 3 + 4 + 6 + 4 + 3 * 7);

// A pseudo-random message of every field with its used parts filled and its
// unused parts zero (what a fresh decode of it must reproduce).
inline TestAllFields TestMakeAllFields(u32 id, u32 n) {
  TestAllFields m;
  std::memset(&m, 0, sizeof(m));
  u32 x = n * 2654435761u + 12345;
  auto next = [&x] {
    x = x * 1103515245u + 12345;
    return x ^ (x >> 16);
  };
  m.id = id;
  m.d0 = next();
  m.d1 = next();
  m.d2[0] = next();
  m.d2[1] = next();
  for (u32& v : m.d3)
    v = next();
  m.i1 = next() & 0xFF;
  m.i2 = next() & 0xFFFF;
  m.i3 = next() & 0xFFFFFF;
  m.i4 = next();
  for (u8& b : m.data5)
    b = static_cast<u8>(next());
  m.count16 = next() % 9;
  for (u32 k = 0; k < m.count16; ++k)
    m.var16[k] = static_cast<u16>(next());
  const u32 chars = next() % 16;
  for (u32 k = 0; k < chars; ++k)
    m.str[k] = static_cast<char16_t>(1 + next() % 0xFFFE);
  for (u8& b : m.data3)
    b = static_cast<u8>(next());
  m.count8 = next() % 7;
  for (u32 k = 0; k < m.count8; ++k)
    m.var8[k] = static_cast<u8>(next());
  m.items = next() % 4;
  for (u32 k = 0; k < m.items; ++k) {
    m.item[k].i2 = next() & 0xFFFF;
    for (u8& b : m.item[k].data3)
      b = static_cast<u8>(next());
  }
  return m;
}

inline std::vector<u32> TestDesc(u32 id, const u32* cmds, size_t count) {
  std::vector<u32> d(cmds, cmds + count);
  d[0] = id;
  return d;
}

// The text of the string field, which sits at an odd offset of the packed
// image: read byte by byte, never through a char16_t pointer.
inline std::u16string TestPackedString(const TestAllFields& m) {
  const u8* field = reinterpret_cast<const u8*>(&m) + offsetof(TestAllFields, str);
  std::u16string text;
  for (size_t k = 0; k < sizeof(m.str) / 2; ++k) {
    const char16_t c = static_cast<char16_t>(ByteGet16(field + 2 * k));
    if (!c)
      break;
    text += c;
  }
  return text;
}

// Compares the parts of two messages that a decode fills: the reserved tails
// of blocks and strings and the unused items keep older bytes.
inline bool TestSameUsed(const TestAllFields& a, const TestAllFields& b) {
  if (std::memcmp(&a, &b, offsetof(TestAllFields, var16)) != 0)
    return false;
  if (std::memcmp(a.var16, b.var16, a.count16 * 2) != 0)
    return false;
  if (TestPackedString(a) != TestPackedString(b))
    return false;
  if (std::memcmp(a.data3, b.data3, 3) || a.count8 != b.count8 ||
      std::memcmp(a.var8, b.var8, a.count8) || a.items != b.items)
    return false;
  return std::memcmp(a.item, b.item, a.items * sizeof(a.item[0])) == 0;
}
