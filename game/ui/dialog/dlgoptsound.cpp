// The Sound page of the options window.
#include "game/ui/dialog/dlgoptsound.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlslider.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "engine/sound/sndmain.h"
#include "engine/text/text.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/dialog/dlgoptpage.h"
#include "game/ui/dialog/dlgoptrows.h"
#include "game/ui/uitip.h"

namespace dlgoptsound_impl {

constexpr u32 TEXT_STYLE_HEADER = 8;
constexpr u32 TEXT_STYLES = 0x300;
constexpr u32 CHECK_STYLES = CTLBTN_STYLE_CHECKBOX | 0x300;
constexpr u32 DEFAULTS_STYLES = 0x220300;

constexpr u32 PREF_FLAG_GLOBAL_FOCUS = 55;
constexpr u32 PREF_FLAG_HARDWARE_3D = 56;
constexpr u32 PREF_FLAG_EAX = 54;
constexpr u32 PREF_FLAG_OPTIMIZE_STEREO = 78;
constexpr u32 PREF_VALUE_VOL_MASTER = 39;
constexpr u32 PREF_VALUE_SOUND_QUALITY = 19;

constexpr u32 TEXT_SPEAKERS = 83470;

// The volume sliders: the label's child, the slider's child, the label's
// text, the sound type (none for the master volume) and its preference.
constexpr u32 NO_TYPE = 0xFFFFFFFF;
struct VolumeRow {
  u32 label;
  u32 slider;
  u32 text;
  u32 type;
  u32 pref;
};
const VolumeRow VOLUMES[] = {
    {1, UI_OPT_SOUND_CHILD_MASTER, 78870, NO_TYPE, PREF_VALUE_VOL_MASTER},
    {3, UI_OPT_SOUND_CHILD_MUSIC, 1413, 3, 27},
    {5, UI_OPT_SOUND_CHILD_BACKGROUND, 1411, 0, 24},
    {7, UI_OPT_SOUND_CHILD_EFFECTS, 1412, 1, 26},
    {9, UI_OPT_SOUND_CHILD_DIALOG, 38705, 4, 25},
    {11, UI_OPT_SOUND_CHILD_UI, 38706, 2, 28},
};

constexpr u32 CHILD_QUALITY_LABEL = 16;
constexpr u32 CHILD_TEXT_14 = 14;
constexpr u32 CHILD_TEXT_15 = 15;

// The plug-in's icon art: four 64 x 64 cells in a 128 x 128 picture.
constexpr u32 ART_PLUGIN = 153578;

// The sound system keeps volumes in hundredths of a decibel, so a volume
// set from a whole percentage reads back a hair off it: the nearest
// percentage is the one that was set.
u32 PercentOf(float volume) {
  return u32(std::lround(std::clamp(double(volume), 0.0, 1.0) * 100.0));
}

u32 Child(u32 frame, u32 id) {
  return FrameGetChild(frame, id);
}

void SetChecked(u32 frame, u32 id, bool checked) {
  FrameSendMessage(Child(frame, id), CTLBTN_MSG_SET_CHECKED,
                   reinterpret_cast<void*>(unsigned_ptr(checked ? 1 : 0)), nullptr);
}

void SetSlider(u32 frame, u32 id, u32 value) {
  FrameSendMessage(Child(frame, id), CTL_SLIDER_MSG_SET_VALUE,
                   reinterpret_cast<void*>(unsigned_ptr(value)), nullptr);
}

void MakeText(u32 frame, u32 id, const char16_t* coded, u32 styles = 0) {
  FrameCreate(frame, styles, id, &CtlTextProc, const_cast<char16_t*>(coded), nullptr);
}

void MakeCheck(u32 frame, u32 id, u32 text) {
  FrameCreate(frame, CHECK_STYLES, id, &UiCtlBtnProc, const_cast<char16_t*>(TextEncode(text)),
              nullptr);
}

void MakeSlider(u32 frame, u32 id, s32 low, s32 high) {
  const u32 slider = FrameCreate(frame, 0, id, &UiCtlSliderProc, nullptr, nullptr);
  const s32 range[2] = {low, high};
  FrameSendMessage(slider, CTL_SLIDER_MSG_SET_RANGE, const_cast<s32*>(range), nullptr);
}

void Refresh(u32 frame) {
  SetSlider(frame, UI_OPT_SOUND_CHILD_MASTER, std::min(PrefGetValue(PREF_VALUE_VOL_MASTER), 100u));
  for (const VolumeRow& row : VOLUMES) {
    if (row.type != NO_TYPE)
      SetSlider(frame, row.slider, std::min(PercentOf(SndGetTypeVolume(row.type)), 100u));
  }
  SetChecked(frame, UI_OPT_SOUND_CHILD_FOCUS, !SndGetGlobalFocus());
  SetSlider(frame, UI_OPT_SOUND_CHILD_QUALITY, u32(std::clamp(SndGetQuality(), 0, 4)));
  const bool hardware = SndDeviceHas3dHardware();
  const bool hardwareOn = SndGetHardware3d() != 0;
  FrameEnable(Child(frame, UI_OPT_SOUND_CHILD_HARDWARE_3D), hardware);
  SetChecked(frame, UI_OPT_SOUND_CHILD_HARDWARE_3D, hardwareOn && hardware);
  const bool eax = SndDeviceHasEax();
  FrameEnable(Child(frame, UI_OPT_SOUND_CHILD_EAX), hardwareOn && eax);
  SetChecked(frame, UI_OPT_SOUND_CHILD_EAX, hardwareOn && SndGetEax());
  FrameEnable(Child(frame, UI_OPT_SOUND_CHILD_STEREO), true);
  SetChecked(frame, UI_OPT_SOUND_CHILD_STEREO, SndGetOptimizeStereo() != 0);
}

void Defaults(u32 frame) {
  SndResetSettings();
  PrefSetFlag(PREF_FLAG_OPTIMIZE_STEREO, SndGetOptimizeStereo() ? 1 : 0);
  PrefSetFlag(PREF_FLAG_HARDWARE_3D, SndGetHardware3d() ? 1 : 0);
  PrefSetFlag(PREF_FLAG_EAX, SndGetEax() ? 1 : 0);
  PrefSetFlag(PREF_FLAG_GLOBAL_FOCUS, SndGetGlobalFocus() ? 1 : 0);
  PrefSetValue(PREF_VALUE_VOL_MASTER, 100);
  for (const VolumeRow& row : VOLUMES) {
    if (row.type != NO_TYPE)
      PrefSetValue(row.pref, PercentOf(SndGetTypeVolume(row.type)));
  }
  PrefSetValue(PREF_VALUE_SOUND_QUALITY, u32(std::max(SndGetQuality(), 0)));
  Refresh(frame);
}

void Create(u32 frame) {
  const u32 header = FrameCreate(frame, TEXT_STYLES, UI_OPT_SOUND_CHILD_HEADER, &CtlTextProc,
                                 const_cast<char16_t*>(TextEncode(1410)), nullptr);
  FrameSetTextStyle(header, TEXT_STYLE_HEADER);
  for (const VolumeRow& row : VOLUMES) {
    MakeText(frame, row.label, TextEncode(row.text));
    MakeSlider(frame, row.slider, 0, 100);
  }
  MakeCheck(frame, UI_OPT_SOUND_CHILD_FOCUS, 50543);
  MakeText(frame, CHILD_TEXT_14, TextEncode(1414), TEXT_STYLES);
  MakeText(frame, CHILD_TEXT_15, TextEncode(50541), TEXT_STYLES);
  MakeText(frame, CHILD_QUALITY_LABEL, TextEncode(50542));
  MakeSlider(frame, UI_OPT_SOUND_CHILD_QUALITY, 0, 4);
  MakeCheck(frame, UI_OPT_SOUND_CHILD_HARDWARE_3D, 38707);
  MakeCheck(frame, UI_OPT_SOUND_CHILD_EAX, 38708);
  MakeCheck(frame, UI_OPT_SOUND_CHILD_STEREO, 83476);
  MakeText(frame, UI_OPT_SOUND_CHILD_SPEAKERS,
           TextEncodeParams(TEXT_SPEAKERS, TEXT_PARAM_CODED1,
                            TextEncode(UiOptSoundSpeakerText(SndGetSpeakerMode()))),
           TEXT_STYLES);
  FrameCreate(frame, DEFAULTS_STYLES, UI_OPT_SOUND_CHILD_DEFAULTS, &UiCtlBtnProc,
              const_cast<char16_t*>(TextEncode(22)), nullptr);
  const u32 plugin = FrameCreate(frame, 0, UI_OPT_SOUND_CHILD_PLUGIN, &UiOptSoundPluginStatusProc,
                                 nullptr, u"MusicPluginStatus");
  FrameSetLayer(plugin, 1);
  Refresh(frame);
}

void Notify(u32 frame, const FrameNotifyRecord* n) {
  const u32 child = n->childId;
  const u32 code = n->notifyId;
  const bool checked = code == CTLBTN_NOTIFY_CHECKED;
  const bool unchecked = code == CTLBTN_NOTIFY_UNCHECKED;
  for (const VolumeRow& row : VOLUMES) {
    if (child != row.slider || code != CTL_SLIDER_NOTIFY_VALUE)
      continue;
    const u32 v = std::min(n->value, 100u);
    if (row.type == NO_TYPE)
      SndSetMasterVolume(float(v) / 100.0f);
    else
      SndSetTypeVolume(row.type, float(v) / 100.0f);
    PrefSetValue(row.pref, v);
    return;
  }
  switch (child) {
    case UI_OPT_SOUND_CHILD_FOCUS:
      if (checked || unchecked) {
        SndSetGlobalFocus(checked ? 0 : 1);
        PrefSetFlag(PREF_FLAG_GLOBAL_FOCUS, checked ? 0 : 1);
      }
      break;
    case UI_OPT_SOUND_CHILD_QUALITY:
      if (code == CTL_SLIDER_NOTIFY_VALUE) {
        const u32 q = std::min(n->value, 4u);
        SndSetQuality(s32(q));
        PrefSetValue(PREF_VALUE_SOUND_QUALITY, q);
      }
      break;
    case UI_OPT_SOUND_CHILD_STEREO:
      if (checked || unchecked) {
        SndSetOptimizeStereo(checked ? 1 : 0);
        PrefSetFlag(PREF_FLAG_OPTIMIZE_STEREO, checked ? 1 : 0);
      }
      break;
    case UI_OPT_SOUND_CHILD_HARDWARE_3D:
      if (checked) {
        FrameEnable(Child(frame, UI_OPT_SOUND_CHILD_EAX), SndDeviceHasEax());
        SndSetHardware3d(1);
        PrefSetFlag(PREF_FLAG_HARDWARE_3D, 1);
      } else if (unchecked) {
        FrameEnable(Child(frame, UI_OPT_SOUND_CHILD_EAX), false);
        SetChecked(frame, UI_OPT_SOUND_CHILD_EAX, false);
        SndSetHardware3d(0);
        PrefSetFlag(PREF_FLAG_HARDWARE_3D, 0);
      }
      break;
    case UI_OPT_SOUND_CHILD_EAX:
      if (checked || unchecked) {
        SndSetEax(checked ? 1 : 0);
        PrefSetFlag(PREF_FLAG_EAX, checked ? 1 : 0);
      }
      break;
    case UI_OPT_SOUND_CHILD_DEFAULTS:
      if (code == CTLBTN_NOTIFY_CLICK)
        Defaults(frame);
      break;
  }
}

void Arrange(u32 frame, float width, float height, bool apply, float out[2]) {
  const float half = FrameGetLineHeight(frame) / 2;
  std::vector<OptRow> rows;
  rows.push_back({OPT_ROW_NONE, UI_OPT_SOUND_CHILD_HEADER});
  for (const VolumeRow& row : VOLUMES)
    rows.push_back({row.label, row.slider, half, 0, 200});
  rows.push_back({OPT_ROW_NONE, UI_OPT_SOUND_CHILD_FOCUS, half});
  rows.push_back({OPT_ROW_NONE, CHILD_TEXT_14, half});
  rows.push_back({OPT_ROW_NONE, CHILD_TEXT_15});
  rows.push_back({CHILD_QUALITY_LABEL, UI_OPT_SOUND_CHILD_QUALITY, 3, 0, 200});
  rows.push_back({OPT_ROW_NONE, UI_OPT_SOUND_CHILD_HARDWARE_3D, half});
  rows.push_back({OPT_ROW_NONE, UI_OPT_SOUND_CHILD_EAX, 3, 20});
  rows.push_back({OPT_ROW_NONE, UI_OPT_SOUND_CHILD_STEREO});
  rows.push_back({OPT_ROW_NONE, UI_OPT_SOUND_CHILD_SPEAKERS});
  OptRow last = {OPT_ROW_NONE, UI_OPT_SOUND_CHILD_DEFAULTS, half};
  last.second = UI_OPT_SOUND_CHILD_PLUGIN;
  rows.push_back(last);
  OptRowsArrange(frame, rows, width, height, apply, out);
}

// ---- the plug-in's status ----

constexpr u32 PLUGIN_CHILD_ICON = 0;
HFrameImageList s_pluginImages = nullptr;

struct PluginLook {
  u32 icon;
  u32 text;
};

bool PluginLookOf(u32 state, PluginLook* look) {
  switch (state) {
    case 1:
      *look = {1, 481};
      return true;
    case 2:
      *look = {3, 482};
      return true;
    case 3:
      *look = {0, 483};
      return true;
  }
  return false;
}

}  // namespace dlgoptsound_impl

