// The loading screen on the headless software device with the content's own
// words, art and forms: the progress lines and their pace on the simulated
// clock, the server address, the background's choice between the map
// preview and the region picture, the layout of a narrow screen, the close
// and the golden picture (testdata/ld_loading.png; QV_GPU_WRITE_GOLDEN=1
// rewrites it).
#include "game/ui/loading/ldframe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/os/net/addr.h"
#include "base/rtl/array.h"
#include "engine/controls/ctlprogress.h"
#include "engine/controls/ctltext.h"
#include "engine/gr/grdevice.h"
#include "engine/map/map.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/const/consttest_util.h"
#include "game/const/schema/consttables.h"
#include "game/mission/missionint.h"
#include "game/ui/uigolden_util.h"
#include "platform/sys/clock.h"
#include "tools/testing/qvtest.h"

namespace {

using namespace uigolden;

// The download module's figures as the test sets them, and what the screen
// asked of it.
struct FakeDownload {
  u32 stamp = 0, percent = 0, state = 0, bytes = 0, rate = 0;
  s32 remaining = -1;
  u32 reads = 0;
  std::vector<std::string> calls;
};
FakeDownload& Fake() {
  static FakeDownload s_fake;
  return s_fake;
}
const LdDownloadOps FAKE_OPS = {
    [] { Fake().calls.push_back("cancel"); }, [] { Fake().calls.push_back("manifests"); },
    [](bool hold, bool screen) {
      Fake().calls.push_back(std::string("track ") + (hold ? "1" : "0") + (screen ? " 1" : " 0"));
    },
    [] { Fake().calls.push_back("end"); },
    [](u32* stamp, u32* percent, u32* state, u32* bytes, u32* rate, s32* remaining) {
      const FakeDownload& f = Fake();
      *stamp = f.stamp;
      *percent = f.percent;
      *state = f.state;
      *bytes = f.bytes;
      *rate = f.rate;
      *remaining = f.remaining;
      ++Fake().reads;
    }};

std::u16string Stored(u32 text) {
  TArray<char16_t> stored;
  FrameSendMessage(text, CTLTEXT_MSG_GET_TEXT, nullptr, &stored);
  return std::u16string(stored.Ptr(), stored.Count() ? stored.Count() - 1 : 0);
}

std::u16string Line(u32 textId, std::vector<u32> params = {}) {
  LdTextLine line = {textId, u32(params.size()), {0, 0, 0}};
  for (size_t i = 0; i < params.size(); ++i)
    line.params[i] = params[i];
  return LdFrameEncode(line);
}

class LdFrameTest : public UiGoldenTest {
 protected:
  void SetUp() override {
    UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    Fake() = FakeDownload();
    LdFrameSetDownloadOps(&FAKE_OPS);
    // The demo's missions, for their names.
    ConstTestLoad("mission", ReadContent("const/mission.tsv"));
    IMissionGetState()->hasServerAddress = false;
  }
  void TearDown() override {
    if (FrameIsValid(screen))
      FrameDestroy(screen);
    if (FrameIsValid(host))
      FrameDestroy(host);
    if (MapIsCreated())
      MapDestroy();
    IMissionGetState()->hasServerAddress = false;
    LdFrameSetDownloadOps(nullptr);
    ConstTablesReset();
    // The machine's clock for the next test: the fixture's text and file
    // loads wait on it, and a simulated one that nobody moves never ends
    // their waits.
    if (simulated)
      SysClockUseReal();
    UiGoldenTest::TearDown();
  }
  // The screen filling a frame of w x h at the bottom-left of the desk, as
  // it fills the UI state frame.
  u32 Open(LdLoadStart start, float w = 400, float h = 240) {
    if (FrameIsValid(host))
      FrameDestroy(host);
    host = FrameCreate(game, 0, 30, &HostProc, nullptr, nullptr);
    const float pos[2] = {24, 24};
    const float size[2] = {w, h};
    FrameSetRect(host, pos, size);
    screen = FrameCreate(host, FRAME_STYLE_FILL_PARENT, UI_STATE_CHILD_LOADING, &LdFrameProc,
                         &start, nullptr);
    FrameLayoutPass();
    return screen;
  }
  static u32 HostProc(const FrameMsgHeader* hdr, void* msg, void* param) {
    return FrameCallBaseProc(hdr, msg, param);
  }
  u32 host = 0;
  u32 Child(u32 id) { return FrameGetChild(screen, id); }
  // Switches to the simulated clock (the pictures' tests keep the real one,
  // which the text and file loads of the fixture wait on).
  void Simulate() {
    SysClockSimulate(5000);
    simulated = true;
  }
  // One tick of the screen after `ms` (of the simulated clock when it runs).
  void Tick(u32 ms) {
    if (simulated)
      SysClockAdvance(ms);
    FrameTick(ms);
  }
  bool simulated = false;
  static void SetServer(u32 ip) {
    SockAddr a;
    AddrFromIpv4(&a, ip, 6112);
    IMissionGetState()->serverAddress = a;
    IMissionGetState()->hasServerAddress = true;
  }
  u32 screen = 0;
};

// Which line each download state shows, and the kilobyte and megabyte
// figures on either side of 1024000 bytes.
TEST(LdFrameLines, ProgressAndRemainingLines) {
  struct Case {
    u32 state, bytes, rate;
    bool shown;
    LdTextLine line;
  };
  const Case cases[] = {
      {0, 0, 0, true, {680, 0, {0, 0, 0}}},
      {2, 0, 0, true, {681, 2, {0, 0, 0}}},
      {2, 1023, 511, true, {681, 2, {0, 0, 0}}},
      {2, 1024, 512, true, {681, 2, {1, 1, 0}}},
      {2, 1023999, 1535, true, {681, 2, {999, 1, 0}}},
      {2, 1024000, 1536, true, {682, 3, {1, 0, 2}}},
      {2, 1535999, 0, true, {682, 3, {1, 4, 0}}},
      {2, 1536000, 0, true, {682, 3, {1, 5, 0}}},
      {2, 10240000, 102400, true, {682, 3, {10, 0, 100}}},
      // The largest figures: no word wraps round.
      {2, 0xFFFFFFFF, 0xFFFFFFFF, true, {682, 3, {4194, 3, 4194304}}},
      {3, 5, 5, true, {683, 0, {0, 0, 0}}},
      {4, 5, 5, true, {684, 0, {0, 0, 0}}},
      {5, 5, 5, true, {685, 0, {0, 0, 0}}},
      {1, 5, 5, false, {}},
      {6, 5, 5, false, {}},
      {0xFFFFFFFF, 5, 5, false, {}},
  };
  for (const Case& c : cases) {
    LdTextLine line = {7, 9, {9, 9, 9}};
    EXPECT_EQ(LdFrameProgressLine(c.state, c.bytes, c.rate, &line), c.shown) << c.state;
    if (!c.shown)
      continue;
    EXPECT_EQ(line.textId, c.line.textId) << c.state << " " << c.bytes;
    ASSERT_EQ(line.count, c.line.count) << c.state << " " << c.bytes;
    for (u32 i = 0; i < line.count; ++i)
      EXPECT_EQ(line.params[i], c.line.params[i]) << c.bytes << " " << c.rate << " param " << i;
  }
  const struct {
    s32 remaining;
    u32 textId, count, value;
  } remaining[] = {{-1, 1, 0, 0}, {-7, 1, 0, 0}, {0, 686, 1, 0}, {12, 686, 1, 12}};
  for (const auto& r : remaining) {
    const LdTextLine line = LdFrameRemainingLine(r.remaining);
    EXPECT_EQ(line.textId, r.textId) << r.remaining;
    EXPECT_EQ(line.count, r.count) << r.remaining;
    EXPECT_EQ(line.params[0], r.value) << r.remaining;
  }
}

// The region word of the mission's record picks the picture; a region
// outside 1..26 and a mission id past the table (from the server) get the
// default.
TEST(LdFrameLines, RegionPictureOfAMission) {
  ConstTablesReset();
  ConstTestLoad("mission", "row\tregion\n0\t0\n3\t1\n4\t5\n5\t26\n6\t27\n855\t12\n");
  const struct {
    u32 mission, art;
  } cases[] = {{0, 134761}, {3, 134767},   {4, 134763},        {5, 369352},
               {6, 134761}, {855, 205497}, {MISSIONS, 134761}, {0xFFFFFFFF, 134761}};
  for (const auto& c : cases)
    EXPECT_EQ(LdFrameRegionArt(c.mission), c.art) << c.mission;
  ConstTablesReset();
}

// The screen's start and end: the download tracking and the frame-rate
// metric kept for its lifetime.
TEST_F(LdFrameTest, CreationAndDestruction) {
  if (IsSkipped())
    return;
  GrDeviceSetModeMetric(nullptr, GR_MODE_FULLSCREEN, GR_METRIC_FPS_LIMIT, 30);
  GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_FPS_LIMIT, 30);
  Open({0, 0, 1});
  EXPECT_EQ(LdFrameGet(), screen);
  EXPECT_EQ(Fake().calls, (std::vector<std::string>{"cancel", "manifests", "track 1 1"}));
  EXPECT_EQ(GrDeviceGetModeMetric(nullptr, GR_MODE_FULLSCREEN, GR_METRIC_FPS_LIMIT), 60u);
  EXPECT_EQ(GrDeviceGetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_FPS_LIMIT), 60u);
  for (u32 id :
       {LD_CHILD_HEADER, LD_CHILD_SERVER, LD_CHILD_PROGRESS, LD_CHILD_MISSION,
        LD_CHILD_PROGRESS_TEXT, LD_CHILD_REMAINING_TEXT, LD_CHILD_BACKGROUND, LD_CHILD_FOOTER})
    EXPECT_TRUE(Child(id)) << id;
  EXPECT_FALSE(FrameIsShown(Child(LD_CHILD_SERVER))) << "no address yet";
  EXPECT_EQ(Stored(Child(LD_CHILD_PROGRESS_TEXT)), Line(680));
  EXPECT_EQ(Stored(Child(LD_CHILD_REMAINING_TEXT)), Line(680));
  FrameDestroy(screen);
  EXPECT_EQ(LdFrameGet(), 0u);
  EXPECT_EQ(Fake().calls.back(), "end");
  EXPECT_EQ(GrDeviceGetModeMetric(nullptr, GR_MODE_FULLSCREEN, GR_METRIC_FPS_LIMIT), 30u);
  EXPECT_EQ(GrDeviceGetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_FPS_LIMIT), 30u);
}

