// The stylist: changes the own character's look (hair style, hair colour,
// face, skin colour and size, optionally the sex) with a preview of the
// character and rows of small icons that each show one choice; Apply asks
// for confirmation and sends the new appearance word. A floating dialog of
// the game view ("HairStyle", form "GmView-Hair"; the pickers' icon rows
// by "GmView-StylistOptions").
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Children of the dialog.
constexpr u32 GM_STYLIST_CHILD_APPLY = 0;
constexpr u32 GM_STYLIST_CHILD_CANCEL = 1;
constexpr u32 GM_STYLIST_CHILD_RANDOM = 3;
constexpr u32 GM_STYLIST_CHILD_PREVIEW = 4;
constexpr u32 GM_STYLIST_CHILD_GENDER = 12;
constexpr u32 GM_STYLIST_CHILD_HELM = 13;
constexpr u32 GM_STYLIST_CHILD_STYLES = 14;
constexpr u32 GM_STYLIST_CHILD_HAIR_COLORS = 15;
constexpr u32 GM_STYLIST_CHILD_FACES = 16;
constexpr u32 GM_STYLIST_CHILD_SKIN_COLORS = 17;
constexpr u32 GM_STYLIST_CHILD_SIZE = 18;
constexpr u32 GM_STYLIST_CHILD_CONFIRM = 19;

// The confirmation's answer that applies.
constexpr u32 GM_STYLIST_NOTIFY_CONFIRMED = 11;
// A picker's notice: value the index clicked.
constexpr u32 GM_STYLIST_NOTIFY_PICK = 8;

// Picker control messages.
constexpr u32 GM_STYLIST_PICKER_MSG_BASE = 84;      // msg: the base word
constexpr u32 GM_STYLIST_PICKER_MSG_SELECT = 85;    // msg: the index
constexpr u32 GM_STYLIST_PICKER_MSG_HIGHEST = 86;   // msg: the highest index, -1 none
constexpr u32 GM_STYLIST_PICKER_MSG_PROPERTY = 87;  // msg: field 0, 1, 2 or 7
constexpr u32 GM_STYLIST_PICKER_MSG_SCROLL = 88;    // the chosen icon into view
constexpr u32 GM_STYLIST_PICKER_MSG_GET = 100;      // param: GmStylistPickerState*

// The dialog's selection: msg GmStylistChoice*, param bool* change sex.
constexpr u32 GM_STYLIST_MSG_GET_CHOICE = 101;

constexpr u32 GM_STYLIST_SOUND = 144759;
constexpr u32 GM_STYLIST_SIZES = 16;

// The selected indices of the dialog.
struct GmStylistChoice {
  u32 style;
  u32 hairColor;
  u32 skin;
  u32 face;
  u32 size;
};

struct GmStylistPickerState {
  u32 property;
  u32 selected;
  u32 icons;
  u32 base;
};

// Index v chosen for a property of highest index m: m + 1 wraps to 0, any
// larger value (-1 taken as unsigned) becomes m.
u32 GmStylistSelect(u32 v, u32 m);
// The size index of an appearance word: (field 5 - 8) & 15.
u32 GmStylistSizeIndex(u32 appearance);
// `current` with the style (below 64), the hair colour, skin and face (below
// 32) and the size index (at most 15) replaced; values out of range leave
// their field. With changeSex the sex field is inverted.
u32 GmStylistAppearanceBuildFrom(u32 current, u32 style, u32 hairColor, u32 skin, u32 face,
                                 u32 size, bool changeSex);
// The same from the own character's current word.
u32 GmStylistAppearanceBuild(u32 style, u32 hairColor, u32 skin, u32 face, u32 size,
                             bool changeSex);
// The style a hair-colour icon shows for a word, so that the colour can be
// seen: the word with its style replaced for the professions, sexes and
// styles that hide the hair.
u32 GmStylistHairColorIconWord(u32 appearance);
// The highest index of a property (field 0, 1, 2 or 7) for a profession
// and sex; -1 (as unsigned) when there is no choice.
u32 GmStylistHighest(u32 field, u32 profession, u32 sex);

u32 GmStylistProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmStylistPreviewProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmStylistPickerProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmStylistIconProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The looks windows' shared pieces (the stylist's; the mercenary roster's
// picker and preview use them too).
// A fade in of a doll's look: 0 to 1 over a second, stepped by the frame
// timer GM_STYLIST_FADE_TIMER of the frame that started it.
constexpr u32 GM_STYLIST_FADE_TIMER = 0;
struct GmStylistFade {
  float elapsed = 1.0f;
};
void GmStylistFadeStart(u32 frame, GmStylistFade* fade);
// The timer's step: the level reached; the timer again until the end.
float GmStylistFadeStep(u32 frame, GmStylistFade* fade, float elapsed);
// A doll's level of detail and ring alpha, 0..1.
void GmStylistDollLevel(u32 doll, float level);
// A doll's background ring colour (ARGB): at once, or with `immediate`
// false the ring turning to it from its present colour.
void GmStylistRingColour(u32 doll, u32 colour, bool immediate = true);
// A picker's child 0, "Icons": a view whose page is a frame list laying
// its items out in a row of 84 x 84 icons, with the form
// "GmView-StylistOptions" bound to the picker. Returns the list (0 when it
// could not be made).
u32 GmStylistIconsCreate(u32 picker);
// A picker icon's border round its client rectangle (grown by 4 on every
// side and brighter when the icon is selected), as the stylist's and the
// mercenary roster's icons draw it once their content is painted.
void GmStylistIconBorder(u32 frame, const float client[4], bool selected);
// What the dialog has selected (tests, and the road).
bool GmStylistGetChoice(u32 frame, GmStylistChoice* out, bool* changeSex);
