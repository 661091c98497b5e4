// The Graphics page of the options window and its advanced panel.
#include "game/ui/dialog/dlgoptgr.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlslider.h"
#include "engine/controls/ctltext.h"
#include "engine/dialog/dlgmsg.h"
#include "engine/event/event.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grpostproc.h"
#include "engine/map/map.h"
#include "engine/text/text.h"
#include "game/agentview/avshadow.h"
#include "game/const/constemb.h"
#include "game/download/alert.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/controls/uictlstat.h"
#include "game/ui/dialog/dlgoptpage.h"
#include "game/ui/dialog/dlgoptrows.h"
#include "game/ui/dialog/dlgtimeout.h"

namespace dlgoptgr_impl {

// ---- texts and preferences ----
constexpr u32 TEXT_STYLE_HEADER = 8;
constexpr u32 TEXT_FULLSCREEN = 1352;
constexpr u32 TEXT_RATE = 1354;
constexpr u32 TEXT_RATE_DEFAULT = 1355;
constexpr u32 TEXT_MODE_FAILED = 1356;
constexpr u32 TEXT_CONFIRM = 1373;
constexpr u32 TEXT_KEEP = 1374;
constexpr u32 TEXT_REVERT = 1375;
constexpr u32 TEXT_OK = 23;
constexpr u32 TEXT_EMB_DISPLAY_LOST = 60;
constexpr u32 WINDOWED_TEXTS[UI_OPT_GR_WINDOWED_ENTRIES] = {1351, 78864, 100267};

constexpr u32 PREF_VALUE_SCREEN_BORDERLESS = 38;
constexpr u32 PREF_VALUE_REFRESH = 13;
constexpr u32 PREF_FLAG_WINDOWED = 46;
constexpr u32 PREF_ENUM_MULTISAMPLE = 1;
constexpr u32 PREF_ENUM_UI_SCALE = 6;
constexpr u32 PREF_ENUM_REFLECTIONS = 2;
constexpr u32 PREF_ENUM_SHADER_QUALITY = 3;
constexpr u32 PREF_ENUM_SHADOW_QUALITY = 4;
constexpr u32 PREF_ENUM_TERRAIN_QUALITY = 5;
constexpr u32 PREF_ENUM_FPS_LIMIT = 7;
constexpr u32 PREF_VALUE_TEXTURE_LOD = 22;
constexpr u32 PREF_VALUE_TEX_FILTER = 23;
constexpr u32 PREF_VALUE_GAMMA = 8;
constexpr u32 PREF_FLAG_POSTPROCESS = 44;
constexpr u32 PREF_FLAG_VSYNC = 65;
constexpr u32 PREF_FLAG_PLAYER_RESOLUTION = 82;
constexpr u32 PREF_FLAG_NO_LOD = 84;

// Apply results.
constexpr u32 APPLY_FAILED = 0x1;
constexpr u32 APPLY_CONFIRM = 0x2;

constexpr u32 MULTISAMPLE_LEVELS = 5;
// The device state of FRAME_MSG_IME_STATE after which the full-screen
// multisample level may have been reset.
constexpr u32 DEVICE_STATE_MULTISAMPLE_RESET = 3;
struct MultisampleRow {
  u32 cap;
  u32 text;
};
constexpr MultisampleRow MULTISAMPLES[MULTISAMPLE_LEVELS] = {
    {0, 1360}, {1024, 1361}, {2048, 1362}, {4096, 1363}, {8192, 100268}};

struct ScaleRow {
  u32 text;
  u32 size;
};
constexpr ScaleRow SCALES[] = {{1397, u32(-1)}, {1396, 0}, {1398, 1}, {1399, 2}};

// Page children that are only texts.
constexpr u32 CHILD_HEADER = 10;
constexpr u32 CHILD_TXT_RESOLUTION = 1;
constexpr u32 CHILD_TXT_REFRESH = 2;
constexpr u32 CHILD_TXT_MULTISAMPLE = 3;
constexpr u32 CHILD_TXT_QUALITY = 4;
constexpr u32 CHILD_TXT_LOW = 5;
constexpr u32 CHILD_TXT_HIGH = 6;
constexpr u32 CHILD_TXT_SCALE = 7;
constexpr u32 CHILD_RELAYOUT_LIMIT = 8;
constexpr u32 TIMER_RELAYOUT = 0;

HGrDevice Device() {
  return nullptr;  // the default device
}

// The current display mode for reading its metrics: a device that has
// not opened one yet reads the windowed mode's.
u32 MetricsMode() {
  const u32 mode = GrDeviceGetMode(Device());
  return mode < GR_MODES ? mode : GR_MODE_WINDOWED;
}

u32 Child(u32 frame, u32 id) {
  return FrameGetChild(frame, id);
}

void* Value(u32 v) {
  return reinterpret_cast<void*>(unsigned_ptr(v));
}

void SetChecked(u32 button, bool checked) {
  FrameSendMessage(button, CTLBTN_MSG_SET_CHECKED, Value(checked ? 1 : 0), nullptr);
}

bool IsChecked(u32 button) {
  u32 checked = 0;
  FrameSendMessage(button, CTLBTN_MSG_GET_CHECKED, nullptr, &checked);
  return checked != 0;
}

s32 SliderValue(u32 slider) {
  s32 value = 0;
  FrameSendMessage(slider, CTL_SLIDER_MSG_GET_VALUE, nullptr, &value);
  return value;
}

void SetSlider(u32 slider, u32 value) {
  FrameSendMessage(slider, CTL_SLIDER_MSG_SET_VALUE, Value(value), nullptr);
}

u32 MakeSlider(u32 frame, u32 id, s32 low, s32 high, const char16_t* name) {
  const u32 slider = FrameCreate(frame, 0, id, &UiCtlSliderProc, nullptr, name);
  const s32 range[2] = {low, high};
  FrameSendMessage(slider, CTL_SLIDER_MSG_SET_RANGE, const_cast<s32*>(range), nullptr);
  return slider;
}

u32 MakeText(u32 frame, u32 id, u32 text, const char16_t* name, u32 styles = 0) {
  return FrameCreate(frame, styles, id, &CtlTextProc, const_cast<char16_t*>(TextEncode(text)),
                     name);
}

// Both display modes of a setting.
void SetBothModes(u32 metric, u32 value) {
  GrDeviceSetModeMetric(Device(), GR_MODE_FULLSCREEN, metric, value);
  GrDeviceSetModeMetric(Device(), GR_MODE_WINDOWED, metric, value);
}

// Whether the panel may start and stop post-processing: the device can
// run it (the same check post-processing makes when it starts).
bool PostProcessAvailable() {
  if (!GrDeviceExists())
    return false;
  const u32 caps = GrDeviceGetMetric(Device(), GR_METRIC_CAPS);
  return (caps & POSTPROC_CAPS_WANTED) == POSTPROC_CAPS_WANTED ||
         PostProcIsInitialized();
}

void ScheduleRelayout(u32 frame, bool* pending) {
  if (*pending)
    return;
  *pending = true;
  FrameSetTimer(frame, TIMER_RELAYOUT, 0);
}

// ---- the advanced panel ----

struct AdvancedList {
  u32 label;
  u32 list;
  u32 text;
  const char16_t* labelName;
  const char16_t* listName;
  std::vector<std::pair<u32, u32>> items;  // text, data
};

const std::vector<AdvancedList>& AdvancedLists() {
  static const std::vector<AdvancedList> s_lists = {
      {1, UI_OPT_ADV_CHILD_TERRAIN, 1388, u"TxtTerrainQlty", u"CboTerrainQlty",
       {{1389, 1}, {1390, 2}, {1391, 3}}},
      {2, UI_OPT_ADV_CHILD_REFLECTIONS, 1383, u"TxtReflectQlty", u"CboReflectQlty",
       {{1384, 0}, {1385, 1}, {1386, 2}, {1387, 3}}},
      {3, UI_OPT_ADV_CHILD_TEXTURE, 1406, u"TxtTextureQlty", u"CboTextureQlty",
       {{1407, 2}, {1408, 1}, {1409, 0}}},
      {4, UI_OPT_ADV_CHILD_SHADOWS, 1400, u"TxtShadowQlty", u"CboShadowQlty",
       {{1401, 0}, {1402, 1}, {1403, 2}, {1404, 3}, {100274, 4}}},
      {5, UI_OPT_ADV_CHILD_SHADER, 44168, u"TxtShaderQlty", u"CboShaderQlty",
       {{44169, 1}, {44170, 2}, {44171, 3}}},
      {6, UI_OPT_ADV_CHILD_FPS, 78865, u"TxtFps", u"CboFpsLimit",
       {{1360, 0}, {78866, 1}, {78867, 2}, {78868, 3}}},
  };
  return s_lists;
}

struct AdvancedCheck {
  u32 child;
  u32 text;
  const char16_t* name;
};
constexpr AdvancedCheck ADVANCED_CHECKS[] = {
    {UI_OPT_ADV_CHILD_FILTERING, 73189, u"ChkForceFiltering"},
    {UI_OPT_ADV_CHILD_POSTPROCESS, 1365, u"ChkPostProcess"},
    {UI_OPT_ADV_CHILD_VSYNC, 1369, u"ChkVsync"},
    {UI_OPT_ADV_CHILD_PLAYER_RESOLUTION, 94122, u"ChkPlayerResolution"},
    {UI_OPT_ADV_CHILD_NO_LOD, 78869, u"ChkNoLod"},
};

constexpr u32 ADV_CHILD_HEADER = 0;
constexpr u32 ADV_CHILD_GAMMA_LABEL = 7;
constexpr u32 ADV_CHILD_INTERFACE = 13;
constexpr u32 ADV_LABEL_COLOR = 0xFFFFEAB8;
constexpr u32 ADV_GAMMA_AUTO_DETECT = 166;

struct CAdvanced {
  u32 frame = 0;
  bool postProcessAvailable = false;
  bool textureChanged = false;
  bool shaderChanged = false;
  bool gammaChanged = false;
  bool vsyncChanged = false;
  bool relayoutPending = false;
};

void SelectData(u32 list, u32 data) {
  const s32 index = OptListIndexOfData(list, data);
  if (index >= 0)
    OptListSelect(list, index);
}

u32 SelectedData(u32 list, u32 fallback) {
  const s32 index = OptListSelection(list);
  return index < 0 ? fallback : OptListItemData(list, index);
}

void AdvancedLoad(CAdvanced* a) {
  const u32 f = a->frame;
  const u32 mode = GrDeviceExists() ? MetricsMode() : GR_MODE_WINDOWED;
  const auto Metric = [&](u32 m, u32 metric) {
    return GrDeviceExists() ? GrDeviceGetModeMetric(Device(), m, metric) : 0u;
  };
  SelectData(Child(f, UI_OPT_ADV_CHILD_FPS), std::min(PrefGetEnum(PREF_ENUM_FPS_LIMIT), 3u));
  SelectData(Child(f, UI_OPT_ADV_CHILD_SHADER), Metric(mode, GR_METRIC_SHADER_QUALITY));
  SelectData(Child(f, UI_OPT_ADV_CHILD_SHADOWS), AvPrefsGetShadows(0));
  SelectData(Child(f, UI_OPT_ADV_CHILD_TERRAIN), MapGetPref(MAP_PREF_TEX_QUALITY));
  SelectData(Child(f, UI_OPT_ADV_CHILD_REFLECTIONS), MapGetPref(MAP_PREF_REFLECTIONS));
  SelectData(Child(f, UI_OPT_ADV_CHILD_TEXTURE), Metric(mode, GR_METRIC_TEXTURE_LOD));
  SetChecked(Child(f, UI_OPT_ADV_CHILD_FILTERING), Metric(mode, GR_METRIC_TEX_FILTER) != 0);
  SetChecked(Child(f, UI_OPT_ADV_CHILD_POSTPROCESS),
             a->postProcessAvailable && PostProcIsInitialized());
  SetChecked(Child(f, UI_OPT_ADV_CHILD_PLAYER_RESOLUTION),
             PrefGetFlag(PREF_FLAG_PLAYER_RESOLUTION) != 0);
  const u32 gammaMetric = Metric(GR_MODE_FULLSCREEN, GR_METRIC_GAMMA);
  const double g = gammaMetric ? double(gammaMetric) / 65536.0 : 1.0;
  const double slider = std::floor((g - 0.5) / 3.0 * 1000.0);
  SetSlider(Child(f, UI_OPT_ADV_CHILD_GAMMA), u32(std::clamp(slider, 0.0, 1000.0)));
  SetChecked(Child(f, UI_OPT_ADV_CHILD_VSYNC), Metric(mode, GR_METRIC_VSYNC) != 0);
  SetChecked(Child(f, UI_OPT_ADV_CHILD_NO_LOD), PrefGetFlag(PREF_FLAG_NO_LOD) != 0);
}

void AdvancedApply(CAdvanced* a) {
  const u32 f = a->frame;
  const u32 fps = SelectedData(Child(f, UI_OPT_ADV_CHILD_FPS), 0);
  PrefSetEnum(PREF_ENUM_FPS_LIMIT, fps);
  UiSetFrameRateLimit(0);
  if (a->shaderChanged) {
    const u32 shader = SelectedData(Child(f, UI_OPT_ADV_CHILD_SHADER), 3);
    SetBothModes(GR_METRIC_SHADER_QUALITY, shader);
    PrefSetEnum(PREF_ENUM_SHADER_QUALITY, shader);
  }
  const u32 shadows = SelectedData(Child(f, UI_OPT_ADV_CHILD_SHADOWS), AvPrefsGetShadows(0));
  AvPrefsSetShadows(0, shadows);
  PrefSetEnum(PREF_ENUM_SHADOW_QUALITY, shadows);
  const u32 terrain = SelectedData(Child(f, UI_OPT_ADV_CHILD_TERRAIN), 3);
  MapSetPref(MAP_PREF_TEX_QUALITY, terrain);
  PrefSetEnum(PREF_ENUM_TERRAIN_QUALITY, terrain);
  const u32 reflections = SelectedData(Child(f, UI_OPT_ADV_CHILD_REFLECTIONS), 0);
  MapSetPref(MAP_PREF_REFLECTIONS, reflections);
  PrefSetEnum(PREF_ENUM_REFLECTIONS, reflections);
  const bool noLod = IsChecked(Child(f, UI_OPT_ADV_CHILD_NO_LOD));
  MapSetPref(MAP_PREF_HIGH_DETAIL, noLod ? 1 : 0);
  PrefSetFlag(PREF_FLAG_NO_LOD, noLod ? 1 : 0);
  if (a->textureChanged) {
    const u32 lod = SelectedData(Child(f, UI_OPT_ADV_CHILD_TEXTURE), 0);
    SetBothModes(GR_METRIC_TEXTURE_LOD, lod);
    PrefSetValue(PREF_VALUE_TEXTURE_LOD, lod);
  }
  const u32 filtering = IsChecked(Child(f, UI_OPT_ADV_CHILD_FILTERING)) ? 1 : 0;
  SetBothModes(GR_METRIC_TEX_FILTER, filtering);
  PrefSetValue(PREF_VALUE_TEX_FILTER, filtering);
  if (a->postProcessAvailable) {
    const bool on = IsChecked(Child(f, UI_OPT_ADV_CHILD_POSTPROCESS));
    if (on && !PostProcIsInitialized())
      PostProcInitialize();
    else if (!on && PostProcIsInitialized())
      PostProcShutdown();
    PrefSetFlag(PREF_FLAG_POSTPROCESS, on ? 1 : 0);
  }
  MapApplyTerrainPrefs();
  if (a->vsyncChanged) {
    const u32 vsync = IsChecked(Child(f, UI_OPT_ADV_CHILD_VSYNC)) ? 1 : 0;
    SetBothModes(GR_METRIC_VSYNC, vsync);
    PrefSetFlag(PREF_FLAG_VSYNC, vsync);
  }
  if (a->gammaChanged) {
    const double g = double(SliderValue(Child(f, UI_OPT_ADV_CHILD_GAMMA))) / 1000.0 * 3.0 + 0.5;
    const u32 metric = u32(std::floor(g * 65536.0));
    SetBothModes(GR_METRIC_GAMMA, metric);
    PrefSetValue(PREF_VALUE_GAMMA, metric);
  }
  PrefSetFlag(PREF_FLAG_PLAYER_RESOLUTION,
              IsChecked(Child(f, UI_OPT_ADV_CHILD_PLAYER_RESOLUTION)) ? 1 : 0);
  a->textureChanged = a->shaderChanged = a->gammaChanged = a->vsyncChanged = false;
  FrameNotify(f, UI_OPT_ADV_NOTIFY_APPLIED, 0, 0);
}

void AdvancedAutoDetect(CAdvanced* a) {
  const u32 f = a->frame;
  PrefGraphicsDefaults d = {};
  PrefDetectGraphicsDefaults(true, &d);
  SelectData(Child(f, UI_OPT_ADV_CHILD_SHADOWS), d.shadowQuality);
  SelectData(Child(f, UI_OPT_ADV_CHILD_TERRAIN), d.terrainQuality);
  SelectData(Child(f, UI_OPT_ADV_CHILD_REFLECTIONS), d.reflections);
  SelectData(Child(f, UI_OPT_ADV_CHILD_TEXTURE), d.textureLod);
  SetChecked(Child(f, UI_OPT_ADV_CHILD_FILTERING), d.extraOption != 0);
  SetChecked(Child(f, UI_OPT_ADV_CHILD_POSTPROCESS), d.postProcess != 0);
  SetChecked(Child(f, UI_OPT_ADV_CHILD_VSYNC), true);
  SetChecked(Child(f, UI_OPT_ADV_CHILD_PLAYER_RESOLUTION), false);
  SetChecked(Child(f, UI_OPT_ADV_CHILD_NO_LOD), false);
  SetSlider(Child(f, UI_OPT_ADV_CHILD_GAMMA), ADV_GAMMA_AUTO_DETECT);
  a->textureChanged = a->shaderChanged = a->gammaChanged = a->vsyncChanged = true;
  AdvancedApply(a);
}

void AdvancedCreate(CAdvanced* a) {
  const u32 f = a->frame;
  a->postProcessAvailable = PostProcessAvailable();
  const u32 header = MakeText(f, ADV_CHILD_HEADER, 1366, u"TxtHeader");
  FrameSetTextStyle(header, TEXT_STYLE_HEADER);
  for (const AdvancedList& row : AdvancedLists()) {
    const u32 label = MakeText(f, row.label, row.text, row.labelName);
    FrameSendMessage(label, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&ADV_LABEL_COLOR), nullptr);
    const u32 list = FrameCreate(f, 0, row.list, &UiCtlDropListProc, nullptr, row.listName);
    for (const auto& [text, data] : row.items)
      OptListAddItem(list, TextEncode(text), data);
  }
  if (ParamGetValue(PARAM_VALUE_FPS))
    FrameEnable(Child(f, UI_OPT_ADV_CHILD_FPS), false);
  const u32 gammaLabel = MakeText(f, ADV_CHILD_GAMMA_LABEL, 1368, u"TxtGamma");
  FrameSendMessage(gammaLabel, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&ADV_LABEL_COLOR), nullptr);
  MakeSlider(f, UI_OPT_ADV_CHILD_GAMMA, 0, 1000, u"SliderGamma");
  for (const AdvancedCheck& check : ADVANCED_CHECKS)
    FrameCreate(f, CTLBTN_STYLE_CHECKBOX, check.child, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(check.text)), check.name);
  FrameEnable(Child(f, UI_OPT_ADV_CHILD_POSTPROCESS), a->postProcessAvailable);
  FrameCreate(f, UI_BTN_STYLE_SKIN, UI_OPT_ADV_CHILD_AUTO_DETECT, &UiCtlBtnProc,
              const_cast<char16_t*>(TextEncode(1367)), u"BtnAutoDetect");
  if (GrDeviceExists() && GrDeviceGetInterface(Device()) == 1) {
    FrameCreate(f, 0, ADV_CHILD_INTERFACE, &UiCtlStatTextProc,
                const_cast<char16_t*>(TextEncodeParams(1370, TEXT_PARAM_CODED1, TextEncode(1372))),
                u"TxtInterface");
  }
  AdvancedLoad(a);
}