// Progress texts change at most ten times a second and only when the
// download's figures changed; a state without a line leaves the lines and
// a percent above 100 fills the bar.
TEST_F(LdFrameTest, ProgressTextsFollowNewFiguresAtMostTenTimesASecond) {
  if (IsSkipped())
    return;
  Simulate();
  Open({0, 0, 0});
  const u32 progress = Child(LD_CHILD_PROGRESS_TEXT), remaining = Child(LD_CHILD_REMAINING_TEXT);
  const u32 bar = Child(LD_CHILD_PROGRESS);
  struct Step {
    const char* what;
    u32 ms, stamp, percent, state, bytes;
    s32 count;
    std::u16string progress, remaining;
    u32 bar;
  };
  const Step steps[] = {
      {"new figures after 100 ms", 100, 1, 10, 2, 2048, 3, Line(681, {2, 0}), Line(686, {3}), 10},
      {"new figures 50 ms later wait", 50, 2, 20, 2, 4096, 2, Line(681, {2, 0}), Line(686, {3}),
       10},
      {"and show 100 ms after the last", 50, 2, 20, 2, 4096, 2, Line(681, {4, 0}), Line(686, {2}),
       20},
      {"the same stamp a second later changes nothing", 1000, 2, 99, 3, 0, 0, Line(681, {4, 0}),
       Line(686, {2}), 20},
      {"unknown remaining count", 100, 3, 30, 2, 2048000, -1, Line(682, {2, 0, 0}), Line(1), 30},
      {"a state without a line keeps both lines", 100, 4, 40, 9, 0, 5, Line(682, {2, 0, 0}),
       Line(1), 40},
      {"a percent above 100 fills the bar", 100, 5, 250, 4, 0, 0, Line(684), Line(686, {0}), 100},
  };
  for (const Step& s : steps) {
    FakeDownload& f = Fake();
    f.stamp = s.stamp;
    f.percent = s.percent;
    f.state = s.state;
    f.bytes = s.bytes;
    f.remaining = s.count;
    Tick(s.ms);
    EXPECT_EQ(Stored(progress), s.progress) << s.what;
    EXPECT_EQ(Stored(remaining), s.remaining) << s.what;
    u32 current = 0;
    FrameSendMessage(bar, CTL_PROGRESS_MSG_GET_CURRENT, nullptr, &current);
    EXPECT_EQ(current, s.bar) << s.what;
  }
  // A new stamp on every 10-ms tick for a second: ten changes.
  std::u16string last = Stored(progress);
  u32 changes = 0;
  for (u32 i = 1; i <= 100; ++i) {
    Fake().stamp = 100 + i;
    Fake().state = 2;
    Fake().bytes = i * 1024;
    Tick(10);
    if (Stored(progress) != last)
      ++changes;
    last = Stored(progress);
  }
  EXPECT_EQ(changes, 10u);
}

