// The markup text control: shows a coded text that, once decoded, is read
// as the markup language of ctlmarkup.h. It lays the text out itself with a
// pen moving along lines inside its rectangle; the frame system's text
// layout places the characters of each run. Plain runs are drawn in layer 6
// of the control's own frame; images and list bullets become child image
// controls (CtlImgProc); every line piece of an anchor becomes a child text
// button (CtlTextBtnProc, child id 2) whose activation the control reports
// to its owner as notify 7 with the anchor's id. Children are rebuilt from
// scratch by every layout.
//
// The control owns its text, its images (one material per file name of
// message 83) and the anchor records of its buttons. A markup mistake is
// logged and skipped, never asserted: the text may come from a player. An
// "<img fileId=N>" opens only archive file N, never a path. The control
// does not answer message 4 and passes nothing on. Runs on the interactive
// thread; its notifications may destroy it.
#pragma once

#include "base/rtl/array.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlmarkup.h"

// Styles.
constexpr u32 CTL_TEXTML_STYLE_SINGLE_LINE = 0x2000;   // layout flag 16 for every run
constexpr u32 CTL_TEXTML_STYLE_LIST_ANCHORS = 0x4000;  // anchors neither drawn nor buttons
constexpr u32 CTL_TEXTML_STYLE_ANCHOR_ON_PRESS = 0x8000;  // anchor buttons with style 0x2000

// Control messages.
constexpr u32 CTL_TEXTML_MSG_REDECODE = 70;            // with the edit option
constexpr u32 CTL_TEXTML_MSG_GET_ANCHOR_TEXT = 71;     // msg: CtlTextMlAnchorQuery*, param: buffer
constexpr u32 CTL_TEXTML_MSG_GET_ANCHOR_CODED = 72;    // msg: CtlTextMlAnchorQuery*, param: buffer
constexpr u32 CTL_TEXTML_MSG_GET_DECODED = 73;         // param: TArray<char16_t>*
constexpr u32 CTL_TEXTML_MSG_GET_CODED = 74;           // param: TArray<char16_t>*
constexpr u32 CTL_TEXTML_MSG_SET_ANCHOR_COLOR = 75;    // msg: const u32*
constexpr u32 CTL_TEXTML_MSG_SET_ANCHOR_WORD = 76;     // msg: value
constexpr u32 CTL_TEXTML_MSG_SET_HOVER_COLOR = 77;     // msg: const u32*
constexpr u32 CTL_TEXTML_MSG_SET_TEXT_COLOR = 78;      // msg: const u32*
constexpr u32 CTL_TEXTML_MSG_SET_EDIT_OPTION = 79;     // msg: value
constexpr u32 CTL_TEXTML_MSG_SET_TEXT_FLAGS = 80;      // msg: value
constexpr u32 CTL_TEXTML_MSG_SET_CODED_TEXT = 82;      // msg: coded text
constexpr u32 CTL_TEXTML_MSG_SET_TEXT_IMAGES = 83;     // msg: const CtlTextMlImages*

// Notifications.
constexpr u32 CTL_TEXTML_NOTIFY_ANCHORS = 6;  // value: count, param: CtlTextMlAnchorList*
constexpr u32 CTL_TEXTML_NOTIFY_ANCHOR = 7;   // value: anchor id, param: the child's param
constexpr u32 CTL_TEXTML_NOTIFY_EDIT = 8;     // param: TArray<char16_t>* the owner may change
constexpr u32 CTL_TEXTML_NOTIFY_DECODED = 9;  // value: the load key

// The base style's initial colours.
constexpr u32 CTL_TEXTML_ANCHOR_COLOR = 0xFF64BEEB;
constexpr u32 CTL_TEXTML_HOVER_COLOR = 0xFF78D2FF;
constexpr u32 CTL_TEXTML_ANCHOR_WORD = 256;

// Child ids.
constexpr u32 CTL_TEXTML_CHILD_IMAGE = 0;
constexpr u32 CTL_TEXTML_CHILD_ANCHOR_IMAGE = 1;
constexpr u32 CTL_TEXTML_CHILD_ANCHOR = 2;

struct CtlTextMlAnchorQuery {
  u32 anchorId;
  u32 maxChars;  // of the buffer, terminator included
};

struct CtlTextMlImages {
  const char16_t* codedText;
  u32 imageCount;
  const char16_t* const* imageFilenames;
};

// One anchor run of the text (style 0x4000).
struct CtlTextMlAnchor {
  u32 anchorId;
  char16_t* text;  // owned by the control
};

// The value of notify 6 points to it; valid only during the notification.
struct CtlTextMlAnchorList {
  const CtlTextMlAnchor* anchors;  // null when there is none
  u32 count;
};

namespace CtlTextMl {

// The frame data of an anchor button.
struct AnchorParam {
  u32 anchorId;
  char16_t anchorText[CTL_MARKUP_TEXT_CHARS];
};

}  // namespace CtlTextMl

u32 CtlTextMlProc(const FrameMsgHeader* hdr, void* msg, void* param);

void CtlTextMlSetCodedText(u32 frameId, const char16_t* codedText);
// The shown text of every line piece of the anchor, joined in child order.
void CtlTextMlGetAnchorText(u32 frameId, u32 anchorId, char16_t* buffer, u32 maxChars);
// The text= of the first anchor button with that id.
void CtlTextMlGetAnchorCoded(u32 frameId, u32 anchorId, char16_t* buffer, u32 maxChars);
void CtlTextMlGetDecodedText(u32 frameId, TArray<char16_t>* decodedText);
void CtlTextMlGetCodedText(u32 frameId, TArray<char16_t>* codedText);

// The art of list bullets for the whole program: sizes are {x, y} pairs.
// With a null file name only the old art is closed.
void CtlTextMlSetImageFile(const char16_t* artFilename, const float artSize[2],
                           const float viewPos[2], const float viewSize[2],
                           const float offset[2]);
