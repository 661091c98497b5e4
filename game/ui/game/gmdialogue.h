// The agent dialogue bubble: one line an agent speaks, in a tooltip-like
// frame with the speaker's portrait, the speaker line and the message. The
// game view queues each bubble in one of its two dialogue queues
// ("NpcDialogue1", "NpcDialogue2"), which show one at a time; a bubble fades
// in when its queue lets it, stays for a time by the message's length
// (4 s at most while another waits), fades out and leaves the queue. When
// it shows it also posts the line to chat channel 11.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Create record.
struct GmAgentDialogueCreate {
  u32 agent;
  const char16_t* speaker;  // coded
  const char16_t* message;  // coded
  u32 milliseconds;         // 0: from the message's length
  u32 queueChoice;          // non-zero: the first queue, portrait at the left
};

// Styles: the portrait at the right.
constexpr u32 GM_DIALOGUE_STYLE_PORTRAIT_RIGHT = 0x1000;
// Children.
constexpr u32 GM_DIALOGUE_CHILD_SPEAKER = 0;
constexpr u32 GM_DIALOGUE_CHILD_MESSAGE = 1;
constexpr u32 GM_DIALOGUE_CHILD_PORTRAIT = 2;
constexpr float GM_DIALOGUE_PORTRAIT_SIZE = 70;
constexpr float GM_DIALOGUE_SHORT_SECONDS = 4;

u32 GmAgentDialogueProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The bubble's display time in seconds (0 while unknown).
float GmAgentDialogueGetSeconds(u32 frame);
// The time a bubble shows: the text's reading time plus a second, or 4 s
// at most while another bubble waits.
float GmAgentDialogueShowSeconds(float readingSeconds, bool othersWait);
