// Golden pictures of the credits over the content's words, art and forms
// on the headless software device (testdata/, QV_GPU_WRITE_GOLDEN=1
// rewrites them): the browsing dialog on chapter 2 and a frame of chapter
// 4's roll partway through, on the simulated clock.
#include "base/rtl/time.h"
#include "game/const/consttest_util.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/credits/credits.h"
#include "game/ui/uigolden_util.h"

namespace credits_golden {

class CreditsGoldenTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    ConstTablesReset();
    for (const char* table : {"credits", "chapter"})
      ConstTestLoad(table, uigolden::ReadContent(std::string("const/") + table + ".tsv"));
    uigolden::UiGoldenTest::SetUp();
  }
  void TearDown() override {
    if (m_window && FrameIsValid(m_window))
      FrameDestroy(m_window);
    uigolden::UiGoldenTest::TearDown();
    ConstTablesReset();
  }
  u32 m_window = 0;
};

TEST_F(CreditsGoldenTest, TheBrowsingDialog) {
  if (IsSkipped())
    return;
  m_window = FrameCreate(root, CREDITS_STYLE_BROWSE | 0x20, 200, &CreditsProc, nullptr, nullptr);
  ASSERT_NE(m_window, 0u);
  FrameAddClass(m_window, &UiCtlDlgProc, 0x59);
  Place(m_window, 40, 40, CREDITS_BROWSE_SIZE, CREDITS_BROWSE_SIZE);
  FrameSendMessage(m_window, CREDITS_MSG_CHAPTER, FrameMsgValue(2), nullptr);
  ExpectFrame(m_window, "credits_browse");
}

TEST_F(CreditsGoldenTest, AFrameOfTheRoll) {
  if (IsSkipped())
    return;
  TimeUseSimulated();
  TimeSetSimulated(TimeSecondsToFileTime(100), 1000);
  // The roll inside a plain frame of its size, whose picture is taken.
  m_window = FrameCreate(root, 0, 200, &FrameBaseProc, nullptr, nullptr);
  Place(m_window, 40, 40, 400, 240);
  const u32 roll = FrameCreate(m_window, 0x80, 1, &CreditsProc, nullptr, nullptr);
  ASSERT_NE(roll, 0u);
  Place(roll, 0, 0, 400, 240);
  FrameSendMessage(roll, CREDITS_MSG_CHAPTER, FrameMsgValue(4), nullptr);
  Settle();
  // Halfway through at 16 units a second, on the simulated clock.
  float position = 0, end = 0;
  CreditsGetRoll(roll, &position, &end);
  ASSERT_GT(end, 0.0f);
  TimeAdvance(u32(end / 2 / CREDITS_ROLL_SPEED * 1000));
  FrameTick(16);
  TimeUseReal();
  ExpectFrame(m_window, "credits_roll");
}

}  // namespace credits_golden