void AdvancedNotify(CAdvanced* a, const FrameNotifyRecord* n) {
  const u32 child = n->childId;
  const u32 code = n->notifyId;
  if (child < UI_OPT_ADV_CHILD_TERRAIN && code == FRAME_NOTIFY_SIZE) {
    ScheduleRelayout(a->frame, &a->relayoutPending);
    return;
  }
  switch (child) {
    case UI_OPT_ADV_CHILD_TERRAIN:
    case UI_OPT_ADV_CHILD_REFLECTIONS:
    case UI_OPT_ADV_CHILD_SHADOWS:
    case UI_OPT_ADV_CHILD_FPS:
      if (code == CTL_DROPLIST_NOTIFY_SELECTION)
        AdvancedApply(a);
      return;
    case UI_OPT_ADV_CHILD_TEXTURE:
      if (code == CTL_DROPLIST_NOTIFY_SELECTION) {
        a->textureChanged = true;
        AdvancedApply(a);
      }
      return;
    case UI_OPT_ADV_CHILD_SHADER:
      if (code == CTL_DROPLIST_NOTIFY_SELECTION) {
        a->shaderChanged = true;
        AdvancedApply(a);
      }
      return;
    case UI_OPT_ADV_CHILD_GAMMA:
      if (code == CTL_SLIDER_NOTIFY_VALUE) {
        a->gammaChanged = true;
        AdvancedApply(a);
      }
      return;
    case UI_OPT_ADV_CHILD_AUTO_DETECT:
      if (code == CTLBTN_NOTIFY_CLICK)
        AdvancedAutoDetect(a);
      return;
  }
  for (const AdvancedCheck& check : ADVANCED_CHECKS) {
    if (child != check.child ||
        (code != CTLBTN_NOTIFY_CHECKED && code != CTLBTN_NOTIFY_UNCHECKED))
      continue;
    if (child == UI_OPT_ADV_CHILD_VSYNC)
      a->vsyncChanged = true;
    AdvancedApply(a);
    return;
  }
}

