// The message panel over the UI state frame with the content's words, art
// and forms: the announcements of a small file (one for another language
// left out), the week's two rotation entries, the first entry open, a click
// that opens another, and its golden picture on the headless software
// device (QV_GPU_WRITE_GOLDEN=1 rewrites it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/time.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "game/ui/account/actmotd.h"
#include "game/ui/uigolden_util.h"

namespace actmotd_panel_test {
namespace {

using namespace uigolden;

// 2026-07-10 08:00 UTC: no calendar window.
constexpr u64 JULY_MORNING = 0x1dd10421b20c000ull;

class MotdPanelTest : public UiGoldenTest {
 protected:
  void SetUp() override {
    UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    TimeUseSimulated();
    TimeSetSimulated(JULY_MORNING, 1000);
    // The login service's file: two announcements for everyone, one for
    // German clients only, and the chat filter's own section.
    const std::string file =
        "[chatfilter]\nnoob = Censor\n"
        "[Welcome]\nexact =\npartial =\nheader = Welcome to the valley\n"
        "text = \"The north gate is open again, and the warden waits.\"\n"
        "[Deutsch]\nexact = LangGerman\nheader = Nur auf Deutsch\ntext = Hallo\n"
        "[Patch]\nexact =\npartial = LangEnglish LangFrench\nheader = Patch notes\n"
        "text = Faster loading\n";
    std::vector<u8> bytes = {0xFF, 0xFE};
    for (char c : file) {
      bytes.push_back(u8(c));
      bytes.push_back(0);
    }
    content.Store(10, bytes);
  }
  void TearDown() override {
    TimeUseReal();
    UiGoldenTest::TearDown();
  }
  u32 Panel() {
    const u32 panel = FrameCreate(game, 0, 40, &ActMotdProc, nullptr, u"Motd");
    EXPECT_TRUE(panel);
    Place(panel, 20, 20, 330, 300);
    Settle();
    // The fade-in ends.
    for (int i = 0; i < 4; ++i)
      IFrame::SysDrawFrame(0.25f);
    return panel;
  }
  static u32 Entry(u32 panel, u32 n) {
    return FrameGetChild(CtlViewGetPage(FrameGetChild(panel, 1)), n);
  }
  static bool BodyShown(u32 entry) { return FrameIsVisible(FrameGetChild(entry, 2)); }
};

TEST_F(MotdPanelTest, TheFilesAnnouncementsThenTheWeeksFirstOneOpen) {
  if (IsSkipped())
    return;
  const u32 panel = Panel();
  EXPECT_EQ(FrameGetOpacity(panel), 1.0f);
  std::vector<u32> entries;
  for (u32 n = 0; n < 8; ++n)
    if (const u32 e = Entry(panel, n))
      entries.push_back(e);
  ASSERT_EQ(entries.size(), 4u) << "two of the file's, one of each rotation";
  EXPECT_TRUE(BodyShown(entries[0]));
  for (u32 n = 1; n < entries.size(); ++n)
    EXPECT_FALSE(BodyShown(entries[n])) << n;
  // The expand box opens an entry, and again closes it.
  const u32 expand = FrameGetChild(entries[1], 0);
  FrameSendMessage(expand, CTLBTN_MSG_CLICK, nullptr, nullptr);
  Settle();
  EXPECT_TRUE(BodyShown(entries[1]));
  FrameSendMessage(expand, CTLBTN_MSG_CLICK, nullptr, nullptr);
  Settle();
  EXPECT_FALSE(BodyShown(entries[1]));
}

TEST_F(MotdPanelTest, GoldenTwoAnnouncements) {
  if (IsSkipped())
    return;
  ExpectFrame(Panel(), "act_motd");
}

}  // namespace
}  // namespace actmotd_panel_test