u32 UiOptSoundSpeakerText(u32 speakerMode) {
  using namespace dlgoptsound_impl;
  switch (speakerMode) {
    case 1:
      return 83472;
    case 2:
      return 83473;
    case 3:
      return 83474;
    case 4:
      return 83475;
  }
  return 83471;
}

u32 UiOptSoundProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace dlgoptsound_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      Create(hdr->frameId);
      return result;
    }
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg))
        Notify(hdr->frameId, n);
      return 0;
    case FRAME_MSG_LAYOUT:
    case FRAME_MSG_MEASURE:
      return OptPageMeasureOrLayout(Arrange, hdr, msg);
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiOptSoundPluginStatusProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace dlgoptsound_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      if (s_pluginImages)
        HandleCloseSafe(s_pluginImages);
      s_pluginImages = nullptr;
      return 0;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      PluginLook look = {};
      if (!PluginLookOf(SndGetMusicPluginState(), &look))
        return result;
      if (!s_pluginImages) {
        char16_t art[FILE_ID_MAX_PATH];
        FileIdToName(ART_PLUGIN, art);
        s_pluginImages = FrameImageListCreate(GR_FORMAT_ARGB_8888, 7, 0, Coord2u{64, 64},
                                              Coord2u{128, 128}, art, 4);
      }
      CtlImageListCell cell = {s_pluginImages, look.icon};
      const u32 icon = FrameCreate(hdr->frameId, 0x280, PLUGIN_CHILD_ICON, &CtlImageListProc,
                                   s_pluginImages ? &cell : nullptr, nullptr);
      FrameSetMouseFlags(icon, 16, 0);
      const char16_t* tip = TextEncode(look.text);
      FrameSetTooltip(icon, 0, &UiTipTextProc, const_cast<char16_t*>(tip),
                      u32((StrLen(tip) + 1) * sizeof(char16_t)));
      return result;
    }
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      const u32 icon = FrameGetChild(hdr->frameId, PLUGIN_CHILD_ICON);
      if (m && m->outDims && icon) {
        const float avail[2] = {m->availWidth, m->availHeight};
        FrameMeasure(m->outDims, icon, avail);
      }
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