void AdvancedArrange(u32 frame, float width, float height, bool apply, float out[2]) {
  std::vector<OptRow> rows;
  rows.push_back({OPT_ROW_NONE, ADV_CHILD_HEADER});
  for (const AdvancedList& row : AdvancedLists())
    rows.push_back({row.label, row.list, 3, 0, 160});
  rows.push_back({ADV_CHILD_GAMMA_LABEL, UI_OPT_ADV_CHILD_GAMMA, 3, 0, 160});
  for (const AdvancedCheck& check : ADVANCED_CHECKS)
    rows.push_back({OPT_ROW_NONE, check.child});
  rows.push_back({OPT_ROW_NONE, UI_OPT_ADV_CHILD_AUTO_DETECT});
  rows.push_back({OPT_ROW_NONE, ADV_CHILD_INTERFACE});
  OptRowsArrange(frame, rows, width, height, apply, out);
}

// ---- the page ----

// The display settings the page chooses: the entry, its rate's position
// and the multisample level (-1: none chosen).
struct Choice {
  s32 entry;
  s32 refresh;
  s32 multisample;
};

struct CGraphics {
  u32 frame = 0;
  u32 multisampleMap[MULTISAMPLE_LEVELS] = {};
  UiOptGrModes modes;
  bool relayoutPending = false;
  bool confirming = false;  // a new mode waits for the player's word
  Choice committed = {0, 0, -1};
  s32 committedMultisampleItem = 0;
};

