// The completion display: the model and sequence each completion chooses,
// the simple rewards' texts, and on the frame system the notes and rewards
// with their chat lines, a second completion replacing the first and the
// display's end.
#include "game/ui/game/gmcompletion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/text.h"
#include "game/ui/game/gmnoticetest_util.h"
#include "game/uimsg/uimsg.h"

namespace gmcompletion_test {

TEST(GmCompletion, ModelsAndSequencesByCompletion) {
  struct Case {
    u32 msg;
    u32 medal, flags1, flags2;
    bool partyBit4;
    u32 missionKind;
    u32 file, sequence;
    bool chat;
  } cases[] = {
      {UI_MSG_COMPLETION_REWARD_QUIET, 0, 0, 0, false, 0, 301094, 0x35E6AE29, false},
      {UI_MSG_COMPLETION_REWARD, 0, 0, 0, false, 0, 301107, 0x35E6AE29, true},
      {UI_MSG_COMPLETION_OTHER, 0, 0, 0, false, 0, 293044, 0xD08981E2, true},
      {UI_MSG_QUEST_COMPLETE_MEDAL, 1, 0, 0, true, 2, 293044, 0xEED59343, true},
      {UI_MSG_QUEST_COMPLETE_MEDAL, 1, 0, 0, false, 2, 175190, 0x31E4DA33, true},
      {UI_MSG_QUEST_COMPLETE_MEDAL, 2, 0, 0, false, 5, 229493, 0x36375250, true},
      {UI_MSG_QUEST_COMPLETE_MEDAL, 3, 0, 0, false, 4, 229493, 0x3000A470, true},
      {UI_MSG_QUEST_COMPLETE_MEDAL, 4, 0, 0, false, 4, 229493, 0, true},  // no such medal
      {UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 0, 2, 1, true, 0, 293044, 0x36375250, true},
      {UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 0, 0, 1, true, 0, 293044, 0xEED59343, true},
      {UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 0, 0, 2, true, 0, 293044, 0xEFFC3528, true},
      {UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 0, 2, 1, false, 0, 9179, 0xCB8A2E7F, true},
      {UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 0, 0, 1, false, 0, 9179, 0xEED59343, true},
      {UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 0, 1, 2, false, 0, 9179, 0xB23844D1, true},
      {UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, 0, 0, 2, false, 0, 9179, 0xEFFC3528, true},
  };
  for (const Case& c : cases) {
    const UiMsgCompletion m{nullptr, 0, nullptr, c.medal, c.flags1, c.flags2};
    const GmCompletionChoice choice = GmCompletionChoose(c.msg, m, c.partyBit4, c.missionKind);
    EXPECT_EQ(choice.modelFile, c.file) << std::hex << c.msg << " " << c.medal << " " << c.flags2;
    EXPECT_EQ(choice.sequence, c.sequence) << std::hex << c.msg << " " << c.medal;
    EXPECT_EQ(choice.rewardsToChat, c.chat) << std::hex << c.msg;
  }
}

std::vector<std::pair<u32, std::u16string>> s_chat;
u32 ChatListener(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_CHAT_TEXT && msg) {
    const auto* m = static_cast<const UiMsgChatText*>(msg);
    s_chat.push_back({m->commType, m->text ? m->text : u""});
  }
  return FrameBaseProc(hdr, msg, param);
}

class CompletionTest : public gmnoticetest::NoticeFixture {
 protected:
  const char* Words() const override {
    return "3 = (none)\n8 = %str1%\n64899 = Reward: %num1% and %num2%.\n"
           "1237 = Reward: %num1%.\n";
  }
  void SetUp() override {
    NoticeFixture::SetUp();
    s_chat.clear();
    const u32 listener = FrameCreate(0, 0, 50, &ChatListener, nullptr, nullptr);
    FrameRegisterMessage(listener, UI_MSG_CHAT_TEXT);
    m_display = FrameCreate(0, 0x80, 8, &GmQuestCompleteProc, nullptr, nullptr);
  }
  void Complete(u32 msgId, const char16_t* notes, u32 a, u32 b, u32 c) {
    const std::u16string coded = notes ? TextEncodeParams(8, TEXT_PARAM_STR1, notes) : u"";
    const UiMsgCompletionRow row{COMPLETION_REWARD_SIMPLE, a, b, c};
    const UiMsgCompletion m{notes ? coded.c_str() : nullptr, a ? 1u : 0u, &row, 0, 0, 0};
    FrameBroadcastMessage(msgId, const_cast<UiMsgCompletion*>(&m), nullptr);
  }
  u32 m_display = 0;
};

