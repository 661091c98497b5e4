// The frame queue: a placement container (uiplacementcontainer.h) whose
// children are notices (hints, blurbs, dialogue lines, notification texts)
// shown one at a time across all queues. The active notice is shown, the
// others wait; when it goes, the next is the first queued notice of the
// highest-priority queues that has waited longest. The game view creates
// its queues by name ("Blurb", "NotifyText", "NpcDialogue1",
// "NpcDialogue2", "Hint", "UnlockBlurb").
//
// A notice's frame data word holds its place in line: UI_FRAME_QUEUE_NONE
// when it is not queued, else the sequence number it was queued with.
// Numbers count up and skip UI_FRAME_QUEUE_NONE when they wrap; the older
// of two is the one whose signed difference to the other is negative, so
// the order holds across a wrap. A notice that sets its own data word to
// UI_FRAME_QUEUE_NONE while it is created is never queued.
//
// Notices talk to their queue with FrameNotify(notice, id, value, param):
// UI_FRAME_QUEUE_NOTIFY_*, the notice being the notifying frame; the
// queries answer through param as u32*.
// Everything runs on the event-pump thread.
#pragma once

#include "engine/frame/frame.h"
#include "game/ui/uiplacementcontainer.h"

constexpr u32 UI_FRAME_QUEUE_NONE = 0xFFFFFFFF;
// A queue with this style destroys itself when its last notice closes.
constexpr u32 UI_FRAME_QUEUE_STYLE_TRANSIENT = 0x1000;
// Broadcast with 1 when a notice is shown, 0 when one is hidden.
constexpr u32 UI_MSG_FRAME_QUEUE_NOTICE = 0x1000009A;

// Control messages of a queue. Clear: destroys every notice. Close: msg
// the child id. Add: msg UiPlacementChild*, param u32* the notice's frame
// id. Get: msg the child id, param u32* its frame id.
constexpr u32 UI_FRAME_QUEUE_MSG_CLEAR = 73;
constexpr u32 UI_FRAME_QUEUE_MSG_CLOSE = 74;
constexpr u32 UI_FRAME_QUEUE_MSG_ADD = 75;
constexpr u32 UI_FRAME_QUEUE_MSG_GET = 77;
// Control messages a queue sends its notices: shown (it became active);
// may it be hidden (param u32*, preset 1); another notice is waiting.
constexpr u32 UI_FRAME_QUEUE_NOTICE_MSG_SHOWN = 70;
constexpr u32 UI_FRAME_QUEUE_NOTICE_MSG_MAY_HIDE = 71;
constexpr u32 UI_FRAME_QUEUE_NOTICE_MSG_WAITING = 72;

// Notifications of a notice to its queue.
constexpr u32 UI_FRAME_QUEUE_NOTIFY_CLOSED = 3;   // gone (also the frame system's own)
constexpr u32 UI_FRAME_QUEUE_NOTIFY_DONE = 6;     // dequeue and hide
constexpr u32 UI_FRAME_QUEUE_NOTIFY_LEAVE = 7;    // dequeue, stay shown
constexpr u32 UI_FRAME_QUEUE_NOTIFY_HIDE = 8;     // hide, stay active and queued
constexpr u32 UI_FRAME_QUEUE_NOTIFY_REQUEUE = 9;  // queue again at the end
constexpr u32 UI_FRAME_QUEUE_NOTIFY_IS_ACTIVE = 10;
constexpr u32 UI_FRAME_QUEUE_NOTIFY_SIBLING_QUEUED = 11;

// Create parameter of a queue.
struct UiFrameQueueParams {
  u32 priority;
};

u32 UiFrameQueueProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The notice shown now, 0 for none.
u32 UiFrameQueueGetActive();
// Whether sequence number a was given before b.
bool UiFrameQueueIsOlder(u32 a, u32 b);
// The number given after `sequence`.
u32 UiFrameQueueNextSequence(u32 sequence);
// The next number to give; tests start it near the wrap.
void UiFrameQueueSetNextSequence(u32 sequence);