CGraphics* PageOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CGraphics*>(*hdr->param) : nullptr;
}

void FillRefresh(CGraphics* g, u32 entryIndex) {
  const u32 list = Child(g->frame, UI_OPT_GR_CHILD_REFRESH);
  FrameSendMessage(list, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
  if (entryIndex >= g->modes.entries.size())
    return;
  const UiOptGrEntry& e = g->modes.entries[entryIndex];
  ASSERTMSG(e.refreshCount, "res.refreshCount");
  for (u32 i = 0; i < e.refreshCount; ++i) {
    const u32 rate = g->modes.refresh[e.refreshStart + i];
    OptListAddItem(list, rate ? TextEncodeParams(TEXT_RATE, TEXT_PARAM_NUM1, rate)
                       : TextEncode(TEXT_RATE_DEFAULT),
            rate);
  }
  OptListSelect(list, 0);
  FrameEnable(list, e.mode == GR_MODE_FULLSCREEN);
}

bool MultisampleEnabled(u32 mode) {
  return !(mode == GR_MODE_FULLSCREEN &&
           GrDeviceGetModeMetric(Device(), GR_MODE_FULLSCREEN, GR_METRIC_DIALOG_MODE) != 0);
}

void SyncMultisample(CGraphics* g) {
  const u32 mode = MetricsMode();
  const u32 level = GrDeviceGetModeMetric(Device(), mode, GR_METRIC_MULTISAMPLE);
  const u32 list = Child(g->frame, UI_OPT_GR_CHILD_MULTISAMPLE);
  OptListSelect(list, s32(level < MULTISAMPLE_LEVELS ? g->multisampleMap[level] : 0));
  FrameEnable(list, MultisampleEnabled(mode));
}

void Sync(CGraphics* g) {
  if (!GrDeviceExists() || g->modes.entries.empty())
    return;
  const u32 current = GrDeviceGetMode(Device());
  const u32 mode = MetricsMode();
  const u32 width = GrDeviceGetModeMetric(Device(), mode, GR_METRIC_WIDTH);
  const u32 height = GrDeviceGetModeMetric(Device(), mode, GR_METRIC_HEIGHT);
  const u32 variant = GrDeviceGetModeMetric(Device(), mode, GR_METRIC_BORDERLESS);
  u32 chosen = 0;
  for (u32 i = 0; i < g->modes.entries.size(); ++i) {
    const UiOptGrEntry& e = g->modes.entries[i];
    if (e.mode != current)
      continue;
    if (mode == GR_MODE_WINDOWED ? e.variant == variant : e.width == width && e.height == height) {
      chosen = i;
      break;
    }
  }
  OptListSelect(Child(g->frame, UI_OPT_GR_CHILD_RESOLUTION), s32(chosen));
  FillRefresh(g, chosen);
  const UiOptGrEntry& e = g->modes.entries[chosen];
  const u32 rate = GrDeviceGetModeMetric(Device(), mode, GR_METRIC_REFRESH);
  s32 position = 0;
  for (u32 i = 0; i < e.refreshCount; ++i) {
    if (g->modes.refresh[e.refreshStart + i] == rate) {
      position = s32(i);
      break;
    }
  }
  OptListSelect(Child(g->frame, UI_OPT_GR_CHILD_REFRESH), position);
  SyncMultisample(g);
  SetSlider(Child(g->frame, UI_OPT_GR_CHILD_QUALITY),
            UiOptGraphicsQualityFor(MapGetPref(MAP_PREF_TEX_QUALITY), PostProcIsInitialized(),
                                    MapGetPref(MAP_PREF_REFLECTIONS), AvPrefsGetShadows(0)));
}

Choice Chosen(const CGraphics* g) {
  const u32 ms = Child(g->frame, UI_OPT_GR_CHILD_MULTISAMPLE);
  const s32 msIndex = OptListSelection(ms);
  ASSERTMSG(msIndex != CTL_DROPLIST_INDEX_NULL, "multiSampleIndex != CTL_DROPLIST_INDEX_NULL");
  return {OptListSelection(Child(g->frame, UI_OPT_GR_CHILD_RESOLUTION)),
          OptListSelection(Child(g->frame, UI_OPT_GR_CHILD_REFRESH)),
          msIndex >= 0 ? s32(OptListItemData(ms, msIndex)) : -1};
}

void Commit(CGraphics* g) {
  g->confirming = false;
  g->committed = Chosen(g);
  g->committedMultisampleItem = OptListSelection(Child(g->frame, UI_OPT_GR_CHILD_MULTISAMPLE));
  for (u32 id : {UI_OPT_GR_CHILD_RESOLUTION, UI_OPT_GR_CHILD_REFRESH, UI_OPT_GR_CHILD_MULTISAMPLE})
    FrameSetData(Child(g->frame, id), unsigned_ptr(OptListSelection(Child(g->frame, id))));
}

bool ConfirmationPending(const CGraphics* g) {
  return g->confirming;
}

u32 Apply(CGraphics* g, const Choice& choice) {
  const s32 index = choice.entry;
  ASSERTMSG(index != CTL_DROPLIST_INDEX_NULL, "resIndex != CTL_DROPLIST_INDEX_NULL");
  if (index < 0 || u32(index) >= g->modes.entries.size() || !GrDeviceExists())
    return 0;
  const UiOptGrEntry& e = g->modes.entries[u32(index)];
  // Read before any setting changes: asking the device for its mode sends
  // the settings that wait, and the validation below must be the one that
  // sends the new ones, or a refusal would go unseen.
  const u32 current = GrDeviceGetMode(Device());
  u32 result = 0;
  if (e.mode == GR_MODE_WINDOWED) {
    if (GrDeviceGetModeMetric(Device(), GR_MODE_WINDOWED, GR_METRIC_BORDERLESS) != u32(index)) {
      GrDeviceSetModeMetric(Device(), GR_MODE_WINDOWED, GR_METRIC_BORDERLESS, u32(index));
      PrefSetValue(PREF_VALUE_SCREEN_BORDERLESS, u32(index));
    }
  } else {
    if (GrDeviceGetModeMetric(Device(), GR_MODE_FULLSCREEN, GR_METRIC_WIDTH) != e.width) {
      GrDeviceSetModeMetric(Device(), GR_MODE_FULLSCREEN, GR_METRIC_WIDTH, e.width);
      result |= APPLY_CONFIRM;
    }
    if (GrDeviceGetModeMetric(Device(), GR_MODE_FULLSCREEN, GR_METRIC_HEIGHT) != e.height) {
      GrDeviceSetModeMetric(Device(), GR_MODE_FULLSCREEN, GR_METRIC_HEIGHT, e.height);
      result |= APPLY_CONFIRM;
    }
    const s32 refreshIndex = choice.refresh;
    ASSERTMSG(refreshIndex != CTL_DROPLIST_INDEX_NULL, "refreshIndex != CTL_DROPLIST_INDEX_NULL");
    const u32 rate = refreshIndex >= 0 && u32(refreshIndex) < e.refreshCount
                         ? g->modes.refresh[e.refreshStart + u32(refreshIndex)]
                         : 0;
    if (GrDeviceGetModeMetric(Device(), GR_MODE_FULLSCREEN, GR_METRIC_REFRESH) != rate) {
      GrDeviceSetModeMetric(Device(), GR_MODE_FULLSCREEN, GR_METRIC_REFRESH, rate);
      PrefSetValue(PREF_VALUE_REFRESH, rate);
      result |= APPLY_CONFIRM;
    }
  }
  if (current != e.mode) {
    GrDeviceSetMode(Device(), e.mode);
    if (e.mode == GR_MODE_WINDOWED)
      PrefSetFlag(PREF_FLAG_WINDOWED, 1);
    else
      result |= APPLY_CONFIRM;
  }
  if (choice.multisample >= 0) {
    const u32 level = u32(choice.multisample);
    if (level != GrDeviceGetModeMetric(Device(), e.mode, GR_METRIC_MULTISAMPLE)) {
      GrDeviceSetModeMetric(Device(), GR_MODE_WINDOWED, GR_METRIC_MULTISAMPLE, level);
      if (GrDeviceGetModeMetric(Device(), GR_MODE_FULLSCREEN, GR_METRIC_DIALOG_MODE) == 0)
        GrDeviceSetModeMetric(Device(), GR_MODE_FULLSCREEN, GR_METRIC_MULTISAMPLE, level);
      PrefSetEnum(PREF_ENUM_MULTISAMPLE, level);
    }
  }
  if (!GrDeviceValidate(Device()))
    result |= APPLY_FAILED;
  return result;
}

// Back to the committed settings; with `lists` the lists show them again
// (not while the page goes, its lists already gone).
void Revert(CGraphics* g, bool lists = true) {
  g->confirming = false;
  if (lists) {
    OptListSelect(Child(g->frame, UI_OPT_GR_CHILD_RESOLUTION), g->committed.entry);
    FillRefresh(g, u32(g->committed.entry));
    OptListSelect(Child(g->frame, UI_OPT_GR_CHILD_REFRESH), g->committed.refresh);
    OptListSelect(Child(g->frame, UI_OPT_GR_CHILD_MULTISAMPLE), g->committedMultisampleItem);
  }
  if (Apply(g, g->committed) & APPLY_FAILED) {
    LogPrintfAnsi(1, "Options: the previous display mode failed too; quitting");
    AlertShowMessage(ConstTextEmbGetFormat(TEXT_EMB_DISPLAY_LOST), 0);
    EventPumpStop();
  }
}

void ApplyWithConfirmation(CGraphics* g) {
  if (u32 waiting = Child(g->frame, UI_OPT_GR_CHILD_CONFIRM))
    FrameDestroy(waiting);
  const u32 result = Apply(g, Chosen(g));
  if (result & APPLY_FAILED) {
    Revert(g);
    if (u32 old = Child(g->frame, UI_OPT_GR_CHILD_FAILED))
      FrameDestroy(old);
    const u32 dialog = FrameCreate(g->frame, 0x88020, UI_OPT_GR_CHILD_FAILED, &UiCtlDlgMsgProc,
                                   const_cast<char16_t*>(TextEncode(TEXT_MODE_FAILED)), nullptr);
    if (dialog) {
      FrameSendMessage(dialog, DLG_MSG_MSG_SET_BTN_5, const_cast<char16_t*>(TextEncode(TEXT_OK)),
                       nullptr);
      FrameAddClass(dialog, &UiCtlDlgProc, 0);
    }
    return;
  }
  if (result & APPLY_CONFIRM) {
    g->confirming = true;
    const std::u16string message = TextEncode(TEXT_CONFIRM);
    const std::u16string revert = TextEncode(TEXT_REVERT);
    DlgTimeoutCreate(g->frame, UI_OPT_GR_CHILD_CONFIRM, message.c_str(), revert.c_str(),
                     TextEncode(TEXT_KEEP));
    return;
  }
  Commit(g);
}

void ApplyPreset(u32 q) {
  const UiOptGrPreset p = UiOptGraphicsPreset(q);
  MapSetPref(MAP_PREF_TEX_QUALITY, p.terrain);
  PrefSetEnum(PREF_ENUM_TERRAIN_QUALITY, p.terrain);
  MapSetPref(MAP_PREF_REFLECTIONS, p.reflections);
  PrefSetEnum(PREF_ENUM_REFLECTIONS, p.reflections);
  if (GrDeviceExists()) {
    SetBothModes(GR_METRIC_SHADER_QUALITY, p.shader);
    SetBothModes(GR_METRIC_TEX_FILTER, p.filtering);
    SetBothModes(GR_METRIC_TEXTURE_LOD, p.textureLod);
  }
  PrefSetEnum(PREF_ENUM_SHADER_QUALITY, p.shader);
  PrefSetValue(PREF_VALUE_TEX_FILTER, p.filtering);
  AvPrefsSetShadows(0, p.shadows);
  PrefSetEnum(PREF_ENUM_SHADOW_QUALITY, p.shadows);
  PrefSetValue(PREF_VALUE_TEXTURE_LOD, p.textureLod);
  if (p.postProcess && !PostProcIsInitialized())
    PostProcInitialize();
  else if (!p.postProcess && PostProcIsInitialized())
    PostProcShutdown();
  PrefSetFlag(PREF_FLAG_POSTPROCESS, p.postProcess ? 1 : 0);
  PrefSetFlag(PREF_FLAG_PLAYER_RESOLUTION, p.playerResolution);
  MapApplyTerrainPrefs();
}

bool ScaleAllowed() {
  if (!GrDeviceExists())
    return false;
  const u32 mode = MetricsMode();
  return GrDeviceGetModeMetric(Device(), mode, GR_METRIC_WIDTH) > 800 &&
         GrDeviceGetModeMetric(Device(), mode, GR_METRIC_HEIGHT) > 600 && !FrameIsUiSizeAuto();
}

// The list opens on the size in use, disabled where it may not change;
// after a change of the display size such a list shows the first size.
void SyncScale(CGraphics* g, bool opening = false) {
  const u32 list = Child(g->frame, UI_OPT_GR_CHILD_SCALE);
  const bool allowed = ScaleAllowed();
  const s32 current = OptListIndexOfData(list, FrameGetUiSize());
  OptListSelect(list, (allowed || opening) && current >= 0 ? current : 0);
  FrameEnable(list, allowed);
}

void Create(CGraphics* g) {
  const u32 f = g->frame;
  FrameSetTextStyle(MakeText(f, CHILD_HEADER, 1349, u"TxtHeader"), TEXT_STYLE_HEADER);
  MakeText(f, CHILD_TXT_RESOLUTION, 1350, u"TxtResolution");
  FrameCreate(f, 0, UI_OPT_GR_CHILD_RESOLUTION, &UiCtlDropListProc, nullptr, u"DropResolution");
  MakeText(f, CHILD_TXT_REFRESH, 1353, u"TxtRefresh");
  FrameCreate(f, 0, UI_OPT_GR_CHILD_REFRESH, &UiCtlDropListProc, nullptr, u"DropRefresh");
  MakeText(f, CHILD_TXT_MULTISAMPLE, 1364, u"TxtMultiSample");
  const u32 multisample =
      FrameCreate(f, 0, UI_OPT_GR_CHILD_MULTISAMPLE, &UiCtlDropListProc, nullptr,
                  u"DropMultiSample");
  MakeText(f, CHILD_TXT_SCALE, 1395, u"TxtScale");
  const u32 scale =
      FrameCreate(f, 0, UI_OPT_GR_CHILD_SCALE, &UiCtlDropListProc, nullptr, u"DropScale");
  MakeText(f, CHILD_TXT_QUALITY, 1357, u"TxtQualityLabel");
  MakeText(f, CHILD_TXT_LOW, 1358, u"TxtQualityLow");
  MakeText(f, CHILD_TXT_HIGH, 1359, u"TxtQualityHigh", CTLTEXT_STYLE_LAYOUT_2);
  MakeSlider(f, UI_OPT_GR_CHILD_QUALITY, 0, 3, u"SliderQuality");
  FrameCreate(f, 0, UI_OPT_GR_CHILD_ADVANCED, &UiOptAdvancedProc, nullptr, u"Advanced");
  FrameRegisterMessage(f, FRAME_MSG_LANGUAGE);
  FrameRegisterMessage(f, FRAME_MSG_SCREEN_SIZE);
  FrameRegisterMessage(f, FRAME_MSG_IME_STATE);

  const u32 caps = GrDeviceExists() ? GrDeviceGetMetric(Device(), GR_METRIC_CAPS) : 0;
  u32 items = 0;
  for (u32 level = 0; level < MULTISAMPLE_LEVELS; ++level) {
    const MultisampleRow& row = MULTISAMPLES[level];
    if (row.cap == 0 || (caps & row.cap)) {
      OptListAddItem(multisample, TextEncode(row.text), level);
      g->multisampleMap[level] = items++;
    } else {
      g->multisampleMap[level] = 0;
    }
  }
  for (const ScaleRow& row : SCALES)
    OptListAddItem(scale, TextEncode(row.text), row.size);
  SyncScale(g, true);

  g->modes = UiOptGraphicsBuildModes(
      GrDeviceExists() ? UiDisplayEnumModes(GrDeviceGetInterface(Device()))
                       : std::vector<UiDisplayMode>());
  const u32 resolution = Child(f, UI_OPT_GR_CHILD_RESOLUTION);
  for (u32 i = 0; i < g->modes.entries.size(); ++i) {
    const UiOptGrEntry& e = g->modes.entries[i];
    if (i < UI_OPT_GR_WINDOWED_ENTRIES) {
      OptListAddItem(resolution, TextEncode(WINDOWED_TEXTS[i]), i);
      continue;
    }
    char16_t size[32];
    const std::string text = std::to_string(e.width) + " x " + std::to_string(e.height);
    u32 n = 0;
    for (char c : text)
      size[n++] = char16_t(c);
    size[n] = 0;
    OptListAddItem(resolution, TextEncodeParams(TEXT_FULLSCREEN, TEXT_PARAM_STR1, size), i);
  }
  Sync(g);
  Commit(g);
}

void Notify(CGraphics* g, const FrameNotifyRecord* n) {
  const u32 child = n->childId;
  const u32 code = n->notifyId;
  if (child < CHILD_RELAYOUT_LIMIT && code == FRAME_NOTIFY_SIZE) {
    ScheduleRelayout(g->frame, &g->relayoutPending);
    return;
  }
  switch (child) {
    case UI_OPT_GR_CHILD_ADVANCED:
      if (code == UI_OPT_ADV_NOTIFY_APPLIED)
        Sync(g);
      return;
    case UI_OPT_GR_CHILD_RESOLUTION:
      if (code == CTL_DROPLIST_NOTIFY_SELECTION) {
        FillRefresh(g, n->value);
        ApplyWithConfirmation(g);
      }
      return;
    case UI_OPT_GR_CHILD_REFRESH:
    case UI_OPT_GR_CHILD_MULTISAMPLE:
      if (code == CTL_DROPLIST_NOTIFY_SELECTION)
        ApplyWithConfirmation(g);
      return;
    case UI_OPT_GR_CHILD_QUALITY:
      if (code == CTL_SLIDER_NOTIFY_VALUE) {
        ApplyPreset(std::min(n->value, 3u));
        if (u32 advanced = Child(g->frame, UI_OPT_GR_CHILD_ADVANCED))
          FrameSendMessage(advanced, UI_OPT_ADV_MSG_RELOAD, nullptr, nullptr);
      }
      return;
    case UI_OPT_GR_CHILD_SCALE:
      if (code == CTL_DROPLIST_NOTIFY_SELECTION) {
        const u32 size = OptListItemData(Child(g->frame, UI_OPT_GR_CHILD_SCALE), s32(n->value));
        FrameSetUiSize(size);
        PrefSetEnum(PREF_ENUM_UI_SCALE, size);
      }
      return;
    case UI_OPT_GR_CHILD_CONFIRM:
      if (code == DLG_MSG_NOTIFY_BTN_6)
        Commit(g);
      else if (code == DLG_MSG_NOTIFY_BTN_4)
        Revert(g);
      return;
  }
}

void Arrange(u32 frame, float width, float height, bool apply, float out[2]) {
  std::vector<OptRow> rows;
  rows.push_back({OPT_ROW_NONE, CHILD_HEADER});
  rows.push_back({CHILD_TXT_RESOLUTION, UI_OPT_GR_CHILD_RESOLUTION, 3, 0, 200});
  rows.push_back({CHILD_TXT_REFRESH, UI_OPT_GR_CHILD_REFRESH, 3, 0, 200});
  rows.push_back({CHILD_TXT_SCALE, UI_OPT_GR_CHILD_SCALE, 3, 0, 200});
  rows.push_back({CHILD_TXT_MULTISAMPLE, UI_OPT_GR_CHILD_MULTISAMPLE, 3, 0, 200});
  OptRow quality = {CHILD_TXT_QUALITY, UI_OPT_GR_CHILD_QUALITY, 6, 0, 200};
  rows.push_back(quality);
  OptRow ends = {OPT_ROW_NONE, CHILD_TXT_LOW, 0, 0, 200};
  ends.second = CHILD_TXT_HIGH;
  ends.inControlColumn = true;
  rows.push_back(ends);
  rows.push_back({OPT_ROW_NONE, UI_OPT_GR_CHILD_ADVANCED, 6});
  OptRowsArrange(frame, rows, width, height, apply, out);
}

}  // namespace dlgoptgr_impl