// The address appears on the first tick after the mission client knows it,
// as a literal text, and stays as it was.
TEST_F(LdFrameTest, ServerAddressAppearsOnce) {
  if (IsSkipped())
    return;
  Simulate();
  Open({0, 0, 0});
  const u32 server = Child(LD_CHILD_SERVER);
  Tick(100);
  EXPECT_FALSE(FrameIsShown(server));
  SetServer(0x0A010203);
  Tick(100);
  EXPECT_TRUE(FrameIsShown(server));
  const std::u16string first = TextEncodeParams(8, TEXT_PARAM_STR1, u"10.1.2.3");
  EXPECT_EQ(Stored(server), first);
  SetServer(0x7F000001);
  Tick(100);
  Tick(100);
  EXPECT_EQ(Stored(server), first);
  // Nothing is read once the close is asked for.
  const u32 reads = Fake().reads;
  FrameSendMessage(screen, LD_MSG_CLOSE, nullptr, nullptr);
  Tick(100);
  EXPECT_EQ(Fake().reads, reads);
}

// Control message 70 fades the screen out over 1.5 s and then destroys it,
// which ends the download tracking.
TEST_F(LdFrameTest, CloseFadesOutThenDestroys) {
  if (IsSkipped())
    return;
  Open({0, 0, 0});
  FrameSendMessage(screen, LD_MSG_CLOSE, nullptr, nullptr);
  IFrame::SysDrawFrame(1.0f);
  EXPECT_TRUE(FrameIsValid(screen)) << "still fading";
  EXPECT_LT(FrameGetOpacity(screen), 1.0f);
  EXPECT_EQ(LdFrameGet(), screen);
  IFrame::SysDrawFrame(0.6f);
  IFrame::SysDrawFrame(0.016f);
  EXPECT_FALSE(FrameIsValid(screen));
  EXPECT_EQ(LdFrameGet(), 0u);
  EXPECT_EQ(Fake().calls.back(), "end");
}

