// The account and character blobs and the local section.
#include <cstring>
#include <map>
#include <random>

#include "base/services/bitio.h"
#include "base/services/profile.h"
#include "game/const/const.h"
#include "game/pref/pref.h"
#include "game/pref/preftest_util.h"

namespace prefblob_test {

namespace {

using Bytes = std::vector<u8>;

constexpr u32 FLAG_ACCT_KEY5 = 22;  // account flag with key 5, off by default
constexpr u32 FLAG_CHAR_KEY6 = 48, FLAG_CHAR_KEY10 = 13;
constexpr u32 VALUE_VOTE = 29, VALUE_SKILL_SORT = 17;
constexpr u32 WINDOW_KEY68 = 51;  // account window, hidden by default
constexpr u32 WINDOW_CHAR = 93;
constexpr u32 FLAG_LOCAL_AUTO_HIDE = 20, FLAG_LOCAL_WINDOWED = 46, ENUM_SHADER = 3,
              VALUE_VOL_MUSIC = 27, STRING_EMAIL = 0, STRING_SECURITY = 2;

// A blob written by hand: bytes, little-endian words, sections.
struct B {
  Bytes v;
  B& b(std::initializer_list<u32> bytes) {
    for (u32 x : bytes)
      v.push_back(u8(x));
    return *this;
  }
  B& w(u32 word) { return b({word & 0xFF, word >> 8}); }
  B& sec(char tag, const Bytes& content) {
    b({u32(tag)}).w(u32(content.size()));
    v.insert(v.end(), content.begin(), content.end());
    return *this;
  }
  operator Bytes() const { return v; }
};

// The sections of an encoded blob by tag.
std::map<char, Bytes> Sections(const Bytes& blob) {
  std::map<char, Bytes> out;
  size_t at = 2;
  while (at + 3 <= blob.size()) {
    const char tag = char(blob[at]);
    const size_t length = blob[at + 1] | blob[at + 2] << 8;
    out[tag] = Bytes(blob.begin() + at + 3, blob.begin() + at + 3 + length);
    at += 3 + length;
  }
  EXPECT_EQ(at, blob.size());
  return out;
}

// A 'w' section's entries by window key.
std::map<u32, Bytes> WindowEntries(const Bytes& section) {
  std::map<u32, Bytes> out;
  const u32 n = section[0];
  size_t at = 1 + n;
  for (u32 key = 0; key < 8 * n; ++key) {
    if (!(section[1 + key / 8] & (1 << (key % 8))))
      continue;
    const u8 flags = section[at];
    const size_t size = 1 + ((flags & 0x20) ? 2 : 4) + ((flags & 0x40) ? 2 : 4);
    out[key] = Bytes(section.begin() + at, section.begin() + at + size);
    at += size;
  }
  EXPECT_EQ(at, section.size());
  return out;
}

class PrefBlobTest : public PrefTest {
 protected:
  void SetUp() override {
    PrefTest::SetUp();
    Start();
  }
  Bytes Encode(u32 location) {
    TArray<u8> blob;
    Within([&] { IPref::EncodeBlob(location, &blob); });
    return Bytes(blob.Ptr(), blob.Ptr() + blob.Count());
  }
  void Decode(u32 location, const Bytes& blob) {
    Within([&] { PrefDecodeBlob(location, u32(blob.size()), blob.data()); });
  }
};

TEST_F(PrefBlobTest, TheDefaultAccountBlobListsOnlyWindowsHiddenByDefault) {
  const Bytes blob = Encode(PREF_LOCATION_ACCT);
  EXPECT_EQ(blob[0] | blob[1] << 8, 8);
  auto sections = Sections(blob);
  EXPECT_EQ(sections['K'], (Bytes{0, 0}));
  std::vector<u32> listed, hidden;
  for (const auto& [key, entry] : WindowEntries(sections['w'])) {
    listed.push_back(key);
    EXPECT_EQ(entry[0] & 1, 0) << key;
  }
  for (u32 pref = 0; pref < PREF_WINDOWS; ++pref) {
    const PrefWindowInfo* info = PrefGetWindowInfo(pref);
    if (info->location == PREF_LOCATION_ACCT && !(info->flags & PREF_WINDOW_VISIBLE))
      hidden.push_back(info->key);
  }
  std::sort(hidden.begin(), hidden.end());
  EXPECT_EQ(listed, hidden);
  // Masks are whole words; the flags' reach key 101.
  EXPECT_EQ(sections['f'].size(), 1u + 2 * 16);
  EXPECT_EQ(sections['f'][0], 16);
  // Two encodings of one state are the same bytes.
  EXPECT_EQ(Encode(PREF_LOCATION_ACCT), blob);
}

TEST_F(PrefBlobTest, WindowEntries) {
  struct Case {
    PrefWindow record;
    Bytes entry;
  } cases[] = {
      {{4, 10, 0, 210, 0}, {0x62, 10, 200, 0, 0}},  // short pair
      {{4, 130, 0, 330, 0}, {0x42, 130, 0, 200, 0, 0, 0}},  // |position| 130 needs the long form
      {{4, 10, 0, 265, 0}, {0x42, 10, 0, 255, 0, 0, 0}},  // extent 255 too
      {{4, -126, 0, 0, 0}, {0x62, 0x82, 126, 0, 0}},
      {{0x10, 50, 0, 20, 0}, {0x68, 20, 30, 0, 0}},  // right anchor: position right, extent left - right
      {{0, -20, 0, 70, 0}, {0x60, 0xEC, 50, 0, 0}},  // centred: extent left + right
      {{0x8, 0, 5, 0, 45, }, {0x64, 0, 0, 5, 40}},  // bottom anchor
      {{0x20, 0, 45, 0, 5}, {0x70, 0, 0, 5, 40}},  // top anchor
      {{0x4, 50, 0, 20, 0}, {0x62, 50, 0, 0, 0}},  // a negative extent is 0
      {{0x2 | 0x4, 10.4f, 0, 209.6f, 0}, {0x62, 10, 200, 0, 0}},  // bit 1 not stored; rounded
  };
  for (const Case& c : cases) {
    Within([&] { PrefSetWindow(WINDOW_KEY68, c.record); });
    EXPECT_EQ(WindowEntries(Sections(Encode(PREF_LOCATION_ACCT))['w'])[68], c.entry)
        << c.record.flags << " " << c.record.left;
  }
  // Visible with placement flag 1: left out; visible without it: written.
  Within([] { PrefSetWindow(WINDOW_KEY68, PrefWindow{3, 10, 0, 210, 0}); });
  EXPECT_EQ(WindowEntries(Sections(Encode(PREF_LOCATION_ACCT))['w']).count(68), 0u);
  Within([] { PrefSetWindow(WINDOW_KEY68, PrefWindow{1, 10, 0, 210, 0}); });
  EXPECT_EQ(WindowEntries(Sections(Encode(PREF_LOCATION_ACCT))['w'])[68][0], 0x61);
}

TEST_F(PrefBlobTest, ValueWidthCodes) {
  struct Case {
    u32 value, code;
  } cases[] = {{0, 0}, {7, 0}, {8, 1}, {127, 1}, {128, 2}, {32767, 2}, {32768, 3}, {0xFFFFFFFF, 3}};
  for (const Case& c : cases) {
    Within([&] { PrefSetValue(VALUE_VOTE, c.value); });
    const Bytes v = Sections(Encode(PREF_LOCATION_ACCT))['v'];
    const u32 n = v[0];
    BitReader bits;
    BitReaderInit(&bits, v.data() + 1 + n, u32(v.size() - 1 - n));
    u32 code = 0, value = 0;
    for (u32 key = 0; key < 8 * n; ++key) {
      if (!(v[1 + key / 8] & (1 << (key % 8))))
        continue;
      const u32 k = BitReaderRead(&bits, 2);
      const u32 x = BitReaderRead(&bits, 4u << k);
      if (key == PrefGetValueInfo(VALUE_VOTE)->key)
        code = k, value = x;
    }
    EXPECT_FALSE(bits.m_overrun);
    EXPECT_EQ(BitReaderBytesUsed(&bits), v.size() - 1 - n) << "the stream ends at its byte";
    EXPECT_EQ(code, c.code) << c.value;
    EXPECT_EQ(value, c.value);
  }
  // A mapped value travels in its stored form: client 3 is stored 7.
  Within([] { PrefSetValue(VALUE_SKILL_SORT, 3); });
  Within([] { EXPECT_EQ(PrefGetStoredValue(VALUE_SKILL_SORT), 7u); });
  const Bytes blob = Encode(PREF_LOCATION_ACCT);
  Restart();
  Decode(PREF_LOCATION_ACCT, blob);
  Within([] { EXPECT_EQ(PrefGetValue(VALUE_SKILL_SORT), 3u); });
}

TEST_F(PrefBlobTest, Decoding) {
  const Bytes flagOn = B().sec('f', {4, 0x20, 0, 0, 0, 0x20, 0, 0, 0});
  auto blob = [](u32 version, std::initializer_list<Bytes> parts) {
    B out;
    out.w(version);
    for (const Bytes& p : parts)
      out.v.insert(out.v.end(), p.begin(), p.end());
    return Bytes(out);
  };
  struct Case {
    const char* name;
    Bytes blob;
    bool flagSet;   // flag 22 is on afterwards
    u32 key5;       // binding of key 5 afterwards
  } cases[] = {
      {"plain", blob(8, {flagOn}), true, ConstPrefGetDefaults()[5]},
      {"'x' with length 3 is skipped", blob(8, {B().sec('x', {1, 2, 3}), flagOn}), true,
       ConstPrefGetDefaults()[5]},
      {"a tag with no length ends decoding", blob(8, {Bytes{'x', 3}, flagOn}), false,
       ConstPrefGetDefaults()[5]},
      {"a section past the end stops, what came before stays",
       blob(8, {flagOn, Bytes{'s', 9, 0, 40}}), true, ConstPrefGetDefaults()[5]},
      {"an unknown section past the end", blob(8, {flagOn, B().b({'x', 9, 0, 1})}), true,
       ConstPrefGetDefaults()[5]},
      {"a key code of 117 ends the pairs and decoding",
       blob(8, {B().sec('K', B().w(2).w(5).w(130).w(117).w(1)), flagOn}), false, 130},
      {"key pairs cut short", blob(8, {B().b({'K', 8, 0}).w(2).w(5).w(131).w(6)}), false, 131},
      {"old key pairs", blob(8, {B().sec('k', {1, 5, 132}), flagOn}), true, 132},
      {"a value stream that runs out", blob(8, {B().sec('v', {4, 1, 0, 0, 0}), flagOn}), false,
       ConstPrefGetDefaults()[5]},
      {"a newer version changes nothing", blob(9, {flagOn}), false, ConstPrefGetDefaults()[5]},
      {"one byte", Bytes{8}, false, ConstPrefGetDefaults()[5]},
      {"version 0 cannot be upgraded", blob(0, {flagOn}), false, ConstPrefGetDefaults()[5]},
      {"a version 5 blob is upgraded", blob(5, {flagOn}), true, ConstPrefGetDefaults()[5]},
  };
  for (const Case& c : cases) {
    Restart();
    Decode(PREF_LOCATION_ACCT, c.blob);
    Within([&] {
      EXPECT_EQ(PrefGetFlag(FLAG_ACCT_KEY5) != 0, c.flagSet) << c.name;
      EXPECT_EQ(PrefGetKeys()[5], c.key5) << c.name;
    });
    EXPECT_EQ(IPref::DirtyLocationsForTests(), 0u) << c.name;
  }
}

TEST_F(PrefBlobTest, OlderAccountVersionsResetTheirWindowsWhenReadToTheEnd) {
  struct Case {
    u32 version;
    Bytes tail;
    std::vector<u32> reset;
  } cases[] = {
      {4, {}, {18, 56}}, {5, {}, {7}}, {6, {}, {73}}, {7, {}, {55}}, {8, {}, {}},
      {5, {'x'}, {}},  // not read to its end
  };
  const u32 watched[] = {7, 18, 55, 56, 73};
  for (const Case& c : cases) {
    Restart();
    Within([&] {
      for (u32 pref : watched)
        PrefSetWindow(pref, PrefWindow{0x4, 5, 5, 50, 50});
    });
    Bytes blob = B().w(c.version);
    blob.insert(blob.end(), c.tail.begin(), c.tail.end());
    Decode(PREF_LOCATION_ACCT, blob);
    Within([&] {
      for (u32 pref : watched) {
        const bool reset = std::find(c.reset.begin(), c.reset.end(), pref) != c.reset.end();
        EXPECT_EQ(PrefIsWindowDefault(pref), reset) << "version " << c.version << " window " << pref;
      }
    });
  }
}

TEST_F(PrefBlobTest, CharacterBlobs) {
  // Version 4: flags (present 0x0440, values 0x0400), key pairs, a window.
  const Bytes v4 = B().w(4).b({'f'}).w(0x0440).w(0x0400).b({'k', 1, 5, 140}).b(
      {'w', 1, 94, 0x61, 1, 2, 3, 4});
  Within([] { PrefSetWindow(WINDOW_CHAR, PrefWindow{0x4, 7, 7, 70, 70}); });
  Decode(PREF_LOCATION_CHAR, v4);
  Within([] {
    EXPECT_EQ(PrefGetFlag(FLAG_CHAR_KEY6), 0u);
    EXPECT_EQ(PrefGetFlag(FLAG_CHAR_KEY10), 1u);
    EXPECT_EQ(PrefGetKeys()[5], ConstPrefGetDefaults()[5]);
    PrefWindow record;
    PrefGetWindow(WINDOW_CHAR, &record);
    EXPECT_TRUE(PrefWindowEqual(record, PrefWindow{0x4, 7, 7, 70, 70}));
  });
  // Version 1: nothing.
  Restart();
  Decode(PREF_LOCATION_CHAR, B().w(1).b({'f'}).w(0x0440).w(0x0000));
  Within([] { EXPECT_EQ(PrefGetFlag(FLAG_CHAR_KEY6), 1u); });
  // The current version round trips, window included.
  Within([] {
    PrefSetFlag(FLAG_CHAR_KEY6, 0);
    PrefSetWindow(WINDOW_CHAR, PrefWindow{0x1 | 0x4, 7, 7, 70, 70});
  });
  const Bytes blob = Encode(PREF_LOCATION_CHAR);
  EXPECT_EQ(blob[0], 5);
  EXPECT_EQ(Sections(blob).count('K'), 0u);
  EXPECT_LE(blob.size(), 256u);
  Restart();
  Decode(PREF_LOCATION_CHAR, blob);
  Within([] {
    EXPECT_EQ(PrefGetFlag(FLAG_CHAR_KEY6), 0u);
    PrefWindow record;
    PrefGetWindow(WINDOW_CHAR, &record);
    EXPECT_TRUE(PrefWindowEqual(record, PrefWindow{0x1 | 0x4, 7, 7, 70, 70}));
  });
}

TEST(PrefConverters, EachStepOnItsOwnFixture) {
  struct Case {
    const char* name;
    u32 location, from;
    Bytes in, out;  // out empty: the step fails
  } cases[] = {
      {"account 1: flag word, old keys", PREF_LOCATION_ACCT, 1,
       B().w(1).b({'f'}).w(0x0048).b({'k', 1, 5, 130}),
       B().w(2).b({'f'}).w(0x78).w(0x0008).b({'k', 1, 5, 130})},
      {"account 1: bit 0x40 off becomes on", PREF_LOCATION_ACCT, 1, B().w(1).b({'f'}).w(0x0030),
       B().w(2).b({'f'}).w(0x78).w(0x0070)},
      {"account 1: an unknown tag fails", PREF_LOCATION_ACCT, 1, B().w(1).b({'s', 0}), {}},
      {"account 1: cut short fails", PREF_LOCATION_ACCT, 1, B().w(1).b({'k', 2, 5, 130}), {}},
      {"account 1 converter on version 2 fails", PREF_LOCATION_ACCT, 1, B().w(2), {}},
      {"account 2: masks gain their size", PREF_LOCATION_ACCT, 2,
       B().w(2).b({'f'}).w(0x78).w(0x0008).b({'k', 0}),
       B().w(3).b({'f', 2}).w(0x78).w(0x0008).b({'k', 0})},
      {"account 3: sections gain lengths, windows 44 to 72 hidden", PREF_LOCATION_ACCT, 3,
       B().w(3).b({'f', 2}).w(0x78).w(0x0008).b({'s', 2, 'A', 0, 0, 0}).b(
           {'w', 8, 0x08, 0, 0, 0, 0, 0x10, 0, 0, 0x61, 1, 2, 3, 4, 0x61, 5, 6, 7, 8}).b(
           {'k', 1, 5, 130}),
       B().b({4, 0, 'f', 5, 0, 2}).w(0x78).w(0x0008).b({'s', 5, 0, 2, 'A', 0, 0, 0}).b(
           {'w', 19, 0, 8, 0x08, 0, 0, 0, 0, 0x10, 0, 0, 0x61, 1, 2, 3, 4, 0x60, 5, 6, 7, 8}).b(
           {'k', 3, 0, 1, 5, 130})},
      {"account 3: long pairs", PREF_LOCATION_ACCT, 3,
       B().w(3).b({'w', 1, 0x01, 0x01, 1, 0, 2, 0, 3, 0, 4, 0}),
       B().w(4).b({'w', 11, 0, 1, 0x01, 0x01, 1, 0, 2, 0, 3, 0, 4, 0})},
      {"account 3: a window entry cut short", PREF_LOCATION_ACCT, 3,
       B().w(3).b({'w', 1, 0x01, 0x01, 1, 0}), {}},
      {"account 4", PREF_LOCATION_ACCT, 4, B().w(4).b({'x', 0, 0}), B().w(5).b({'x', 0, 0})},
      {"account 5", PREF_LOCATION_ACCT, 5, B().w(5).b({1, 2}), B().w(6).b({1, 2})},
      {"account 6", PREF_LOCATION_ACCT, 6, B().w(6), B().w(7)},
      {"account 7", PREF_LOCATION_ACCT, 7, B().w(7).b({9}), B().w(8).b({9})},
      {"character 2: flag byte and pairs", PREF_LOCATION_CHAR, 2, B().w(2).b({0x05, 3, 132}),
       B().w(3).b({'f'}).w(0x28).b({'k', 1, 3, 132})},
      {"character 2: no pairs, no key section", PREF_LOCATION_CHAR, 2, B().w(2).b({0x02}),
       B().w(3).b({'f'}).w(0x10)},
      {"character 2: half a pair fails", PREF_LOCATION_CHAR, 2, B().w(2).b({0x02, 7}), {}},
      {"character 3", PREF_LOCATION_CHAR, 3, B().w(3).b({'f'}).w(0x28).b({'k', 1, 3, 132}),
       B().w(4).b({'f'}).w(0x28).w(0x28).b({'k', 1, 3, 132})},
      {"character 4: keys and windows dropped", PREF_LOCATION_CHAR, 4,
       B().w(4).b({'f'}).w(0x28).w(0x08).b({'k', 1, 3, 132}).b({'w', 2, 94, 0x61, 1, 2, 3, 4, 95,
                                                              0x01, 1, 0, 2, 0, 3, 0, 4, 0}),
       B().w(5).b({'f', 5, 0, 2}).w(0x28).w(0x08)},
      {"character 4: an unknown tag fails", PREF_LOCATION_CHAR, 4, B().w(4).b({'s'}), {}},
  };
  for (const Case& c : cases) {
    u32 count = 0;
    const IPref::VersionConverter* converters = IPref::GetConverters(c.location, &count);
    ASSERT_LT(c.from, count) << c.name;
    TArray<u8> out;
    const bool ok = converters[c.from](u32(c.in.size()), c.in.data(), nullptr, &out);
    EXPECT_EQ(ok, !c.out.empty()) << c.name;
    if (ok) {
      EXPECT_EQ(Bytes(out.Ptr(), out.Ptr() + out.Count()), c.out) << c.name;
    }
  }
  // The empty slots: account 0, character 0 and 1.
  u32 count = 0;
  EXPECT_EQ(IPref::GetConverters(PREF_LOCATION_ACCT, &count)[0], nullptr);
  EXPECT_EQ(count, 8u);
  EXPECT_EQ(IPref::GetConverters(PREF_LOCATION_CHAR, &count)[1], nullptr);
  EXPECT_EQ(count, 5u);
}

TEST(PrefConverters, UpgradeRunStopsAtAnEmptySlotOrAFailure) {
  u32 count = 0;
  const IPref::VersionConverter* converters = IPref::GetConverters(PREF_LOCATION_ACCT, &count);
  struct Case {
    Bytes in;
    u32 from, reached;
    Bytes out;
  } cases[] = {
      {B().w(1).b({'f'}).w(0x0048), 1, 8, B().w(8).b({'f', 5, 0, 2}).w(0x78).w(0x0008)},
      {B().w(5), 5, 8, B().w(8)},
      {B().w(0), 0, 0, B().w(0)},             // empty slot: the input
      {B().w(2).b({'z'}), 2, 2, B().w(2).b({'z'})},  // the first step fails: the input
      {B().w(3).b({'z'}), 3, 3, B().w(3).b({'z'})},
  };
  for (const Case& c : cases) {
    TArray<u8> out;
    EXPECT_EQ(IPref::VersionUpgradeRun(c.in.data(), u32(c.in.size()), c.from, 8, converters, count,
                                       nullptr, &out),
              c.reached);
    EXPECT_EQ(Bytes(out.Ptr(), out.Ptr() + out.Count()), c.out) << c.from;
  }
}

TEST_F(PrefBlobTest, OldAccountBlobsDecode) {
  // A version 1 blob: flag word with bit 0x08 (key 3) off and 0x40 (key 6)
  // off, key 5 bound to 130.
  Decode(PREF_LOCATION_ACCT, B().w(1).b({'f'}).w(0x0000).b({'k', 1, 5, 130}));
  Within([] {
    EXPECT_EQ(PrefGetFlag(23), 0u) << "key 3";
    EXPECT_EQ(PrefGetFlag(47), 0u) << "key 4";
    EXPECT_EQ(PrefGetKeys()[5], 130u);
  });
}

// Random states of both locations encode, decode into a fresh store and
// compare equal.
TEST_F(PrefBlobTest, RandomStatesRoundTrip) {
  std::mt19937 random(1234);
  auto pick = [&](u32 n) { return u32(random() % n); };
  for (u32 round = 0; round < 20; ++round) {
    for (u32 location : {PREF_LOCATION_ACCT, PREF_LOCATION_CHAR}) {
      Restart();
      Within([&] {
        for (u32 pref = 0; PrefFlagNextAt(location, &pref); ++pref)
          PrefSetFlag(pref, pick(2));
        for (u32 pref = 0; const PrefValueInfo* info = PrefValueNextAt(location, &pref); ++pref) {
          if (info->getMappingProc) {
            const PrefMapping* table = nullptr;
            u32 count = 0;
            info->getMappingProc(pref, &table, &count);
            PrefSetValue(pref, table[pick(count)].clientValue);
          } else if (info->clampProc) {
            PrefSetValue(pref, info->rangeMin + pick(std::min(info->rangeMax - info->rangeMin, 1000000u) + 1));
          } else {
            PrefSetValue(pref, u32(random()));
          }
        }
        for (u32 pref = 0; PrefStringNextAt(location, &pref); ++pref) {
          std::u16string text;
          for (u32 i = pick(300); i > 0; --i)
            text += char16_t(1 + pick(0xD7FF));
          PrefSetString(pref, text.c_str());
        }
        for (u32 pref = 0; PrefWindowNextAt(location, &pref); ++pref) {
          // Anchors, visibility and integral values the entry can hold;
          // bit 1 is never stored.
          const u32 flags = pick(2) | pick(16) << 2;
          const s32 h = s32(pick(2001)) - 1000, he = s32(pick(1000));
          const s32 v = s32(pick(2001)) - 1000, ve = s32(pick(1000));
          float left, right, bottom, top;
          if (flags & 0x4)
            left = float(h), right = float(h + he);
          else if (flags & 0x10)
            right = float(h), left = float(h + he);
          else
            left = float(h), right = float(he - h);
          if (flags & 0x8)
            bottom = float(v), top = float(v + ve);
          else if (flags & 0x20)
            top = float(v), bottom = float(v + ve);
          else
            bottom = float(v), top = float(ve - v);
          PrefSetWindow(pref, PrefWindow{flags, left, bottom, right, top});
        }
        if (location == PREF_LOCATION_ACCT) {
          std::vector<u32> keys(PrefGetKeys(), PrefGetKeys() + KEYS);
          for (u32 i = 0; i < 10; ++i)
            keys[pick(KEYS)] = 128 + pick(170);
          PrefSetKeys(KEYS, keys.data());
        }
      });
      // The state as the store holds it.
      std::vector<u32> flags, values, keys;
      std::vector<std::u16string> strings;
      std::vector<PrefWindow> windows;
      Within([&] {
        for (u32 i = 0; i < PREF_FLAGS; ++i)
          flags.push_back(PrefGetFlag(i));
        for (u32 i = 0; i < PREF_VALUES; ++i)
          values.push_back(PrefGetValue(i));
        for (u32 i = 0; i < PREF_STRINGS; ++i)
          strings.push_back(std::u16string(PrefGetString(i)).substr(0, 254));
        for (u32 i = 0; i < PREF_WINDOWS; ++i) {
          PrefWindow record;
          PrefGetWindow(i, &record);
          windows.push_back(record);
        }
        keys.assign(PrefGetKeys(), PrefGetKeys() + KEYS);
      });
      const Bytes blob = Encode(location);
      EXPECT_LE(blob.size(), location == PREF_LOCATION_ACCT ? 2048u : 256u);
      Restart();
      Decode(location, blob);
      Within([&] {
        for (u32 i = 0; i < PREF_FLAGS; ++i)
          if (PrefGetFlagInfo(i)->location == location) {
            EXPECT_EQ(PrefGetFlag(i), flags[i]) << "flag " << i;
          }
        for (u32 i = 0; i < PREF_VALUES; ++i)
          if (PrefGetValueInfo(i)->location == location) {
            EXPECT_EQ(PrefGetValue(i), values[i]) << "value " << i;
          }
        for (u32 i = 0; i < PREF_STRINGS; ++i)
          if (PrefGetStringInfo(i)->location == location) {
            EXPECT_EQ(std::u16string(PrefGetString(i)), strings[i]) << "string " << i;
          }
        for (u32 i = 0; i < PREF_WINDOWS; ++i) {
          if (PrefGetWindowInfo(i)->location != location)
            continue;
          PrefWindow record;
          PrefGetWindow(i, &record);
          EXPECT_TRUE(PrefWindowEqual(record, windows[i]))
              << "window " << i << " flags " << record.flags << " / " << windows[i].flags;
        }
        if (location == PREF_LOCATION_ACCT) {
          EXPECT_EQ(std::vector<u32>(PrefGetKeys(), PrefGetKeys() + KEYS), keys);
        }
      });
    }
  }
}

// Blobs from a server: whatever the bytes, decoding reads inside the buffer
// and raises no assertion (the test's assertion hook would fail the test).
TEST_F(PrefBlobTest, AnyBytesDecodeWithoutAssertions) {
  std::mt19937 random(77);
  const Bytes good[] = {Encode(PREF_LOCATION_ACCT), Encode(PREF_LOCATION_CHAR),
                        B().w(1).b({'f'}).w(0x48).b({'k', 1, 5, 130}),
                        B().w(3).b({'w', 1, 0x01, 0x61, 1, 2, 3, 4}),
                        B().w(2).b({0x05, 3, 132}),
                        B().w(4).b({'f'}).w(1).w(1).b({'w', 1, 94, 0x61, 1, 2, 3, 4})};
  for (u32 round = 0; round < 3000; ++round) {
    Bytes blob = good[round % std::size(good)];
    const u32 edits = 1 + random() % 6;
    for (u32 e = 0; e < edits && !blob.empty(); ++e) {
      switch (random() % 4) {
        case 0:
          blob[random() % blob.size()] = u8(random());
          break;
        case 1:
          blob.resize(random() % blob.size());
          break;
        case 2:
          blob.insert(blob.begin() + random() % blob.size(), u8(random()));
          break;
        default:
          if (blob.size() >= 2)
            blob[0] = u8(random() % 10), blob[1] = 0;
          break;
      }
    }
    for (u32 location : {PREF_LOCATION_ACCT, PREF_LOCATION_CHAR})
      Decode(location, blob);
  }
  SUCCEED();
}

// ---- the local section ----

TEST_F(PrefBlobTest, TheLocalSectionIsSavedAndReadBack) {
  CPrefArchive archive;
  ASSERT_TRUE(archive.Ok());
  Within([] {
    PrefSetFlag(FLAG_LOCAL_AUTO_HIDE, 1);
    PrefSetFlag(FLAG_LOCAL_WINDOWED, 0);
    PrefSetEnum(ENUM_SHADER, 1);
    PrefSetValue(VALUE_VOL_MUSIC, 33);
    PrefSetString(STRING_EMAIL, u"ann@example.org");
    PrefSetString(STRING_SECURITY, u"Kel Aran");
  });
  Run(3000);  // the flush writes it
  EXPECT_EQ(IPref::DirtyLocationsForTests(), 0u);
  Restart();
  Within([] {
    EXPECT_EQ(PrefGetFlag(FLAG_LOCAL_AUTO_HIDE), 1u);
    EXPECT_EQ(PrefGetFlag(FLAG_LOCAL_WINDOWED), 0u);
    EXPECT_EQ(PrefGetEnum(ENUM_SHADER), 1u);
    EXPECT_EQ(PrefGetValue(VALUE_VOL_MUSIC), 33u);
    EXPECT_EQ(std::u16string(PrefGetString(STRING_EMAIL)), u"ann@example.org");
    EXPECT_EQ(std::u16string(PrefGetString(STRING_SECURITY)), u"Kel Aran");
    EXPECT_EQ(IPref::DirtyLocationsForTests(), 0u) << "reading marks nothing";
  });
}

// Every local preference as the store holds it.
std::vector<std::u16string> LocalState() {
  std::vector<std::u16string> state;
  auto number = [](u32 n) {
    const std::string text = std::to_string(n);
    return std::u16string(text.begin(), text.end());
  };
  for (u32 pref = 0; PrefFlagNextAt(PREF_LOCATION_LOCAL, &pref); ++pref)
    state.push_back(u"flag " + number(pref) + u" " + number(PrefGetFlag(pref)));
  for (u32 pref = 0; PrefEnumNextAt(PREF_LOCATION_LOCAL, &pref); ++pref)
    state.push_back(u"enum " + number(pref) + u" " + number(PrefGetEnum(pref)));
  for (u32 pref = 0; PrefValueNextAt(PREF_LOCATION_LOCAL, &pref); ++pref)
    state.push_back(u"value " + number(pref) + u" " + number(PrefGetValue(pref)));
  for (u32 pref = 0; PrefStringNextAt(PREF_LOCATION_LOCAL, &pref); ++pref)
    state.push_back(u"string " + number(pref) + u" " + PrefGetString(pref));
  return state;
}

TEST_F(PrefBlobTest, WithPrefResetLocalEveryLocalPreferenceKeepsItsDefault) {
  std::vector<std::u16string> defaults, changed;
  Within([&] { defaults = LocalState(); });
  CPrefArchive archive;
  ASSERT_TRUE(archive.Ok());
  // Every local preference changed and saved.
  Within([&] {
    for (u32 pref = 0; PrefFlagNextAt(PREF_LOCATION_LOCAL, &pref); ++pref)
      PrefSetFlag(pref, !PrefGetFlag(pref));
    for (u32 pref = 0; const PrefEnumInfo* info = PrefEnumNextAt(PREF_LOCATION_LOCAL, &pref);
         ++pref)
      IPref::SetEnumIndex(pref, (IPref::GetEnumIndex(pref) + 1) % info->count, true);
    for (u32 pref = 0; const PrefValueInfo* info = PrefValueNextAt(PREF_LOCATION_LOCAL, &pref);
         ++pref) {
      const u32 value = PrefGetValue(pref);
      IPref::SetValue(pref, value < info->rangeMax ? value + 1 : value - 1, true);
    }
    for (u32 pref = 0; PrefStringNextAt(PREF_LOCATION_LOCAL, &pref); ++pref)
      PrefSetString(pref, u"Kel Aran");
    ASSERT_TRUE(PrefSaveLocal());
    changed = LocalState();
  });
  Restart();
  Within([&] { EXPECT_EQ(LocalState(), changed) << "read back"; });
  ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
  Restart();
  Within([&] { EXPECT_EQ(LocalState(), defaults); });
}

TEST_F(PrefBlobTest, LocalValuesFromTheFileAreChecked) {
  CPrefArchive archive;
  ASSERT_TRUE(archive.Ok());
  // A profile written by hand: an index the enum does not have, a value
  // outside its range.
  HProfile profile = ProfileCreate();
  ProfileSetUnsigned(profile, u"Prefs", u"ShaderQuality", 9);
  ProfileSetUnsigned(profile, u"Prefs", u"VolMusic", 500);
  ProfileSetUnsigned(profile, u"Prefs", u"AutoHideUi", 7);
  char16_t name[3];
  FileIdToName(3, name);
  ASSERT_TRUE(ProfileSaveFile(profile, name));
  HandleClose(profile);
  Restart();
  Within([] {
    EXPECT_EQ(PrefGetEnum(ENUM_SHADER), 3u) << "kept its default";
    EXPECT_EQ(PrefGetValue(VALUE_VOL_MUSIC), 0u) << "clamped";
    EXPECT_EQ(PrefGetFlag(FLAG_LOCAL_AUTO_HIDE), 7u);
  });
}

// Stored languages from the local section: the ones the tables clamp are
// logged and clamped, the others kept without a word. A language the audio
// does not exist in once ended the start-up on an assertion.
TEST_F(PrefBlobTest, StoredLanguagesOutOfTheirTablesAreLoggedAndClamped) {
  constexpr u32 VALUE_LANGUAGE = 10, VALUE_LANGUAGE_AUDIO = 11;
  CPrefLocale locale("de_DE.UTF-8");  // the system language is 3
  CPrefArchive archive;
  ASSERT_TRUE(archive.Ok());
  struct Case {
    const char16_t* name;
    u32 pref;
    u32 stored;
    u32 value;
    bool logged;
  };
  const Case cases[] = {
      {u"Language", VALUE_LANGUAGE, 9, 9, false},
      {u"Language", VALUE_LANGUAGE, 17, 17, false},
      {u"Language", VALUE_LANGUAGE, 7, 0, true},
      {u"Language", VALUE_LANGUAGE, 50, 3, true},
      {u"LanguageAudio", VALUE_LANGUAGE_AUDIO, 7, 7, false},
      {u"LanguageAudio", VALUE_LANGUAGE_AUDIO, 6, 3, true},
      {u"LanguageAudio", VALUE_LANGUAGE_AUDIO, 10, 3, true},
  };
  for (const Case& c : cases) {
    HProfile profile = ProfileCreate();
    ProfileSetUnsigned(profile, u"Prefs", c.name, c.stored);
    char16_t name[3];
    FileIdToName(3, name);
    ASSERT_TRUE(ProfileSaveFile(profile, name));
    HandleClose(profile);
    CPrefLog log;
    Restart();
    Within([&] { EXPECT_EQ(PrefGetValue(c.pref), c.value) << c.stored; });
    EXPECT_EQ(log.Has("Pref: Stored value out of range (pref: " + std::to_string(c.pref) +
                      ", value: " + std::to_string(c.stored)),
              c.logged)
        << c.stored;
  }
}

TEST_F(PrefBlobTest, AFailedLocalSaveIsLoggedAndRetriedAfterTheNextChange) {
  CPrefLog log;
  Within([] { PrefSetFlag(FLAG_LOCAL_AUTO_HIDE, 1); });
  Run(3000);  // no archive: the save fails
  EXPECT_TRUE(log.Has("Failed to write preferences file to archive."));
  for (const std::string& line : log.Lines())
    EXPECT_EQ(line.find("example.org"), std::string::npos) << line;
  CPrefArchive archive;
  ASSERT_TRUE(archive.Ok());
  Within([] { PrefSetString(STRING_EMAIL, u"ann@example.org"); });
  Run(3000);
  Restart();
  Within([] {
    EXPECT_EQ(PrefGetFlag(FLAG_LOCAL_AUTO_HIDE), 1u) << "the first change came with the retry";
    EXPECT_EQ(std::u16string(PrefGetString(STRING_EMAIL)), u"ann@example.org");
  });
  // On quit a dirty local section is written at once.
  Within([] {
    PrefSetFlag(FLAG_LOCAL_AUTO_HIDE, 0);
    PrefSaveLocalOnQuit();
  });
  Restart();
  Within([] { EXPECT_EQ(PrefGetFlag(FLAG_LOCAL_AUTO_HIDE), 0u); });
}

}  // namespace

}  // namespace prefblob_test