UiOptGrModes UiOptGraphicsBuildModes(const std::vector<UiDisplayMode>& modes) {
  using namespace dlgoptgr_impl;
  UiOptGrModes out;
  out.refresh.push_back(0);
  for (u32 variant = 0; variant < UI_OPT_GR_WINDOWED_ENTRIES; ++variant)
    out.entries.push_back({GR_MODE_WINDOWED, variant, 0, 0, 0, 1});
  std::map<std::pair<u32, u32>, std::vector<u32>> groups;
  for (const UiDisplayMode& m : modes) {
    if (m.colorBits <= 23 || m.width <= 799 || m.height <= 599)
      continue;
    std::vector<u32>& rates = groups[{m.width, m.height}];
    if (rates.empty())
      rates.push_back(0);
    rates.push_back(m.refreshRate);
  }
  // The map keeps the sizes by width, then height.
  for (auto& [size, rates] : groups) {
    std::sort(rates.begin(), rates.end());
    out.entries.push_back({GR_MODE_FULLSCREEN, 0, size.first, size.second, u32(out.refresh.size()),
                           u32(rates.size())});
    out.refresh.insert(out.refresh.end(), rates.begin(), rates.end());
  }
  return out;
}

u32 UiOptGraphicsQualityFor(u32 terrainQuality, bool postProcessing, u32 reflections,
                            u32 shadows) {
  using namespace dlgoptgr_impl;
  u32 q = 2;
  switch (terrainQuality) {
    case 1:
      q = 0;
      break;
    case 2:
      q = 1;
      break;
    case 3:
      q = 2;
      break;
    default:
      // A stored value of another range (the preferences are a file).
      LogPrintfAnsi(2, "Options: terrain quality %u has no quality level; showing 2",
                    terrainQuality);
      break;
  }
  if (q < 2 && postProcessing)
    q = 2;
  if (reflections == 3 && shadows == 4)
    q = 3;
  return q;
}