// The background is a preview of the map only when asked, for any mission
// but 855, and when the device can read its back buffer; else the region's
// picture (1024 x 768).
TEST_F(LdFrameTest, MapPreviewOnlyWhenTheDeviceCanReadItsBackBuffer) {
  if (IsSkipped())
    return;
  ASSERT_TRUE(GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & 0x80000)
      << "the software device reads its back buffer";
  ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));
  struct Case {
    const char* what;
    LdLoadStart start;
    bool preview;
  };
  const Case cases[] = {
      {"preview asked", {0, 1, 0}, true},
      {"no preview asked", {0, 0, 0}, false},
      {"mission 855", {855, 1, 0}, false},
      {"mission past the table", {MISSIONS + 5, 1, 0}, true},
  };
  for (const Case& c : cases) {
    Open(c.start);
    const float none[2] = {0, 0};
    float natural[2];
    FrameMeasure(natural, Child(LD_CHILD_BACKGROUND), none);
    if (c.preview) {
      EXPECT_EQ(natural[0], float(GrDeviceGetMetric(nullptr, GR_METRIC_WIDTH))) << c.what;
      EXPECT_EQ(natural[1], float(GrDeviceGetMetric(nullptr, GR_METRIC_HEIGHT))) << c.what;
    } else {
      EXPECT_EQ(natural[0], 1024.0f) << c.what;
      EXPECT_EQ(natural[1], 768.0f) << c.what;
    }
    FrameDestroy(screen);
    screen = 0;
  }
}

