// The character-type page: before a new character is made, the pre-game
// screen asks which kind the player wants, a roleplaying character (card 0)
// or one made for player-versus-player play (card 1). The page (form
// "CharCreate-PvpPvm") is the pre-game screen's child 2: a title, a card
// carousel with the two cards, Back and Next. It answers its parent with
// notify 6 (Back, value 0) or notify 7 (value: the chosen card) on Next or
// a confirming double click. Showing the page again replays the cards'
// fade-in. Event-pump thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "engine/gr/grmaterial.h"

// Children.
constexpr u32 UI_CHAR_TYPE_CHILD_TITLE = 1;
constexpr u32 UI_CHAR_TYPE_CHILD_CARDS = 2;
constexpr u32 UI_CHAR_TYPE_CHILD_BACK = 3;
constexpr u32 UI_CHAR_TYPE_CHILD_NEXT = 4;

// The cards, in order: the index is the answer.
constexpr u32 UI_CHAR_TYPE_ROLEPLAY = 0;
constexpr u32 UI_CHAR_TYPE_PVP = 1;
constexpr u32 UI_CHAR_TYPE_CARDS = 2;
constexpr u32 UI_CHAR_TYPE_ART_ROLEPLAY = 164471;
constexpr u32 UI_CHAR_TYPE_ART_PVP = 164473;

// Notifications to the pre-game screen.
constexpr u32 UI_CHAR_TYPE_NOTIFY_BACK = 6;    // value 0
constexpr u32 UI_CHAR_TYPE_NOTIFY_CHOSEN = 7;  // value: the chosen card

// The page's frame procedure (no create parameter).
u32 UiCharTypeProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The picture material of a card from an archive file: the file's texture
// (flags 64), greyed when not enabled (brightness 0, contrast 1, hue 0,
// saturation 0.3, value 0.8), in one layer (operation 0, layer flags 384,
// the default sort group). The caller owns the handle; null without a device.
HGrMaterial UiCardMaterialFromFile(u32 fileId, bool enabled);

// Tests hear the page's button sounds; null plays them.
using UiCharTypeSoundProc = void (*)(u32 soundFileId);
void UiCharTypeSetSoundProc(UiCharTypeSoundProc proc);