UiOptGrPreset UiOptGraphicsPreset(u32 quality) {
  using namespace dlgoptgr_impl;
  static constexpr UiOptGrPreset PRESETS[4] = {
      {1, 0, 1, 0, 1, 1, false, 0},
      {2, 1, 2, 0, 2, 0, false, 0},
      {3, 2, 3, 0, 3, 0, true, 0},
      {3, 3, 3, 1, 4, 0, true, 1},
  };
  return PRESETS[std::min(quality, 3u)];
}

const UiOptGrModes* UiOptGraphicsGetModes(u32 page) {
  using namespace dlgoptgr_impl;
  const UiOptGrModes* modes = nullptr;
  if (FrameHasClass(page, &UiOptGraphicsProc))
    FrameSendMessage(page, UI_OPT_GR_MSG_GET_MODES, nullptr, &modes);
  return modes;
}

u32 UiOptGraphicsProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace dlgoptgr_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      auto* g = new CGraphics;
      g->frame = hdr->frameId;
      *hdr->param = reinterpret_cast<unsigned_ptr>(g);
      Create(g);
      return result;
    }
    case FRAME_MSG_DESTROY: {
      CGraphics* g = PageOf(hdr);
      // A mode still waiting for the player's word goes back: nobody is
      // left to confirm it.
      if (g && ConfirmationPending(g))
        Revert(g, false);
      delete g;
      *hdr->param = 0;
      break;
    }
  }
  CGraphics* g = PageOf(hdr);
  if (!g)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg))
        Notify(g, n);
      return 0;
    case FRAME_MSG_LAYOUT:
      Sync(g);
      if (!ConfirmationPending(g))
        Commit(g);
      return OptPageMeasureOrLayout(Arrange, hdr, msg);
    case FRAME_MSG_MEASURE:
      return OptPageMeasureOrLayout(Arrange, hdr, msg);
    case FRAME_MSG_TIMER:
      g->relayoutPending = false;
      FrameInvalidateLayout(g->frame);
      return 0;
    case FRAME_MSG_LANGUAGE:
      FrameInvalidateLayout(g->frame);
      break;
    case FRAME_MSG_SCREEN_SIZE:
      SyncScale(g);
      break;
    case FRAME_MSG_IME_STATE:
      // The state that came with event 19 reached 3: the frame system may
      // just have turned full-screen multisampling off.
      if (msg && static_cast<const u32*>(msg)[1] == DEVICE_STATE_MULTISAMPLE_RESET)
        SyncMultisample(g);
      break;
    case UI_OPT_GR_MSG_GET_MODES:
      if (param)
        *static_cast<const UiOptGrModes**>(param) = &g->modes;
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiOptAdvancedProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace dlgoptgr_impl;
  auto* a = hdr->param ? reinterpret_cast<CAdvanced*>(*hdr->param) : nullptr;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      a = new CAdvanced;
      a->frame = hdr->frameId;
      *hdr->param = reinterpret_cast<unsigned_ptr>(a);
      AdvancedCreate(a);
      return result;
    }
    case FRAME_MSG_DESTROY:
      delete a;
      *hdr->param = 0;
      break;
  }
  if (!a)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg))
        AdvancedNotify(a, n);
      return 0;
    case FRAME_MSG_LAYOUT:
    case FRAME_MSG_MEASURE:
      return OptPageMeasureOrLayout(AdvancedArrange, hdr, msg);
    case FRAME_MSG_TIMER:
      a->relayoutPending = false;
      FrameInvalidateLayout(a->frame);
      return 0;
    case UI_OPT_ADV_MSG_RELOAD:
      AdvancedLoad(a);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
