// Tab pages: tabs shrinking to fit, the single-tab style, choosing pages.
#include "engine/controls/ctlpage.h"

#include <map>
#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltest_util.h"

namespace {

using namespace ctltest;

class CtlPageTest : public CtlTextFixture {
 protected:
  u32 MakePages(u32 styles, float width = 150) {
    u32 f = FrameCreate(parent, styles, 1, &CtlPageProc, nullptr, nullptr);
    Place(f, 0, 0, width, 100);
    return f;
  }
  // A page and a tab whose label measures `labelWidth`.
  u32 AddPage(u32 control, s32 code, float labelWidth) {
    u32 page = CtlPageAddPage(control, nullptr, 0, code, &TestProc, nullptr);
    tabWidths[FrameGetChild(control, ~u32(code))] = labelWidth;
    return page;
  }
  void AnswerTabWidths() {
    // A class on each tab answers its measure before the button does.
    s_widths = &tabWidths;
  }
  static u32 TabWidthProc(const FrameMsgHeader* hdr, void* msg, void* param) {
    if (hdr->msgId == FRAME_MSG_MEASURE && s_widths->count(hdr->frameId)) {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      m->outDims[0] = (*s_widths)[hdr->frameId];
      m->outDims[1] = 20;
      return 0;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }
  static s32 Current(u32 control) {
    s32 code = -5;
    FrameSendMessage(control, CTL_PAGE_MSG_GET_CURRENT, nullptr, &code);
    return code;
  }
  std::map<u32, float> tabWidths;
  static inline std::map<u32, float>* s_widths = nullptr;
};

TEST_F(CtlPageTest, TabsShrinkToTheRowTheWidestFirst) {
  u32 control = MakePages(0);
  // Measured with the button's borders of 4 on each side: 100, 60 and 40.
  const float widths[3] = {92, 52, 32};
  std::vector<u32> tabs;
  for (s32 code = 0; code < 3; ++code) {
    AddPage(control, code, widths[code]);
    tabs.push_back(FrameGetChild(control, ~u32(code)));
    FrameAddClass(tabs.back(), &TabWidthProc, 0);
  }
  AnswerTabWidths();
  Redraw();
  std::vector<float> placed;
  for (u32 tab : tabs) {
    auto r = Rect(tab);
    placed.push_back(r[2] - r[0]);
  }
  EXPECT_EQ(placed, (std::vector<float>{50, 50, 40}));
  // The tabs sit along the top, the pages below them.
  EXPECT_EQ(Rect(tabs[0])[3], 100);
  auto page = Rect(FrameGetChild(control, 0));
  EXPECT_EQ(page[3], 80);
}

TEST_F(CtlPageTest, ASingleTabHidesUntilASecondPageComes) {
  u32 control = MakePages(CTL_PAGE_STYLE_HIDE_SINGLE_TAB);
  AddPage(control, 0, 30);
  EXPECT_FALSE(FrameIsShown(FrameGetChild(control, ~0u)));
  EXPECT_EQ(Current(control), 0);
  EXPECT_TRUE(FrameIsShown(FrameGetChild(control, 0)));
  Redraw();
  EXPECT_EQ(Rect(FrameGetChild(control, 0))[3], 100);  // the whole height
  AddPage(control, 1, 30);
  EXPECT_TRUE(FrameIsShown(FrameGetChild(control, ~0u)));
  EXPECT_TRUE(FrameIsShown(FrameGetChild(control, ~1u)));
  EXPECT_FALSE(FrameIsShown(FrameGetChild(control, 1)));
}

TEST_F(CtlPageTest, AClickOnATabShowsItsPage) {
  u32 control = MakePages(0);
  AddPage(control, 0, 30);
  AddPage(control, 5, 30);
  NotifyLog().clear();
  const u32 tab5 = FrameGetChild(control, ~5u);
  CtlSendMsg70Void(tab5);
  EXPECT_EQ(Current(control), 5);
  EXPECT_TRUE(FrameIsShown(FrameGetChild(control, 5)));
  EXPECT_FALSE(FrameIsShown(FrameGetChild(control, 0)));
  EXPECT_EQ(CtlGetMsg72(tab5), 1u);
  EXPECT_EQ(CtlGetMsg72(FrameGetChild(control, ~0u)), 0u);
  std::vector<std::pair<u32, u32>> notes;
  for (const Notified& n : NotifyLog()) {
    if (n.frameId == control)
      notes.push_back({n.notifyId, n.value});
  }
  EXPECT_EQ(notes, (std::vector<std::pair<u32, u32>>{{CTL_PAGE_NOTIFY_CHOSEN, 5}}));
  // The current page's tab again: nothing.
  NotifyLog().clear();
  CtlSendMsg70Void(tab5);
  for (const Notified& n : NotifyLog())
    EXPECT_NE(n.notifyId == CTL_PAGE_NOTIFY_CHOSEN && n.frameId == control, true);
  // Showing by message sends nothing; a disabled tab does not click.
  FrameSendMessage(control, CTL_PAGE_MSG_SHOW_PAGE, FrameMsgValue(0), nullptr);
  EXPECT_EQ(Current(control), 0);
  FrameSendMessage(control, CTL_PAGE_MSG_DISABLE_TAB, FrameMsgValue(5), nullptr);
  CtlSendMsg70Void(tab5);
  EXPECT_EQ(Current(control), 0);
  s32 pageCode = 0;
  FrameSendMessage(control, CTL_PAGE_MSG_PAGE_OF_TAB, FrameMsgValue(~5u), &pageCode);
  EXPECT_EQ(pageCode, 5);
  EXPECT_ASSERT(FrameSendMessage(control, CTL_PAGE_MSG_SHOW_PAGE, FrameMsgValue(~5u), nullptr),
                "!IsBtnCode(code)");
}

TEST_F(CtlPageTest, TheQuerySenderGivesEachCodesPage) {
  const u32 control = MakePages(0);
  const u32 first = AddPage(control, 0, 40);
  const u32 second = AddPage(control, 3, 40);
  EXPECT_EQ(CtlSendMsg74Query(control, 0), first);
  EXPECT_EQ(CtlSendMsg74Query(control, 3), second);
  EXPECT_EQ(CtlSendMsg74Query(control, 1), 0u) << "no page of that code";
}

}  // namespace

namespace {

using CtlPageGoldenTest = ctltest::CtlGoldenTest;

TEST_F(CtlPageGoldenTest, ThreeTabsWithTheSecondChosen) {
  if (IsSkipped())
    return;
  u32 control = FrameCreate(desk, 0, 1, &CtlPageProc, nullptr, nullptr);
  Place(control, 4, 4, 150, 88);
  const char16_t* labels[] = {u"Skills", u"Items", u"Map"};
  for (s32 code = 0; code < 3; ++code) {
    CtlPageAddPage(control, nullptr, 0, code, &ctltest::PaintedProc, nullptr);
    CtlBtnSetText(FrameGetChild(control, ~u32(code)), labels[code]);
  }
  CtlSendMsg70Void(FrameGetChild(control, ~1u));
  ExpectPicture("tab_pages");
}

}  // namespace
