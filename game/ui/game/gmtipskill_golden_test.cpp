// Golden pictures of the skill tooltip and the character action menu over
// the content's words, art and forms (testdata/, QV_GPU_WRITE_GOLDEN=1
// rewrites them): the demo's elite skill with its energy, activation and
// recharge figures (none clipped) and a hero hint, and the menu of a friend; with real
// fonts the items have their sizes, so a drag onto one chooses it.
#include <gtest/gtest.h>

#include <vector>

#include "engine/controls/ctlframelist.h"
#include "engine/frame/framepriv.h"
#include "game/const/consttest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/game/gmtipskill.h"
#include "game/ui/uigolden_util.h"

namespace gmtipskill_golden {

std::vector<u32>& Chosen() {
  static std::vector<u32> s_chosen;
  return s_chosen;
}

u32 ParentProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_NOTIFY)
    if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
        n && n->notifyId == GM_CHAR_ACTION_NOTIFY_CHOSEN)
      Chosen().push_back(n->value);
  return FrameCallBaseProc(hdr, msg, param);
}

class TipGoldenTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    ConstTablesReset();
    ConstTestLoad("skill", uigolden::ReadContent("const/skill.tsv"));
    ConstTestLoad("skillenergy", uigolden::ReadContent("const/skillenergy.tsv"));
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (!PrefIsInitialized()) {
      ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
      PrefInitialize();
    }
    Chosen().clear();
  }
  void TearDown() override {
    uigolden::UiGoldenTest::TearDown();
    ConstTablesReset();
    IPref::ResetForTests();
    ParamReset();
  }
  static void Mouse(u32 frame, u32 msgId, float x, float y, u32 held = 0) {
    FrameMouseMsg m = {};
    m.x = x;
    m.y = y;
    m.over = 1;
    m.buttonState = held;
    IFrame::Send(IFrame::FromId(frame), msgId, &m, nullptr);
  }
};

TEST_F(TipGoldenTest, SkillTooltipWithFiguresAndTheHeroHint) {
  if (IsSkipped())
    return;
  TipSkillMsgCreate rec = {2, TipSkillMsgCreate::FLAG_SHOW_DISABLE_AI_HINT, 1, 0, 0};
  const u32 tip = FrameCreate(root, 0, 200, &GmTipSkillProc, &rec, nullptr);
  ASSERT_NE(tip, 0u);
  Settle();
  float size[2] = {0, 0};
  FrameMeasureDefault(size, tip);
  EXPECT_GE(size[0], 200.0f);
  const float pos[2] = {40, 200};
  FrameSetRect(tip, pos, size);
  FrameLayoutPass();
  ExpectFrame(tip, "skill_tooltip");
  FrameDestroy(tip);
}

TEST_F(TipGoldenTest, ActionMenuOfAFriendAndADragOntoAnItem) {
  if (IsSkipped())
    return;
  const u32 parent = FrameCreate(root, 0, 201, &ParentProc, nullptr, nullptr);
  const float ppos[2] = {0, 0}, psize[2] = {600, 600};
  FrameSetRect(parent, ppos, psize);
  GmCharActionCreate create = {0b101101, {}};
  const std::u16string name = u"Aria Vale";
  std::copy(name.begin(), name.end(), create.name);
  const u32 button = FrameCreate(parent, 0, 1, &GmCharActionProc, &create, nullptr);
  const float pos[2] = {40, 400}, size[2] = {120, 20};
  FrameSetRect(button, pos, size);
  FrameLayoutPass();
  Mouse(button, FRAME_MSG_MOUSE_DOWN, 10, 10);
  Settle();
  FrameLayoutPass();
  const u32 menu = FrameGetChild(button, 0);
  ASSERT_NE(menu, 0u);
  ExpectFrame(menu, "char_action_menu");
  // Dragged onto the item of action 3 and released there: it is chosen.
  const u32 item = CtlFrameListGetItemFrameId(menu, 3);
  ASSERT_NE(item, 0u);
  float rect[4];
  FrameGetRect(rect, item);
  ASSERT_GT(rect[2] - rect[0], 0.0f);
  const float centre[2] = {(rect[2] - rect[0]) / 2, (rect[3] - rect[1]) / 2};
  float at[2] = {0, 0};
  FrameConvertPoint(at, item, centre, button);
  Mouse(button, FRAME_MSG_MOUSE_MOVE, at[0], at[1], 1);
  // The item under the pointer draws its highlight on content layer 5, the
  // others none.
  Settle();
  for (const u32 action : {0u, 3u}) {
    const u32 drawn = CtlFrameListGetItemFrameId(menu, action);
    const std::vector<HGrModel>* layer = IFrame::ContentLayer(IFrame::FromId(drawn), 5);
    EXPECT_EQ(layer && !layer->empty(), action == 3) << action;
  }
  Mouse(button, FRAME_MSG_CLICK, at[0], at[1]);
  EXPECT_EQ(Chosen(), std::vector<u32>{3});
  FrameDestroy(parent);
}

}  // namespace gmtipskill_golden
