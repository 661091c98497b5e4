// The game master's developer windows, which the game view opens and
// closes with Ctrl+Shift+F5 and F6: the sound dialog "DlgDevSound" (the
// global 3-D sound distances tuned live, and a volume slider per sound
// category) and the text dialog "DlgDevText" (every interface text style
// with a sample line and its properties, and every named markup colour).
// The sound dialog's distances are kept for the process between openings;
// one sound dialog exists at a time. Frame-system thread only.
#pragma once

#include <string>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

struct ConstTextStyleData;

// The sound dialog's children: four distance rows (label, slider, value
// text) from 0, the two derived texts, then one row per category.
constexpr u32 DLG_DEV_SOUND_FALLOFF_SLIDER = 1;
constexpr u32 DLG_DEV_SOUND_MIN_SLIDER = 4;
constexpr u32 DLG_DEV_SOUND_MAX_SLIDER = 7;
constexpr u32 DLG_DEV_SOUND_DEFAULT_SLIDER = 10;
constexpr u32 DLG_DEV_SOUND_DEF_MIN_TEXT = 12;
constexpr u32 DLG_DEV_SOUND_DEF_MAX_TEXT = 13;
constexpr u32 DLG_DEV_SOUND_CATEGORIES = 23;
constexpr u32 DLG_DEV_SOUND_CONTROLS = 83;
constexpr u32 DlgDevSoundCategorySlider(u32 row) { return 3 * row + 15; }

// The distances as the sliders hold them.
struct DlgDevSoundValues {
  s32 falloff;      // x 100
  s32 minPercent;   // of the default distance
  s32 maxPercent;
  s32 defaultFeet;
};
const DlgDevSoundValues& DlgDevSoundGetValues();
// Back to the values of a fresh process (tests).
void DlgDevSoundResetValues();
// A category's name and its volume offset now.
const char* DlgDevSoundCategoryName(u32 row);
s32 DlgDevSoundCategoryVolume(u32 row);

// The properties of text style `index` as the text dialog lists them.
std::u16string DlgDevTextDescribe(u32 index, const ConstTextStyleData& style, float lineHeight);

u32 DlgDevSoundProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 DlgDevTextProc(const FrameMsgHeader* hdr, void* msg, void* param);
