// The mission choice window: the random mission and foe option resolved
// to listed ones, mission ids the list cannot hold left out with a log
// line, the random entry chosen at first so Confirm always answers, a
// double click confirming, and Cancel answering nothing; an entry's hover
// highlight, the mission names' text style and the foe panel's insets.
#include "game/ui/game/gmselectmission.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framepriv.h"
#include "engine/frame/frametext.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/game/gmctltest_util.h"

namespace gmselectmission_test {

TEST(GmSelectMissionResolve, TheRandomEntryIsAListedMission) {
  const u32 missions[] = {12, 40, 876};
  for (u32 random : {0u, 1u, 2u, 3u, 0xFFFFFFFFu}) {
    const u32 chosen = GmSelectMissionResolve(GM_SELECT_MISSION_RANDOM, missions, 3, random);
    EXPECT_NE(chosen, 0u) << random;
    EXPECT_EQ(chosen, missions[random % 3]) << random;
  }
  EXPECT_EQ(GmSelectMissionResolve(40, missions, 3, 7), 40u) << "a chosen entry is itself";
  EXPECT_EQ(GmSelectMissionResolve(GM_SELECT_MISSION_RANDOM, missions, 0, 7), 0u);

  const GmFoeOption options[] = {{5, 1, 1}, {9, 1, 1}};
  struct Case {
    u32 index, random, value;
  } cases[] = {{0, 0, 5}, {0, 3, 9}, {1, 7, 5}, {2, 7, 9}, {3, 7, 0xFFFFFFFF}};
  for (const Case& c : cases)
    EXPECT_EQ(GmFoeOptionResolve(c.index, options, 2, c.random), c.value) << c.index;
  EXPECT_EQ(GmFoeOptionResolve(0, options, 0, 1), 0xFFFFFFFFu) << "no options";
}

std::vector<GmSelectMissionResult>& Results() {
  static std::vector<GmSelectMissionResult> s;
  return s;
}
u32 ParentProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_NOTIFY)
    if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
        n && n->notifyId == GM_SELECT_MISSION_NOTIFY_RESULT && n->param) {
      Results().push_back(*reinterpret_cast<const GmSelectMissionResult*>(n->param));
      return 0;
    }
  return FrameCallBaseProc(hdr, msg, param);
}

class SelectMissionTest : public gmctltest::GmCtlTest {
 protected:
  void SetUp() override {
    GmCtlTest::SetUp();
    if (HasFatalFailure())
      return;
    m_parent = FrameCreate(m_frame, 0, 1, &ParentProc, nullptr, nullptr);
    Results().clear();
  }
  u32 Open(std::vector<u32> missions) {
    m_missions = missions;
    GmSelectMissionRequest request{m_missions.data(), u32(m_missions.size()),
                                   u32(m_missions.size()), 0, OPTIONS, 2, 2, 0};
    m_window = FrameCreate(m_parent, 0, 60, &GmSelectMissionProc, &request, u"SelectMission");
    return m_window;
  }
  u32 List() const {
    return CtlViewGetPage(FrameGetChild(m_window, GM_SELECT_MISSION_CHILD_LIST));
  }
  std::vector<u32> Codes() const {
    std::vector<u32> codes;
    for (u32 code = 0; code < 1000; ++code) {
      u32 frame = 0;
      FrameSendMessage(List(), CTL_FRAMELIST_MSG_ITEM_FRAME, FrameMsgValue(code), &frame);
      if (frame)
        codes.push_back(code);
    }
    return codes;
  }
  static constexpr GmFoeOption OPTIONS[2] = {{21, 1, 1}, {22, 1, 1}};
  std::vector<u32> m_missions;
  u32 m_parent = 0, m_window = 0;
};

TEST_F(SelectMissionTest, IdsTheListCannotHoldAreLeftOutAndRandomIsChosenFirst) {
  LogQueue* queue = LogQueueCreate(0);
  ASSERT_NE(Open({877, 3, 0, 5000, 4}), 0u);
  std::u16string log;
  u32 severity = 0;
  while (const char16_t* line = LogQueueGet(queue, &severity))
    log += std::u16string(line) + u"\n";
  LogQueueDestroy(queue);
  for (const char16_t* id : {u"mission 877 of", u"mission 0 of", u"mission 5000 of"})
    EXPECT_NE(log.find(id), std::u16string::npos) << "logged: " << std::string(log.begin(), log.end());
  EXPECT_EQ(Codes(), (std::vector<u32>{0, 3, 4}));
  CtlFrameListSelection selection{0, 99};
  FrameSendMessage(List(), CTL_FRAMELIST_MSG_GET_SELECTION, nullptr, &selection);
  EXPECT_EQ(selection.hasSelection, 1u);
  EXPECT_EQ(selection.code, 0u);
  // Confirm at once: a listed mission and a listed foe option.
  FrameNotify(FrameGetChild(m_window, GM_SELECT_MISSION_CHILD_CONFIRM), CTLBTN_NOTIFY_CLICK, 0, 0);
  ASSERT_EQ(Results().size(), 1u);
  EXPECT_TRUE(Results()[0].mission == 3 || Results()[0].mission == 4) << Results()[0].mission;
  EXPECT_TRUE(Results()[0].option == 21 || Results()[0].option == 22) << Results()[0].option;
  EXPECT_FALSE(FrameIsValid(m_window));
}

