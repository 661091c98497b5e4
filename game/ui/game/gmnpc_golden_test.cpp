// Golden pictures of the NPC interaction and vote windows over the
// content's words, art and forms (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites
// them): a body text whose two links became answer buttons above the
// server's two (one with a web page), and a bottom-row button; the vote
// window with leeching not allowed (its button greyed).
#include <gtest/gtest.h>

#include <string>

#include "engine/frame/framepriv.h"
#include "game/char/chartest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmnpc.h"
#include "game/ui/game/gmvote.h"
#include "game/ui/uigolden_util.h"
#include "game/uimsg/uimsg.h"

namespace gmnpc_golden {

class NpcGoldenTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (!PrefIsInitialized()) {
      ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
      PrefInitialize();
    }
  }
  void TearDown() override {
    uigolden::UiGoldenTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }
  static void Button(u32 type, const std::u16string& label, u32 value, u32 extra = 0) {
    const std::u16string coded = CharTest::Literal(label);
    UiMsgDialogButton b{type, coded.c_str(), value, extra};
    FrameBroadcastMessage(UI_MSG_NPC_DIALOG_BUTTON, &b, nullptr);
  }
};

TEST_F(NpcGoldenTest, DialogueWithLinksServerButtonsAndABottomRow) {
  if (IsSkipped())
    return;
  const std::u16string body = CharTest::Literal(
      u"The valley road is dangerous after dark. Will you take word to the "
      u"<a=5>north gate</a>, or <a=128>leave me be</a>?");
  UiMsgDialog dialog{1, 0, body.c_str()};
  const u32 frame = FrameCreate(root, 0, 90, &GmNpcInteractProc, &dialog, u"NPCInteract");
  ASSERT_NE(frame, 0u);
  FrameAddClass(frame, &UiCtlDlgProc, 0x1);
  FrameSetForm(frame, u"GmView-Dialog");
  Settle();
  Button(1, u"I will carry your word.", 1);
  Button(GM_NPC_TYPE_URL, u"Tell me more about the valley.", 2, 5);
  Button(GM_NPC_TYPE_BOTTOM, u"Goodbye", 3);
  Settle();
  float size[2] = {0, 0};
  const float avail[2] = {1024, 768};
  FrameMeasure(size, frame, avail);
  EXPECT_GE(size[0], 272.0f);
  Place(frame, 40, 40, size[0], size[1]);
  Settle();
  ExpectFrame(frame, "npc_dialogue");
}

TEST_F(NpcGoldenTest, VoteWithLeechingNotAllowed) {
  if (IsSkipped())
    return;
  UiMsgReportPlayer report{0, u"Bo Two"};
  const u32 frame = FrameCreate(root, 0x30, 91, &GmVoteProc, &report, u"Vote");
  ASSERT_NE(frame, 0u);
  FrameAddClass(frame, &UiCtlDlgProc, 0);
  Settle();
  float size[2] = {0, 0};
  const float avail[2] = {1024, 768};
  FrameMeasure(size, frame, avail);
  EXPECT_GE(size[0], 450.0f);
  Place(frame, 40, 40, size[0], size[1]);
  Settle();
  ExpectFrame(frame, "vote");
}

}  // namespace gmnpc_golden
