// The status indicator: the quality cell of each round trip, the tooltip's
// lines with the content's own words (no sample, a sample, an address, the
// download amount at the kilobyte/megabyte edge), the download image's
// ticks (shown from the first tick downloads run, kept 3 seconds after the
// last change, tracking ended when it hides, never while disabled), and
// its picture: the three lights and the tooltip, drawn by the real frame
// system on the headless software device.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/download/download.h"
#include "game/ui/uidnstat.h"
#include "game/ui/uigolden_util.h"
#include "game/ui/uitip.h"

namespace uidnstat_test {

using namespace uigolden;

TEST(DnStat, TheLightFollowsTheLastRoundTrip) {
  struct Case {
    u32 last, average, cell;
  } cases[] = {
      {0, 0, DNSTAT_CELL_NONE},   {0, 120, DNSTAT_CELL_GOOD},  {249, 900, DNSTAT_CELL_GOOD},
      {250, 10, DNSTAT_CELL_FAIR}, {749, 0, DNSTAT_CELL_FAIR}, {750, 100, DNSTAT_CELL_POOR},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DnStatQualityCell(c.last, c.average), c.cell) << c.last << " " << c.average;
}

// A run of ticks with the work they did.
struct TickLog {
  std::vector<std::string> work;
  u32 amount = 0;
  DnStatTickWork Work() {
    DnStatTickWork w;
    w.startTracking = [this] { work.push_back("start"); };
    w.readAmount = [this] {
      work.push_back("read");
      return amount;
    };
    w.show = [this](bool show) { work.push_back(show ? "show" : "hide"); };
    w.endTracking = [this] { work.push_back("end"); };
    return w;
  }
};

TEST(DnStat, TheDownloadImageShowsWhileDownloadsRunAndThreeSecondsAfter) {
  struct Step {
    const char* what;
    float seconds;
    bool enabled, downloading;
    u32 amount;
    std::vector<std::string> work;
    bool shown, tracking, changed;
  } steps[] = {
      {"nothing to download", 0.5f, true, false, 0, {}, false, false, false},
      {"downloads begin: tracked, read after the start", 0.5f, true, true, 0,
       {"start", "read", "show"}, true, true, false},
      {"the amount grows", 1.0f, true, true, 4096, {"read"}, true, true, true},
      {"downloads end: 2.5 s quiet", 2.5f, true, false, 4096, {"read"}, true, true, false},
      {"3.0 s quiet still shows", 0.5f, true, false, 4096, {"read"}, true, true, false},
      {"past 3 s: hidden, tracking ended", 0.25f, true, false, 4096, {"read", "hide", "end"},
       false, false, false},
      {"quiet again: nothing", 5.0f, true, false, 4096, {}, false, false, false},
      {"a new download counts afresh", 0.1f, true, true, 100, {"start", "read", "show"}, true,
       true, true},
      {"disabled: hidden at once", 0.1f, false, true, 200, {"hide", "end"}, false, false, false},
      {"disabled: never shown", 0.1f, false, true, 300, {}, false, false, false},
  };
  DnStatDownload download = {std::numeric_limits<float>::infinity(), 0, false};
  bool tracking = false;
  TickLog log;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    log.work.clear();
    log.amount = s.amount;
    const bool changed =
        DnStatTick(&download, &tracking, s.seconds, s.enabled, s.downloading, log.Work());
    EXPECT_EQ(log.work, s.work);
    EXPECT_EQ(download.shown, s.shown);
    EXPECT_EQ(tracking, s.tracking);
    EXPECT_EQ(changed, s.changed);
  }
}

TEST(DnStat, DisablingEndsTheModulesTrackingAtOnce) {
  DnStatEnable(true);
  DnStatDownload download = {std::numeric_limits<float>::infinity(), 0, false};
  bool tracking = false;
  TickLog log;
  DnStatTick(&download, &tracking, 0.1f, true, true, log.Work());
  ASSERT_TRUE(tracking);
  DnStatEnable(false);
  EXPECT_FALSE(DnStatIsEnabled());
  EXPECT_FALSE(DnStatIsTracking());
  DnStatEnable(true);
  EXPECT_TRUE(DnStatIsEnabled());
}