TEST_F(SelectMissionTest, ADoubleClickConfirmsAndCancelAnswersNothing) {
  ASSERT_NE(Open({7, 8}), 0u);
  u32 entry = 0;
  FrameSendMessage(List(), CTL_FRAMELIST_MSG_ITEM_FRAME, FrameMsgValue(8), &entry);
  ASSERT_NE(entry, 0u);
  FrameMouseMsg press{0, 1, 5, 5, 1, 1, 0};
  IFrame::Send(IFrame::FromId(entry), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
  ASSERT_EQ(Results().size(), 1u);
  EXPECT_EQ(Results()[0].mission, 8u);
  EXPECT_FALSE(FrameIsValid(m_window));

  ASSERT_NE(Open({7}), 0u);
  EXPECT_EQ(Codes(), (std::vector<u32>{0, 7})) << "one mission still shows the random entry";
  FrameNotify(FrameGetChild(m_window, GM_SELECT_MISSION_CHILD_CANCEL), CTLBTN_NOTIFY_CLICK, 0, 0);
  EXPECT_FALSE(FrameIsValid(m_window));
  EXPECT_EQ(Results().size(), 1u);
}

// Records what an entry's highlight is told.
std::vector<std::pair<u32, u32>>& HighlightMessages() {
  static std::vector<std::pair<u32, u32>> s;
  return s;
}
u32 HighlightSpyProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == GM_CTL_SELECTION_MSG_HOVER || hdr->msgId == GM_CTL_SELECTION_MSG_SELECTED)
    HighlightMessages().push_back({hdr->msgId, FrameMsgValueOf(msg)});
  return FrameCallBaseProc(hdr, msg, param);
}

TEST_F(SelectMissionTest, AnEntryLightsItsHighlightWhileThePointerIsOverIt) {
  ASSERT_NE(Open({7, 8}), 0u);
  u32 entry = 0;
  FrameSendMessage(List(), CTL_FRAMELIST_MSG_ITEM_FRAME, FrameMsgValue(7), &entry);
  ASSERT_NE(entry, 0u);
  const u32 highlight = FrameGetChild(entry, 0);
  ASSERT_NE(highlight, 0u);
  FrameAddClass(highlight, &HighlightSpyProc, 0);
  HighlightMessages().clear();
  for (u32 over : {1u, 0u})
    IFrame::Send(IFrame::FromId(entry), FRAME_MSG_MOUSE_OVER, FrameMsgValue(over), nullptr);
  EXPECT_EQ(HighlightMessages(),
            (std::vector<std::pair<u32, u32>>{{GM_CTL_SELECTION_MSG_HOVER, 1},
                                              {GM_CTL_SELECTION_MSG_HOVER, 0}}));
}

TEST_F(SelectMissionTest, EveryEntryHasItsPictureAndItsNameInTheSmallTextStyle) {
  ASSERT_NE(Open({7}), 0u);
  for (u32 code : {0u, 7u}) {
    u32 entry = 0;
    FrameSendMessage(List(), CTL_FRAMELIST_MSG_ITEM_FRAME, FrameMsgValue(code), &entry);
    ASSERT_NE(entry, 0u);
    EXPECT_NE(FrameGetChild(entry, 3), 0u)
        << "entry " << code << ": the random one's is the default";
    EXPECT_EQ(FrameGetTextStyle(FrameGetChild(entry, 2)), 8u) << "entry " << code;
    EXPECT_EQ(FrameGetTextStyle(FrameGetChild(entry, 1)), FrameGetTextStyle(entry)) << code;
  }
  const u32 foes = FrameGetChild(m_window, GM_SELECT_MISSION_CHILD_FOES);
  EXPECT_EQ(FrameGetTextStyle(FrameGetChild(foes, 3)), 8u) << "the chosen mission";
  EXPECT_EQ(FrameGetTextStyle(FrameGetChild(foes, 2)), FrameGetTextStyle(foes)) << "the label";
}

TEST_F(SelectMissionTest, TheFoePanelsInsetsAddUp) {
  ASSERT_NE(Open({7}), 0u);
  const float pos[2] = {0, 0}, size[2] = {500, 400};
  FrameSetRect(m_parent, pos, size);
  FrameSetRect(m_window, pos, size);
  FrameLayoutPass();
  const u32 foes = FrameGetChild(m_window, GM_SELECT_MISSION_CHILD_FOES);
  const float g = std::ceil(FrameGetLineHeight(foes) / 2);
  ASSERT_GT(g, 0.0f);
  float panel[4];
  FrameGetRect(panel, foes);
  ASSERT_GT(panel[2], panel[0]);
  // Each child's left and right edge, from the panel's left edge.
  auto span = [&](u32 child) {
    float r[4];
    FrameGetRect(r, FrameGetChild(foes, child));
    return std::pair<float, float>{r[0] - panel[0], r[2] - panel[0]};
  };
  const float w = panel[2] - panel[0];
  EXPECT_FLOAT_EQ(span(3).first, g) << "the mission's name";
  EXPECT_FLOAT_EQ(span(2).first, 2 * g) << "the label";
  EXPECT_FLOAT_EQ(span(0).first, span(2).second + g) << "the drop list after a gap";
  EXPECT_FLOAT_EQ(span(0).second, w);
  EXPECT_FLOAT_EQ(span(1).first, 3 * g) << "the description";
  EXPECT_FLOAT_EQ(span(1).second, w - g);
}

}  // namespace gmselectmission_test
