// The agent dialogue bubble: how long it shows, by its message's length and
// whether others wait; on the frame system with the content's words, art
// and forms, under a parent that answers as its queue: the time from the
// decoded message, a bubble cut short by a newcomer, the chat line it
// posts, no portrait for an agent without a model, and its picture
// (testdata/dialogue_bubble.png; QV_GPU_WRITE_GOLDEN=1 rewrites it); over a
// real character view, the portrait of a speaker with a look of its own.
#include "game/ui/game/gmdialogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/frame/framepriv.h"
#include "engine/text/text.h"
#include "game/agentview/avchartest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/uiframequeue.h"
#include "game/ui/uigolden_util.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/charmsg.h"

namespace gmdialogue_test {

TEST(GmAgentDialogue, ShowSecondsByLengthAndWaiting) {
  struct Case {
    float reading;
    bool waiting;
    float shown;
  };
  const Case cases[] = {
      {1 + 60 * 0.075f, false, 6.5f},  // 60 characters
      {1 + 60 * 0.075f, true, 4.0f},   // cut short while another waits
      {3.0f, true, 4.0f},              // short already: the extra second
      {2.0f, false, 3.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(GmAgentDialogueShowSeconds(c.reading, c.waiting), c.shown)
        << c.reading << (c.waiting ? " waiting" : "");
}

// The parent answers as a queue: the bubble is its active item; whether
// another waits is the test's choice. It records the bubble's leaving and
// the chat lines.
struct Queue {
  bool waiting = false;
  std::vector<u32> notes;
  std::vector<std::pair<u32, std::u16string>> chat;
};
Queue& Q() {
  static Queue s_queue;
  return s_queue;
}

u32 QueueProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_NOTIFY)
    if (const auto* n = static_cast<const FrameNotifyRecord*>(msg)) {
      if (n->notifyId == UI_FRAME_QUEUE_NOTIFY_IS_ACTIVE && n->param)
        *reinterpret_cast<u32*>(n->param) = 1;
      else if (n->notifyId == UI_FRAME_QUEUE_NOTIFY_SIBLING_QUEUED && n->param)
        *reinterpret_cast<u32*>(n->param) = Q().waiting ? 1 : 0;
      else if (n->notifyId >= 6)
        Q().notes.push_back(n->notifyId);
      return 0;
    }
  if (hdr->msgId == UI_MSG_CHAT_SPEECH) {
    const auto* line = static_cast<const UiMsgChatSpeech*>(msg);
    Q().chat.push_back({line->kind, line->text ? line->text : u""});
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class DialogueBubbleTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (!PrefIsInitialized()) {
      ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
      PrefInitialize();
    }
    Q() = Queue();
    queue = FrameCreate(root, 0, 303, &QueueProc, nullptr, nullptr);
    FrameRegisterMessage(queue, UI_MSG_CHAT_SPEECH);
    float screen[2];
    FrameGetScreenDims(screen);
    const float pos[2] = {0, 0};
    FrameSetRect(queue, pos, screen);
  }
  void TearDown() override {
    if (queue && FrameIsValid(queue))
      FrameDestroy(queue);
    uigolden::UiGoldenTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }
  u32 Bubble(const std::u16string& words, u32 styles = 0) {
    speaker = TextEncodeParams(8, TEXT_PARAM_STR1, u"Warden Hale");
    message = TextEncodeParams(8, TEXT_PARAM_STR1, words.c_str());
    GmAgentDialogueCreate create = {77, speaker.c_str(), message.c_str(), 0, 1};
    const u32 bubble = FrameCreate(queue, styles, 77, &GmAgentDialogueProc, &create, nullptr);
    float size[2] = {0, 0};
    Settle();
    FrameMeasureDefault(size, bubble);
    const float pos[2] = {60, 300};
    FrameSetRect(bubble, pos, size);
    Settle();
    return bubble;
  }
  u32 queue = 0;
  std::u16string speaker, message;
};

TEST_F(DialogueBubbleTest, SixtyCharactersStaySixAndAHalfSeconds) {
  if (IsSkipped())
    return;
  const std::u16string words(60, u'a');
  const u32 bubble = Bubble(words);
  ASSERT_NE(bubble, 0u);
  EXPECT_FLOAT_EQ(GmAgentDialogueGetSeconds(bubble), 6.5f);
  ASSERT_EQ(Q().chat.size(), 1u) << "the line goes to chat when it shows";
  EXPECT_EQ(Q().chat[0].first, 11u);
  EXPECT_EQ(Q().chat[0].second, message);
  EXPECT_EQ(FrameGetChild(bubble, GM_DIALOGUE_CHILD_PORTRAIT), 0u) << "no model, no portrait";
  // A newcomer in the queue: at most 4 s from the start of showing.
  FrameSendMessage(bubble, UI_FRAME_QUEUE_NOTICE_MSG_WAITING, nullptr, nullptr);
  EXPECT_LE(GmAgentDialogueGetSeconds(bubble), 4.0f);
  EXPECT_GT(GmAgentDialogueGetSeconds(bubble), 3.5f);
  // The time runs out: the bubble fades and tells its queue it leaves.
  FrameRunTimers(4.0f);
  EXPECT_EQ(Q().notes, std::vector<u32>{UI_FRAME_QUEUE_NOTIFY_LEAVE});
}

TEST_F(DialogueBubbleTest, WithOthersWaitingItStaysFourSeconds) {
  if (IsSkipped())
    return;
  Q().waiting = true;
  const u32 bubble = Bubble(std::u16string(60, u'b'));
  ASSERT_NE(bubble, 0u);
  EXPECT_FLOAT_EQ(GmAgentDialogueGetSeconds(bubble), 4.0f);
}

TEST_F(DialogueBubbleTest, Picture) {
  if (IsSkipped())
    return;
  const u32 bubble = Bubble(u"The north gate stays shut until the prowler is driven off.",
                            GM_DIALOGUE_STYLE_PORTRAIT_RIGHT);
  ASSERT_NE(bubble, 0u);
  FrameSetOpacity(bubble, 1.0f);
  ExpectFrame(bubble, "dialogue_bubble");
}

// A speaker with a look of its own (a person rather than a creature): the
// portrait is built from the look and the worn items the character client
// holds for it, over a real character view.
class DialoguePortraitTest : public CharFight::CharFightTest {};

TEST_F(DialoguePortraitTest, ASpeakerWithALookWearsItsVisibleItems) {
  constexpr u32 SPEAKER = 5;
  Start({});
  Define(MONSTER);
  CharMsgCharAgent agent{};
  agent.id = CHARMSG_CHAR_AGENT;
  agent.agent = SPEAKER;
  agent.classId = MONSTER;
  agent.allegiance = 2;
  agent.appearance = 0x00012345;
  ICharMsgDispatch(&agent, nullptr);
  const CharMsgAgentEquip worn{CHARMSG_AGENT_EQUIP, SPEAKER, 4, 0x00020011, 0xABCD};
  ASSERT_EQ(ICharMsgDispatch(&worn, nullptr), 1);
  AgentTest::Add(SPEAKER, AGENT_KIND_CHARACTER, MONSTER, {0, 0, 0});
  AvCharCreateEx(SPEAKER, MONSTER, 0);
  ASSERT_NE(CharCliAgentGetAppearance(SPEAKER), 0u);

  Q() = Queue();
  const u32 queue = FrameCreate(0, 0, 303, &QueueProc, nullptr, nullptr);
  const std::u16string speaker = TextEncodeParams(8, TEXT_PARAM_STR1, u"Warden Hale");
  const std::u16string message = TextEncodeParams(8, TEXT_PARAM_STR1, u"Hold the gate.");
  GmAgentDialogueCreate create = {SPEAKER, speaker.c_str(), message.c_str(), 2000, 1};
  const u32 bubble = FrameCreate(queue, 0, SPEAKER, &GmAgentDialogueProc, &create, nullptr);
  ASSERT_NE(bubble, 0u);
  const u32 portrait = FrameGetChild(bubble, GM_DIALOGUE_CHILD_PORTRAIT);
  EXPECT_NE(portrait, 0u) << "a speaker with a model has a portrait";
}

}  // namespace gmdialogue_test
