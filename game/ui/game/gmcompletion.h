// The quest and mission completion display: when the character client
// reports a completion it plays a short 3-D animation in the middle of the
// screen (a model chosen by the kind of completion, lit by a light of its
// own), shows the notes and the rewards as two fading texts and writes them
// to chat channel 10. The game view creates it as its child 8 on the first
// completion message; it destroys itself once the animation and both texts
// are gone. It takes no mouse input. Everything runs on the interactive
// thread.
#pragma once

#include <string>

#include "engine/frame/frame.h"

struct UiMsgCompletion;

constexpr u32 COMPLETION_CHILD_NOTES = 0;
constexpr u32 COMPLETION_CHILD_REWARDS = 1;
constexpr u32 COMPLETION_REWARD_SIMPLE = 4;
constexpr u32 COMPLETION_FLAG_PRIMARY = 1;
constexpr u32 COMPLETION_FLAG_SECONDARY = 2;
constexpr float COMPLETION_TEXT_SECONDS = 7;
// What a completion message shows: the model file and its sequence (0 when
// none), and whether the rewards go to chat.
struct GmCompletionChoice {
  u32 modelFile;
  u32 sequence;
  bool rewardsToChat;
};
// By the message, the party's state bit 4 and the mission's kind word.
GmCompletionChoice GmCompletionChoose(u32 msgId, const UiMsgCompletion& m, bool partyBit4,
                                      u32 missionKind);
// The coded text of a simple reward {a, b, c}.
std::u16string GmCompletionSimpleRewardText(u32 a, u32 b, u32 c);

u32 GmQuestCompleteProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The model file shown now (0 when none) and its sequence.
void GmCompletionGetModel(u32 frame, u32* file, u32* sequence);