// The tooltip's lines in the content's words.
TEST_F(UiGoldenTest, DnStatTipLines) {
  if (IsSkipped())
    return;
  struct Case {
    const char* what;
    u32 last, average;
    const char16_t* address;
    u32 amount;
    std::u16string text;
  } cases[] = {
      {"no sample, nothing downloaded", 0, 0, u"", 0, u"Frame rate: 60 frames a second"},
      {"a sample", 180, 200, u"", 0,
       u"Frame rate: 60 frames a second\n\nRound trip: 180 ms (average 200 ms)"},
      {"an address", 0, 0, u"192.0.2.10", 0,
       u"Frame rate: 60 frames a second\n\nGame server: 192.0.2.10"},
      {"1,023,999 bytes", 0, 0, u"", 1023999,
       u"Frame rate: 60 frames a second\n\nDownloaded: 999 KB"},
      {"1,024,000 bytes", 0, 0, u"", 1024000,
       u"Frame rate: 60 frames a second\n\nDownloaded: 1.0 MB"},
      {"1,536,000 bytes", 0, 0, u"", 1536000,
       u"Frame rate: 60 frames a second\n\nDownloaded: 1.5 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextBuffer tip;
    DnStatBuildTip(&tip, 60, c.last, c.average, c.address, c.amount);
    EXPECT_EQ(content.Decode(tip.Ptr()), c.text);
  }
}

// The three lights (good, fair, poor) beside an indicator without a
// sample, and the tooltip with every line.
TEST_F(UiGoldenTest, DnStatLightsAndTip) {
  if (IsSkipped())
    return;
  const u32 samples[4][2] = {{120, 130}, {400, 380}, {900, 800}, {0, 0}};
  const u32 cells[4] = {DNSTAT_CELL_GOOD, DNSTAT_CELL_FAIR, DNSTAT_CELL_POOR, DNSTAT_CELL_NONE};
  for (u32 i = 0; i < 4; ++i) {
    const u32 light = FrameCreate(desk, 0, 40 + i, &DnStatProc, nullptr, nullptr);
    ASSERT_TRUE(light);
    Place(light, 8 + 24.0f * float(i), 8, DNSTAT_SIZE, DNSTAT_SIZE);
    DnStatSetRoundTrips(light, samples[i][0], samples[i][1]);
    EXPECT_EQ(DnStatGetCell(light), cells[i]);
    EXPECT_TRUE(FrameHasTooltip(light));
    const u32 image = FrameGetChild(light, DNSTAT_CHILD_DOWNLOAD);
    ASSERT_TRUE(image);
    EXPECT_FALSE(FrameIsShown(image)) << "no download";
    const float avail[2] = {100, 100};
    float size[2] = {0, 0};
    FrameMeasure(size, light, avail);
    EXPECT_EQ(size[0], float(DNSTAT_SIZE));
    EXPECT_EQ(size[1], float(DNSTAT_SIZE));
  }
  TextBuffer text;
  DnStatBuildTip(&text, 60, 180, 200, u"192.0.2.10", 1536000);
  const u32 tip = FrameCreate(desk, 0, 50, &UiTipTextProc, const_cast<char16_t*>(text.Ptr()),
                              nullptr);
  ASSERT_TRUE(tip);
  Settle();
  const float avail[2] = {1000, 1000};
  float size[2] = {0, 0};
  FrameMeasure(size, tip, avail);
  EXPECT_LE(size[0], UI_TIP_WIDTH);
  Place(tip, 8, 32, std::ceil(size[0]), std::ceil(size[1]));
  Settle();
  ExpectPicture("ui_dnstat", u32(std::ceil(size[0])) + 16, u32(std::ceil(size[1])) + 40);
}

}  // namespace uidnstat_test
