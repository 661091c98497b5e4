// The control framework. A control is a frame whose class stack holds a
// control procedure; it owns an instance record in its class's instance word
// (allocated on FRAME_MSG_CREATE, freed on FRAME_MSG_DESTROY, touched by no
// other code). Control messages start at FRAME_MSG_EX (70) and mean what each
// control's header says; notifications to the parent start at
// FRAME_NOTIFY_EX (6). Controls draw by sending paint and text requests to
// their own frame and ask their own frame for look-dependent values, so a
// procedure stacked above a control may change its look and keep its
// behaviour.
//
// CtlDefProc, the base of every focusable control, takes the focus on a left
// click (with CTL_STYLE_TAB_STOP) and walks it with Tab and Shift+Tab inside
// the nearest dialog (a frame with CtlDefDlgProc on its stack). A paint
// request whose first word is 0 ends at CtlDefProc. Everything runs on the
// interactive thread; a procedure may be re-entered by the messages it sends.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Takes the focus on a left click and in the Tab walk.
constexpr u32 CTL_STYLE_TAB_STOP = 0x1000;

// Key codes and modifier bits the controls test.
constexpr u32 CTL_KEY_ESCAPE = 9;
constexpr u32 CTL_KEY_TAB = 22;
constexpr u32 CTL_MODIFIER_ALT = 0x1;
constexpr u32 CTL_MODIFIER_CTRL = 0x2;
constexpr u32 CTL_MODIFIER_SHIFT = 0x4;

u32 CtlDefProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 CtlDefDlgProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The focus walk from a start frame: forward or backward, with or without
// the start frame's own subtree. Returns the frame that took the focus, or 0.
u32 CtlFocusWalk(u32 startFrameId, bool forward, bool skipOwnSubtree);

// Generic senders: one body each, shared by every control that takes the id.
u32 CtlSendMsg70Void(u32 frameId);
u32 CtlSendMsg70Param(u32 frameId, void* pointer);
u32 CtlSendMsg71(u32 frameId, unsigned_ptr value);
u32 CtlSendMsg73Void(u32 frameId);
u32 CtlSendMsg73Args(u32 frameId, void* args);
u32 CtlSendMsg74(u32 frameId, unsigned_ptr value);
// Message 74 with the value; returns the word the control writes to param
// (the tab-page control: the page frame of a page code).
u32 CtlSendMsg74Query(u32 frameId, unsigned_ptr value);
// Message 84 with a pointer (a frame list: its sort comparison).
u32 CtlSendMsg84(u32 frameId, void* pointer);
// Message 88 with the value (a selecting frame list: select that code).
u32 CtlSendMsg88(u32 frameId, unsigned_ptr value);
u32 CtlSendMsg77(u32 frameId, unsigned_ptr value);
u32 CtlSendMsg78(u32 frameId, unsigned_ptr value);
u32 CtlSendMsg79(u32 frameId, unsigned_ptr value);
u32 CtlSendMsg79Void(u32 frameId);
u32 CtlSendMsg80(u32 frameId, unsigned_ptr value);
u32 CtlSendMsg80Args(u32 frameId, void* args);
u32 CtlSendMsg81(u32 frameId, unsigned_ptr value);
u32 CtlSendMsg82(u32 frameId, unsigned_ptr value);
u32 CtlSendMsg83Pair(u32 frameId, u32 a, u32 b);
// The word a control writes to param (every control taking the id writes it).
u32 CtlGetMsg71(u32 frameId);
u32 CtlGetMsg72(u32 frameId);
u32 CtlGetMsg73(u32 frameId);
// The word msg points to, preset to 0.
u32 CtlReadMsg74(u32 frameId);
u32 CtlReadMsg76(u32 frameId);

// The sibling after (or before) a frame among its parent's children, or 0.
inline u32 CtlGetSibling(u32 frameId, bool next) {
  return FrameGetRelative(FrameGetParent(frameId),
                          next ? FRAME_RELATION_NEXT_SIBLING : FRAME_RELATION_PREV_SIBLING, frameId);
}

// A pointer carried in a message's value word.
template <class T>
inline unsigned_ptr CtlPtrValue(T* pointer) {
  return reinterpret_cast<unsigned_ptr>(pointer);
}

// Adds a flat quad of one colour to a layer being rebuilt (the default look
// of the controls' paint requests); outModel, when given, receives a
// reference the caller closes.
void CtlAddFlatQuad(u32 frameId, const float rect[4], u32 colour, u32 layer, void** outModel);
