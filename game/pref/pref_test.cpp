// The preference store: setter rules, windows, flush timing, defaults and
// the graphics defaults.
#include "game/pref/pref.h"

#include <functional>

#include "engine/frame/frame.h"
#include "game/pref/preftest_util.h"
#include "net/cli/gcinternal.h"

namespace {

// Rows by index, as the store addresses them.
constexpr u32 ENUM_UI_SCALE = 6, FLAG_ACCT = 0, FLAG_CHAR = 48, FLAG_LOCAL = 20,
              STRING_EMAIL = 0, STRING_SLOT_ORDER = 1, STRING_SECURITY_NAME = 2,
              VALUE_VOTE = 29, VALUE_VOL_MUSIC = 27, WINDOW_ACCT = 0, WINDOW_ACCT_2 = 1,
              WINDOW_CHAR = 93;

class PrefStoreTest : public PrefTest {
 protected:
  void SetUp() override {
    PrefTest::SetUp();
    Start();
  }
};

TEST_F(PrefStoreTest, SetterRules) {
  struct Case {
    const char* name;
    std::function<void()> before;  // not watched
    std::function<void()> change;
    std::function<bool()> holds;
    std::vector<u32> messages;  // ids broadcast by the change
    bool marksDirty;
  } cases[] = {
      {"an enum value that is not allowed selects index 0", [] { PrefSetEnum(ENUM_UI_SCALE, 1); },
       [] { PrefSetEnum(ENUM_UI_SCALE, 12345); },
       [] { return PrefGetEnum(ENUM_UI_SCALE) == 0xFFFFFFFF; }, {UI_MSG_PREF_ENUM_CHANGED}, true},
      {"an enum set to its value changes nothing", [] { PrefSetEnum(ENUM_UI_SCALE, 2); },
       [] { PrefSetEnum(ENUM_UI_SCALE, 2); }, [] { return PrefGetEnum(ENUM_UI_SCALE) == 2; }, {},
       false},
      {"flag 5 after flag 1 changes nothing", [] { PrefSetFlag(FLAG_ACCT, 1); },
       [] { PrefSetFlag(FLAG_ACCT, 5); }, [] { return PrefGetFlag(FLAG_ACCT) == 1; }, {}, false},
      {"a flag keeps its value as given", [] {}, [] { PrefSetFlag(FLAG_ACCT, 5); },
       [] { return PrefGetFlag(FLAG_ACCT) == 5; }, {UI_MSG_PREF_FLAG_CHANGED}, true},
      {"e-mail differing in case only stays", [] { PrefSetString(STRING_EMAIL, u"Ann@Example.org"); },
       [] { PrefSetString(STRING_EMAIL, u"ann@example.ORG"); },
       [] { return std::u16string(PrefGetString(STRING_EMAIL)) == u"Ann@Example.org"; }, {},
       false},
      {"slot order compares case", [] { PrefSetString(STRING_SLOT_ORDER, u"Ab"); },
       [] { PrefSetString(STRING_SLOT_ORDER, u"aB"); },
       [] { return std::u16string(PrefGetString(STRING_SLOT_ORDER)) == u"aB"; }, {}, true},
      {"security name compares case", [] { PrefSetString(STRING_SECURITY_NAME, u"Kel"); },
       [] { PrefSetString(STRING_SECURITY_NAME, u"KEL"); },
       [] { return std::u16string(PrefGetString(STRING_SECURITY_NAME)) == u"KEL"; }, {}, true},
      {"a long text is cut to 255 characters", [] {},
       [] { PrefSetString(STRING_SLOT_ORDER, std::u16string(300, u'x').c_str()); },
       [] { return std::u16string(PrefGetString(STRING_SLOT_ORDER)).size() == 255; }, {}, true},
      {"an unchanged value broadcasts and marks nothing", [] { PrefSetValue(VALUE_VOTE, 9); },
       [] { PrefSetValue(VALUE_VOTE, 9); }, [] { return PrefGetValue(VALUE_VOTE) == 9; },
       {UI_MSG_PREF_VALUE_CHANGED}, false},
      {"a changed value broadcasts and marks", [] {}, [] { PrefSetValue(VALUE_VOTE, 10); },
       [] { return PrefGetValue(VALUE_VOTE) == 10; }, {UI_MSG_PREF_VALUE_CHANGED}, true},
      {"a window set equal after rounding changes nothing",
       [] { PrefSetWindow(WINDOW_ACCT, PrefWindow{1 | 4, 10, 20, 30, 40}); },
       [] { PrefSetWindow(WINDOW_ACCT, PrefWindow{1 | 4, 10.4f, 19.6f, 30, 40}); },
       [] { return PrefGetFlag(FLAG_ACCT) == 0; }, {}, false},
      {"a window made invisible", [] {}, [] { PrefSetWindowVisible(WINDOW_ACCT, false); },
       [] { return !PrefIsWindowVisible(WINDOW_ACCT) && !PrefIsWindowDefault(WINDOW_ACCT); },
       {UI_MSG_PREF_WINDOW_CHANGED}, true},
      {"keys that are the same change nothing", [] {},
       [] { PrefSetKeys(KEYS, std::vector<u32>(PrefGetKeys(), PrefGetKeys() + KEYS).data()); },
       [] { return true; }, {}, false},
  };
  for (const Case& c : cases) {
    Within([&] {
      IPref::ResetForTests();
      PrefInitialize();
      c.before();
    });
    Run(40000);  // whatever `before` marked is written
    s_msgs.clear();
    Within([&] { c.change(); });
    std::vector<u32> ids;
    for (const PrefUiMsg& m : s_msgs)
      ids.push_back(m.id);
    Within([&] { EXPECT_TRUE(c.holds()) << c.name; });
    EXPECT_EQ(ids, c.messages) << c.name;
    EXPECT_EQ(IPref::DirtyLocationsForTests() != 0, c.marksDirty) << c.name;
  }
}

TEST_F(PrefStoreTest, AClientValueOutOfRangeIsLoggedAndAsserts) {
  CPrefLog log;
  Within([] {
    EXPECT_ASSERT(PrefSetValue(VALUE_VOL_MUSIC, 101), "clampedValue == clientValue");
  });
  EXPECT_TRUE(log.Has("Pref: Client value out of range (pref: 27, value: 101, clamped: 0)"));
  // A blob's value out of range is clamped silently (to the range's minimum).
  Within([] {
    IPref::SetStoredValue(VALUE_VOL_MUSIC, 101, false);
    EXPECT_EQ(PrefGetValue(VALUE_VOL_MUSIC), 0u);
  });
}

TEST_F(PrefStoreTest, ChatFilter) {
  struct Case {
    u32 home;
    u32 flag2, flag3;
    u32 level;
  } cases[] = {
      {5, 0, 0, 3}, {6, 1, 0, 3}, {0, 1, 0, 2}, {0, 1, 1, 2}, {0, 0, 1, 0}, {0, 0, 0, 1}, {4, 0, 0, 1},
  };
  for (const Case& c : cases) {
    GcApiSetHomeTerritoryForTests(c.home);
    Within([&] {
      PrefSetFlag(2, c.flag2);
      PrefSetFlag(3, c.flag3);
      EXPECT_EQ(PrefGetChatFilter(), c.level) << c.home << " " << c.flag2 << c.flag3;
    });
  }
  GcApiSetHomeTerritoryForTests(0);
  for (u32 level : {0u, 1u, 2u}) {
    Within([&] {
      PrefSetChatFilter(level);
      EXPECT_EQ(PrefGetChatFilter(), level);
    });
  }
}

TEST_F(PrefStoreTest, WindowRecords) {
  struct EqualCase {
    PrefWindow a, b;
    bool equal;
  } equal[] = {
      {{3, 10, 20, 30, 40}, {3, 10.4f, 19.6f, 30.2f, 39.8f}, true},
      {{3, 10, 20, 30, 40}, {3, 10.6f, 20, 30, 40}, false},
      {{3, 10, 20, 30, 40}, {1, 10, 20, 30, 40}, false},
      {{3, -10, 0, 0, 0}, {3, -10.4f, 0.3f, -0.2f, 0}, true},
  };
  for (const EqualCase& c : equal)
    EXPECT_EQ(PrefWindowEqual(c.a, c.b), c.equal) << c.a.left << " " << c.b.left;

  struct FrameCase {
    u32 recordFlags;
    u32 anchors;
  } frames[] = {
      {0x2, 0x1}, {0x4, 0x2}, {0x8, 0x10}, {0x10, 0x8}, {0x20, 0x4}, {0x3E, 0x1F}, {0, 0},
  };
  for (const FrameCase& c : frames) {
    const PrefWindow record{c.recordFlags, 10, 20, 30, 40};
    FramePlacement placement{};
    PrefWindowToFrame(record, &placement);
    EXPECT_EQ(placement.anchorFlags, c.anchors) << c.recordFlags;
    EXPECT_EQ(placement.edges[0], 10.f);
    EXPECT_EQ(placement.edges[1], 40.f);
    EXPECT_EQ(placement.edges[2], 30.f);
    EXPECT_EQ(placement.edges[3], 20.f);
    // Back: the anchors and values, the stored record's visible bit.
    Within([&] {
      PrefSetWindowVisible(WINDOW_ACCT, true);
      PrefWindow back{};
      PrefWindowFromFrame(WINDOW_ACCT, placement, &back);
      EXPECT_EQ(back.flags, c.recordFlags | 1) << c.recordFlags;
      EXPECT_TRUE(PrefWindowEqual(back, PrefWindow{c.recordFlags | 1, 10, 20, 30, 40}));
    });
  }
  EXPECT_ASSERT(PrefWindowToFrame(PrefWindow{}, nullptr), "placement");

  Within([] {
    EXPECT_TRUE(PrefIsWindowDefault(WINDOW_ACCT));
    EXPECT_EQ(PrefSetWindow(WINDOW_ACCT, PrefWindow{5, 1, 2, 3, 4}), 0u);
    EXPECT_FALSE(PrefIsWindowDefault(WINDOW_ACCT));
    PrefResetWindow(WINDOW_ACCT);
    EXPECT_TRUE(PrefIsWindowDefault(WINDOW_ACCT));
    PrefWindow record{};
    PrefGetWindow(WINDOW_ACCT, &record);
    EXPECT_EQ(record.flags, 3u) << "visible by default";
    PrefGetWindow(51, &record);
    EXPECT_EQ(record.flags, 2u) << "hidden by default";
  });
}

TEST_F(PrefStoreTest, FlushTiming) {
  struct Step {
    u32 atMs;
    std::function<void()> change;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<u32> writes;  // times of the account writes (pump steps every 100 ms)
  } cases[] = {
      {"a flag: 3 s after it", {{0, [] { PrefSetFlag(FLAG_ACCT, 1); }}}, {3000}},
      // At once: at the first pump step after the change.
      {"a window, then a flag 10 s later: at once",
       {{0, [] { PrefSetWindowVisible(WINDOW_ACCT, false); }},
        {10000, [] { PrefSetFlag(FLAG_ACCT, 1); }}},
       {10100}},
      {"windows alone: 30 s", {{0, [] { PrefSetWindowVisible(WINDOW_ACCT, false); }}}, {30000}},
      {"two windows 25 s apart: once, at 30 s",
       {{0, [] { PrefSetWindowVisible(WINDOW_ACCT, false); }},
        {25000, [] { PrefSetWindowVisible(WINDOW_ACCT_2, false); }}},
       {30000}},
      {"flags 2 s apart: a mark re-arms from now",
       {{0, [] { PrefSetFlag(FLAG_ACCT, 1); }}, {2000, [] { PrefSetFlag(FLAG_ACCT + 1, 1); }}},
       {3000}},
      {"a flag while windows wait: 3 s after it",
       {{0, [] { PrefSetWindowVisible(WINDOW_ACCT, false); }},
        {1000, [] { PrefSetFlag(FLAG_ACCT, 1); }}},
       {3000}},
      {"a change after a write starts again",
       {{0, [] { PrefSetFlag(FLAG_ACCT, 1); }}, {5000, [] { PrefSetFlag(FLAG_ACCT, 0); }}},
       {3000, 8000}},
      {"keys: 3 s",
       {{0,
         [] {
           std::vector<u32> keys(PrefGetKeys(), PrefGetKeys() + KEYS);
           keys[5] = 130;
           PrefSetKeys(KEYS, keys.data());
         }}},
       {3000}},
  };
  for (const Case& c : cases) {
    Within([] {
      IPref::ResetForTests();
      PrefInitialize();
      s_startMs = TimeGetMs();
    });
    s_uploads.clear();
    for (u32 t = 0; t <= 45000; t += 100) {
      for (const Step& step : c.steps)
        if (step.atMs == t)
          Within(step.change);
      Run(100);
    }
    std::vector<u32> writes;
    for (const PrefUpload& u : s_uploads)
      if (u.location == PREF_LOCATION_ACCT)
        writes.push_back(u.atMs);
    EXPECT_EQ(writes, c.writes) << c.name;
  }
}

TEST_F(PrefStoreTest, AnAccountUploadRefusedWhileTheLastIsPendingIsTriedAgain) {
  s_refuse = 1;
  Within([] { PrefSetFlag(FLAG_ACCT, 1); });
  Run(3000);
  EXPECT_TRUE(s_uploads.empty());
  EXPECT_EQ(IPref::DirtyLocationsForTests(), 1u << PREF_LOCATION_ACCT) << "still to be written";
  Run(3000);
  ASSERT_EQ(s_uploads.size(), 1u);
  EXPECT_EQ(s_uploads[0].atMs, 6000u);
  EXPECT_EQ(IPref::DirtyLocationsForTests(), 0u);
}

TEST_F(PrefStoreTest, ResetDirtyCancelsPendingWritesAndRestoresDefaults) {
  Within([] {
    PrefSetFlag(FLAG_ACCT, 1);
    PrefSetFlag(FLAG_CHAR, 0);
    PrefSetWindowVisible(WINDOW_ACCT, false);
    PrefSetString(STRING_SLOT_ORDER, u"abc");
    PrefResetDirty();
    EXPECT_EQ(PrefGetFlag(FLAG_ACCT), 0u);
    EXPECT_EQ(PrefGetFlag(FLAG_CHAR), 1u);
    EXPECT_TRUE(PrefIsWindowVisible(WINDOW_ACCT));
    EXPECT_EQ(std::u16string(PrefGetString(STRING_SLOT_ORDER)), u"");
  });
  Run(40000);
  EXPECT_TRUE(s_uploads.empty());
}

TEST_F(PrefStoreTest, LoadingTheCharacterHidesItsWindowFirst) {
  Within([] {
    PrefSetWindowVisible(WINDOW_CHAR, true);
    s_msgs.clear();
    const u8 empty[] = {5, 0};
    PrefLoadCharacter(sizeof(empty), empty);
    EXPECT_FALSE(PrefIsWindowVisible(WINDOW_CHAR));
  });
  ASSERT_EQ(s_msgs.size(), 1u);
  EXPECT_EQ(s_msgs[0].id, UI_MSG_PREF_WINDOW_CHANGED);
  EXPECT_EQ(s_msgs[0].pref, WINDOW_CHAR);
}

TEST_F(PrefStoreTest, CharacterChangesAreWrittenToTheCharacterLocation) {
  Within([] { PrefSetFlag(FLAG_CHAR, 0); });
  Run(3000);
  ASSERT_EQ(s_uploads.size(), 1u);
  EXPECT_EQ(s_uploads[0].location, PREF_LOCATION_CHAR);
  EXPECT_EQ(s_uploads[0].atMs, 3000u);
}

TEST_F(PrefStoreTest, GettersAssertBeforeInitialisationAndOutOfRange) {
  Within([] {
    EXPECT_ASSERT(PrefGetFlag(PREF_FLAGS), "pref < PREF_FLAGS");
    EXPECT_ASSERT(PrefGetValue(PREF_VALUES), "pref < PREF_VALUES");
    EXPECT_ASSERT(PrefSetKeys(KEYS - 1, PrefGetKeys()), "count == KEYS");
    IPref::ResetForTests();
    EXPECT_ASSERT(PrefGetEnum(0), "s_initialized");
  });
}

TEST(PrefGraphicsDefaults, FromTheDevicesFigures) {
  struct Case {
    u32 caps, memoryBytes, m20, m21;
    PrefGraphicsDefaults expected;  // extra, post, reflections, shadow, terrain, texture
  } cases[] = {
      {0x100, 24u << 20, 1, 2, {0, 0, 0, 1, 2, 0}},
      {0x100, (24u << 20) - 0x80000, 1, 2, {0, 0, 0, 1, 2, 0}},  // rounds up to 24
      {0x100, (16u << 20) - 0x80001, 1, 1, {0, 0, 0, 1, 1, 1}},  // rounds down to 15
      {0x100 | 0x8000 | 0x800000, 64u << 20, 2, 2, {1, 1, 3, 2, 3, 0}},
      {0x100 | 0x8000 | 0x800000, 64u << 20, 1, 1, {0, 1, 2, 2, 3, 0}},
      {0x100, 32u << 20, 0, 0, {0, 0, 1, 1, 1, 0}},
      {0, 128u << 20, 1, 1, {0, 0, 0, 2, 1, 0}},
      {0x100, 8u << 20, 1, 1, {0, 0, 0, 1, 1, 2}},
  };
  for (const Case& c : cases) {
    PrefGraphicsDefaults d{};
    IPref::GraphicsDefaultsFrom(c.caps, c.memoryBytes, c.m20, c.m21, &d);
    const PrefGraphicsDefaults& e = c.expected;
    EXPECT_EQ(d.extraOption, e.extraOption) << c.caps << " " << c.memoryBytes;
    EXPECT_EQ(d.postProcess, e.postProcess) << c.caps << " " << c.memoryBytes;
    EXPECT_EQ(d.reflections, e.reflections) << c.caps << " " << c.memoryBytes;
    EXPECT_EQ(d.shadowQuality, e.shadowQuality) << c.caps << " " << c.memoryBytes;
    EXPECT_EQ(d.terrainQuality, e.terrainQuality) << c.caps << " " << c.memoryBytes;
    EXPECT_EQ(d.textureLod, e.textureLod) << c.caps << " " << c.memoryBytes;
  }
}

// ---- recording ----

class PrefRecordingTest : public PrefTest {
 protected:
  void SetUp() override {
    PrefTest::SetUp();
    m_file = std::filesystem::temp_directory_path() / ("prefrec" + std::to_string(::getpid()));
    const std::string path = m_file.string();
    m_wide.assign(path.begin(), path.end());
    Start(m_wide.c_str());
  }
  void TearDown() override {
    PrefTest::TearDown();
    std::filesystem::remove(m_file);
  }
  std::filesystem::path m_file;
  std::u16string m_wide;
};

TEST_F(PrefRecordingTest, NothingIsMarkedArmedOrWritten) {
  CPrefArchive archive;
  ASSERT_TRUE(archive.Ok());
  Within([] {
    EXPECT_TRUE(EventContextIsRecording());
    PrefSetFlag(FLAG_ACCT, 1);
    PrefSetFlag(FLAG_LOCAL, 1);
    PrefSetWindowVisible(WINDOW_ACCT, false);
    EXPECT_EQ(IPref::DirtyLocationsForTests(), 0u);
    PrefSaveLocalOnQuit();
  });
  Run(40000);
  EXPECT_TRUE(s_uploads.empty());
  // Nothing reached the archive: a restart reads the default.
  Restart();
  Within([] { EXPECT_EQ(PrefGetFlag(FLAG_LOCAL), 0u); });
}

// A window kept in its preference comes back where it was: the record's
// vertical anchor names are the other way round from the frame system's
// (y grows upward there), consistently both ways.
TEST_F(PrefStoreTest, AWindowKeptInItsPreferenceComesBackWhereItWas) {
  struct Case {
    u32 anchors;
    u32 recordFlags;  // besides visible and the placement bit
  } cases[] = {
      {FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM, PREF_WINDOW_FLAG_LEFT | PREF_WINDOW_FLAG_TOP},
      {FRAME_PLACE_RIGHT | FRAME_PLACE_TOP, PREF_WINDOW_FLAG_RIGHT | PREF_WINDOW_FLAG_BOTTOM},
      {FRAME_PLACE_LEFT | FRAME_PLACE_TOP, PREF_WINDOW_FLAG_LEFT | PREF_WINDOW_FLAG_BOTTOM},
      {0, 0},
  };
  Within([&] {
    for (const Case& c : cases) {
      const u32 frame = FrameCreate(m_frame, 0, 1, &RecordingProc, nullptr, nullptr);
      const float pos[2] = {100, 80};
      const float size[2] = {200, 150};
      FrameSetAnchoredRect(frame, pos, size, c.anchors);
      FrameLayoutPass();
      float placed[4];
      FrameGetRect(placed, frame);
      FramePlacement position{};
      FrameGetPosition(frame, &position);
      PrefWindow record{};
      PrefWindowFromFrame(WINDOW_ACCT, position, &record);
      EXPECT_EQ(record.flags & ~(PREF_WINDOW_FLAG_VISIBLE | PREF_WINDOW_FLAG_PLACEMENT),
                c.recordFlags)
          << c.anchors;
      PrefSetWindow(WINDOW_ACCT, record);
      FrameDestroy(frame);

      const u32 again = FrameCreate(m_frame, 0, 1, &RecordingProc, nullptr, nullptr);
      PrefWindow stored{};
      PrefGetWindow(WINDOW_ACCT, &stored);
      FramePlacement placement{};
      PrefWindowToFrame(stored, &placement);
      FrameSetPlacement(again, &placement);
      FrameLayoutPass();
      float back[4];
      FrameGetRect(back, again);
      for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(back[i], placed[i], 0.5f) << c.anchors << " edge " << i;
      FrameDestroy(again);
    }
  });
}

}  // namespace
