// The text control: a label showing one text, either a coded text that it
// decodes asynchronously (nothing is shown until the decoded text arrives,
// then it notifies its parent 6 with the load key) or a plain text shown at
// once. It draws in content layer 6 with the frame's own text style and
// measures itself from its text. With CTLTEXT_STYLE_MODEL its glyphs are
// coloured models whose colour changes without a new layout. The control
// takes no mouse input; it owns its text and models.
#pragma once

#include "base/rtl/array.h"
#include "engine/controls/ctl.h"

// Styles: text layout flags passed to every layout and measure.
constexpr u32 CTLTEXT_STYLE_LAYOUT_1 = 0x4000;
constexpr u32 CTLTEXT_STYLE_LAYOUT_2 = 0x8000;
constexpr u32 CTLTEXT_STYLE_LAYOUT_8 = 0x10000;
constexpr u32 CTLTEXT_STYLE_LAYOUT_4 = 0x20000;
// Layout flag 16; an empty control also measures one line high.
constexpr u32 CTLTEXT_STYLE_LAYOUT_16 = 0x80000;
constexpr u32 CTLTEXT_STYLE_MODEL = 0x100000;

// Control messages.
constexpr u32 CTLTEXT_MSG_GET_TEXT = 70;          // param: TArray<char16_t>* (stored text)
constexpr u32 CTLTEXT_MSG_GET_COLOR = 71;         // param: u32* colour
constexpr u32 CTLTEXT_MSG_GET_DECODED = 72;       // param: TArray<char16_t>* (shown text)
constexpr u32 CTLTEXT_MSG_SET_MODEL_COLOR = 73;   // msg: const u32* colour
constexpr u32 CTLTEXT_MSG_SET_COLOR = 74;         // msg: const u32* colour
constexpr u32 CTLTEXT_MSG_SET_TEXT_FLAGS = 75;    // msg: the flags word
constexpr u32 CTLTEXT_MSG_SET_CODED_TEXT = 76;    // msg: coded text
constexpr u32 CTLTEXT_MSG_SET_PLAIN_TEXT = 77;    // msg: plain text

// Notification: the decoded text arrived; value = the load key.
constexpr u32 CTLTEXT_NOTIFY_DECODED = 6;

u32 CtlTextProc(const FrameMsgHeader* hdr, void* msg, void* param);

void CtlTextSetCodedText(u32 frameId, const char16_t* codedText);
void CtlTextSetText(u32 frameId, const char16_t* text);
// The shown text (empty while a coded text is decoding).
void CtlTextGetDecodedText(u32 frameId, TArray<char16_t>* decodedText);

// The text layout flags of the control styles above.
u32 CtlTextLayoutFlags(u32 styles);