// A device that cannot read its back buffer (the recording device reports
// no such capability) gives the region picture even when a preview is
// asked; no map is needed then.
class LdFrameNoReadBackTest : public ctltest::CtlTextFixture {};

TEST_F(LdFrameNoReadBackTest, RegionPictureWithoutTheCapability) {
  LdFrameSetDownloadOps(&FAKE_OPS);
  ASSERT_FALSE(GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & 0x80000);
  GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_WIDTH, 640);
  GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, 480);
  GrDeviceSetMode(nullptr, GR_MODE_WINDOWED);
  GrDeviceValidate(nullptr);
  ASSERT_NE(GrDeviceGetMetric(nullptr, GR_METRIC_WIDTH), 0u);
  ASSERT_NE(GrDeviceGetMetric(nullptr, GR_METRIC_HEIGHT), 0u);
  ASSERT_FALSE(MapIsCreated());
  LdLoadStart start = {0, 1, 0};
  const u32 screen = FrameCreate(parent, 0, 0, &LdFrameProc, &start, nullptr);
  const float none[2] = {0, 0};
  float natural[2];
  FrameMeasure(natural, FrameGetChild(screen, LD_CHILD_BACKGROUND), none);
  EXPECT_EQ(natural[0], 1024.0f);
  EXPECT_EQ(natural[1], 768.0f);
  FrameDestroy(screen);
  LdFrameSetDownloadOps(nullptr);
}

// A narrow screen hides the remaining-work line instead of letting it run
// into the progress line.
TEST_F(LdFrameTest, NarrowScreenHidesTheRemainingLine) {
  if (IsSkipped())
    return;
  Open({0, 0, 0}, 720, 200);
  Fake().stamp = 1;
  Fake().state = 2;
  Fake().bytes = 1000 * 1024;
  Fake().rate = 20 * 1024;
  Fake().remaining = 123;
  Tick(100);
  const struct {
    float width;
    bool shown;
  } cases[] = {{720, true}, {240, false}, {400, true}, {200, false}};
  for (const auto& c : cases) {
    const float pos[2] = {24, 24};
    const float size[2] = {c.width, 200};
    FrameSetRect(host, pos, size);
    Settle();
    EXPECT_EQ(FrameIsShown(Child(LD_CHILD_REMAINING_TEXT)), c.shown) << c.width;
    if (!c.shown)
      continue;
    float progress[4], remaining[4];
    FrameGetRect(progress, Child(LD_CHILD_PROGRESS_TEXT));
    FrameGetRect(remaining, Child(LD_CHILD_REMAINING_TEXT));
    EXPECT_LE(progress[2], remaining[0]) << c.width;
  }
}

// The screen at 400 x 240 with its progress lines, the server's address,
// the mission's name, the default region picture and both bands.
TEST_F(LdFrameTest, Golden) {
  if (IsSkipped())
    return;
  Open({1, 0, 0});
  Fake().stamp = 1;
  Fake().percent = 45;
  Fake().state = 2;
  Fake().bytes = 1536000;
  Fake().rate = 64 * 1024;
  Fake().remaining = 7;
  SetServer(0x7F000001);
  Tick(100);
  ExpectFrame(host, "ld_loading");
}

}  // namespace
