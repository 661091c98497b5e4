// The game's look of the engine's dialogs, buttons, scroll bars and views:
// class procedures stacked on the engine controls' procedures. Each names
// the engine procedure as its base and answers the engine control's look
// requests; shared art of a class is made at class start and freed at class
// end.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "game/uimsg/uimsg.h"

// Dialog flags: the low byte of the dialog class entry's flags
// (FrameAddClass(frame, UiCtlDlgProc, flags)).
constexpr u32 UI_DLG_FLAG_CLOSE = 0x01;
constexpr u32 UI_DLG_FLAG_NO_CLOSE_KEY = 0x02;
constexpr u32 UI_DLG_FLAG_NO_MOVE_MSG = 0x04;
constexpr u32 UI_DLG_FLAG_SIZE_H = 0x08;
constexpr u32 UI_DLG_FLAG_SIZE_V = 0x10;
constexpr u32 UI_DLG_FLAG_THIN = 0x20;
constexpr u32 UI_DLG_FLAG_TITLE = 0x40;
constexpr u32 UI_DLG_FLAG_HIGHLIGHT = 0x80;

// Sets the dialog's backdrop colour (ARGB; a non-zero alpha tints it).
constexpr u32 UI_DLG_MSG_SET_COLOR = 0x7FFFFFFF;

// Style of a button that has the game's face.
constexpr u32 UI_BTN_STYLE_SKIN = 0x20000;
// Button class flags (FrameSetClassFlags on UiCtlBtnProc).
constexpr u32 UI_BTN_FLAG_SMALL = 0x1;
constexpr u32 UI_BTN_FLAG_MIN_100 = 0x2;
constexpr u32 UI_BTN_FLAG_MIN_120 = 0x4;

// The preference flag that turns the dialogs' close key off.
constexpr u32 UI_PREF_FLAG_DISABLE_CLOSE_KEY = 69;
constexpr u32 UI_DLG_CLOSE_KEY = 9;

u32 UiCtlDlgProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlDlgMsgProc(const FrameMsgHeader* hdr, void* msg, void* param);
// A message dialog with the game's look under `parent`, showing the coded
// text; 0 when it could not be made.
u32 UiCtlDlgMsgCreate(u32 parent, u32 styles, u32 childId, const char16_t* coded);
// Sets a message dialog's button or check box label (msgId a
// DLG_MSG_MSG_SET_BTN_* or DLG_MSG_MSG_SET_CHECK) to text textId.
void UiCtlDlgMsgSetLabel(u32 dialog, u32 msgId, u32 textId);
// A message dialog asking the coded question, `yesText` on button 6 and
// `noText` on button 4; 0 when it could not be made.
u32 UiCtlDlgAsk(u32 parent, u32 styles, u32 childId, const char16_t* coded, u32 yesText,
                u32 noText);
// The same question answered Yes or No.
u32 UiCtlDlgAskYesNo(u32 parent, u32 styles, u32 childId, const char16_t* coded);
u32 UiCtlViewProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlScrollProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlBtnProc(const FrameMsgHeader* hdr, void* msg, void* param);
// A small square game button reading "+" (its create parameter is ignored).
u32 UiCtlPlusButtonProc(const FrameMsgHeader* hdr, void* msg, void* param);

// Boxes, lists and fields.
// Tip box class flags: a close box in the top-right corner.
constexpr u32 UI_TIP_FLAG_CLOSE = 0x01;
// Panel class flags: an overlay (art on layer 9 only), the art variants
// and a half-transparent tint.
constexpr u32 UI_PANEL_FLAG_OVERLAY = 0x01;
constexpr u32 UI_PANEL_FLAG_ART_2 = 0x02;
constexpr u32 UI_PANEL_FLAG_ART_4 = 0x04;
constexpr u32 UI_PANEL_FLAG_ART_8 = 0x08;
constexpr u32 UI_PANEL_FLAG_ART_10 = 0x10;
constexpr u32 UI_PANEL_FLAG_TINT = 0x20;
// Sets the tip box's backdrop colour (ARGB; alpha 0 draws none).
constexpr u32 UI_TIP_MSG_SET_COLOR = 0x7FFFFFFF;
// A heading with this style has half a line above and below its text.
constexpr u32 UI_HEADING_STYLE_SPACED = 0x20000;

u32 UiCtlTipProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlTitleProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlPanelProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlHeadingProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlDropListProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlDropPopupProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlListProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlSelectableTextProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlEditProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlAutoCompleteProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlAutoPopupProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlSliderProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlPageProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlTabBtnProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlPagePanelProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The edit box and the input-method windows. UiCtlEditBoxProc is stacked
// on every game edit field; the others are the classes it names for the
// engine edit's candidate and reading windows.
u32 UiCtlEditBoxProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlImeCandProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlImeReadingProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlSquareBtnProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlImePageNextProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlImePagePrevProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlSelectableTextCandProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCtlImeIndexProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The input-method indicator: 24 cells of 17 x 17 in art 8959.
constexpr u32 UI_IME_INDICATOR_CELLS = 24;
// The indicator cell for the input method's language and status: the
// language's own cell below status 0x10000, else the Chinese input
// method's kind (status >> 16) after the Traditional (+ 4) or Simplified
// (+ 15) cells. False when the pair names no cell: the values come from
// the desktop's input method, so the caller draws nothing.
bool UiCtlEditImeCell(u32 language, u32 status, u32* outCell);

// Binds the close key when closable, allowed and not turned off by the
// player's preference; removes it otherwise.
void UiCtlDlgUpdateCloseKey(u32 frameId, bool closable, bool keyAllowed);
// Shows (show 1) or hides the dialog class's close button of the frame and
// binds the close key with it (keyAllowed); preference 69 hides both.
void UiCtlDlgSetCloseButton(u32 frameId, u32 show, u32 keyAllowed);
// A bordered panel that shows the frame's title in a 20-unit top border.
u32 UiCtlTitledPanelProc(const FrameMsgHeader* hdr, void* msg, void* param);
// Tests answer the close-key preference themselves; null (the program)
// asks the preference store.
using UiCtlPrefFlagProc = bool (*)(u32 flag);
void UiCtlSetPrefFlagProc(UiCtlPrefFlagProc proc);

// Adds delta to rect in place and copies the sum to out.
void MathRectAddTo(float rect[4], float out[4], const float delta[4]);