TEST_F(CompletionTest, SimpleRewardTexts) {
  struct Case {
    u32 a, b, c;
    std::u16string text;
  } cases[] = {
      {100, 0, 5, TextEncodeParams(64899, TEXT_PARAM_NUM1, 100u, TEXT_PARAM_NUM1 + 1, 5u)},
      {100, 20, 5,
       TextEncodeParams(61803, TEXT_PARAM_NUM1, 100u, TEXT_PARAM_NUM1 + 1, 20u,
                        TEXT_PARAM_NUM1 + 2, 5u)},
      {100, 20, 0, TextEncodeParams(61802, TEXT_PARAM_NUM1, 100u, TEXT_PARAM_NUM1 + 1, 20u)},
      {100, 0, 0, TextEncodeParams(1237, TEXT_PARAM_NUM1, 100u)},
      {0, 20, 5, TextEncode(3)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GmCompletionSimpleRewardText(c.a, c.b, c.c), c.text) << c.a << " " << c.b;
}

// The reward (100, 0, 5) shows text 64899 and goes to chat with the notes;
// the model of the file (not in this archive) shows nothing, the texts stay.
TEST_F(CompletionTest, NotesAndRewardsShowAndGoToChat) {
  Complete(UI_MSG_COMPLETION_REWARD, u"The warden is defeated.", 100, 0, 5);
  const u32 notes = FrameGetChild(m_display, COMPLETION_CHILD_NOTES);
  const u32 rewards = FrameGetChild(m_display, COMPLETION_CHILD_REWARDS);
  ASSERT_TRUE(notes && rewards);
  ASSERT_EQ(s_chat.size(), 2u);
  EXPECT_EQ(s_chat[0].first, 10u);
  EXPECT_EQ(s_chat[1].first, 10u);
  EXPECT_EQ(s_chat[1].second,
            std::u16string(TextEncodeParams(64899, TEXT_PARAM_NUM1, 100u, TEXT_PARAM_NUM1 + 1, 5u)));
  Run(1.5f);
  EXPECT_FLOAT_EQ(FrameGetOpacity(rewards), 1.0f);
  // The quiet reward keeps its rewards out of chat.
  s_chat.clear();
  Complete(UI_MSG_COMPLETION_REWARD_QUIET, nullptr, 100, 0, 0);
  EXPECT_TRUE(s_chat.empty());
}

// A second completion replaces the first at once and restarts the timers;
// once the texts have gone the display ends within a second.
TEST_F(CompletionTest, ASecondReplacesTheFirstAndTheDisplayEnds) {
  Complete(UI_MSG_COMPLETION_REWARD, u"first", 100, 0, 0);
  Run(5.0f);
  const u32 before = FrameGetChild(m_display, COMPLETION_CHILD_NOTES);
  Complete(UI_MSG_COMPLETION_REWARD, u"second", 200, 0, 0);
  const u32 after = FrameGetChild(m_display, COMPLETION_CHILD_NOTES);
  EXPECT_NE(after, before) << "made anew";
  Run(5.0f);
  EXPECT_TRUE(FrameIsValid(after)) << "7 s from the second";
  Run(3.5f);
  EXPECT_FALSE(FrameIsValid(after));
  // The model's file is not in this archive: given up 10 s after the
  // second completion, and the display ends within a second of that.
  Run(1.0f);
  EXPECT_TRUE(FrameIsValid(m_display));
  Run(2.0f);
  EXPECT_FALSE(FrameIsValid(m_display)) << "gone within a second";
}

// A completion without notes or rewards plays the animation only; a model
// file that never loads is given up after 10 s, and the display ends.
TEST_F(CompletionTest, AnAnimationAloneAndAModelThatNeverLoads) {
  Complete(UI_MSG_COMPLETION_REWARD_QUIET, nullptr, 0, 0, 0);
  u32 file = 0, sequence = 0;
  GmCompletionGetModel(m_display, &file, &sequence);
  EXPECT_EQ(file, 301094u);
  EXPECT_EQ(sequence, 0x35E6AE29u);
  EXPECT_FALSE(FrameGetChild(m_display, COMPLETION_CHILD_NOTES));
  EXPECT_FALSE(FrameGetChild(m_display, COMPLETION_CHILD_REWARDS));
  Run(9.0f);
  EXPECT_TRUE(FrameIsValid(m_display)) << "waits for its model";
  Run(2.5f);
  EXPECT_FALSE(FrameIsValid(m_display));
}

}  // namespace gmcompletion_test
