// The developer sound and text dialogs.
#include "game/ui/dialog/dlgdevsound.h"

#include <cstdio>
#include <string>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlslider.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frametext.h"
#include "engine/sound/sndmain.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/ui/controls/uictlskin.h"

// Named after the file: the library's files compile in batches.
namespace dlgdevsound_impl {

constexpr u32 TEXT_LITERAL = 8, TEXT_SAMPLE = 41;
constexpr u32 CLASS_FLAG_DEV = 0x20;
constexpr u32 DESCRIPTION_COLOR = 0xFFC7F0FE;
constexpr u32 MARKUP_STYLE = 9;
constexpr u32 TEXT_DIALOG_SKIN = 89;
constexpr float ROW = 24, WIDTH = 404;

const DlgDevSoundValues INITIAL = {100, 30, 1200, 90};
DlgDevSoundValues s_values = INITIAL;
u32 s_instance = 0;

// A sound category's row: its name and the volume offset its slider holds
// (the sliders only show the offsets; nothing else reads them).
struct Category {
  const char* name;
  s32 volume;
};

Category s_categories[DLG_DEV_SOUND_CATEGORIES] = {
    {"default", 0}, {"fires", 0},   {"watfall", 0}, {"shrine", 0},  {"skillb", 0},  {"skills", 0},
    {"skillw", 0},  {"axehit", 0},  {"hamhit", 0},  {"swohit", 0},  {"arrhit", 0},  {"maghit", 0},
    {"woosh", 0},   {"plyvoc", 0},  {"monvoc", 0},  {"ambloop", 0}, {"ambone", 0},  {"feet", 0},
    {"chamhit", 0}, {"caxehit", 0}, {"cmaghit", 0}, {"carrhit", 0}, {"speech", 0},
};

const char* const STYLE_NAMES[] = {"BODY",      "BODY_EMPHASIS",     "BODY_DEEMPHASIS",
                                   "CONTROL",   "CONTROL_DISABLED",  "CONTROL_HIGHLIGHT",
                                   "TITLEBAR",  "HEADER_1",          "HEADER_2",
                                   "BANNER_SUB", "BANNER",           "CINECAPTION"};
const char* const FONT_NAMES[] = {"BODY",     "BODY_EMPHASIS", "TITLEBAR", "HEADER_1",
                                  "HEADER_2", "CINECAPTION",   "BANNER_SUB", "BANNER"};
const struct {
  u32 flag;
  const char* name;
} EFFECT_NAMES[] = {{0x1, "Bold"},         {0x2, "Hotkey"},          {0x4, "Inverse"},
               {0x8, "Outline"},      {0x10, "Shadow"},         {0x20, "Shadow Inverse"},
               {0x40, "Shadow Soft"}, {0x80, "Strikeout"},      {0x100, "Underline"}};
const char* const MARKUP_COLORS[] = {
    "@CinName",   "@ItemCommon", "@ItemEnhance", "@ItemUncommon", "@ItemRare",
    "@ItemUnique", "@ItemDull",  "@ItemBasic",   "@ItemBonus",    "@ItemAssign",
    "@ItemCustom", "@ItemRestrict", "@Label",    "@Quest",        "@Warning"};

std::u16string Wide(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

// A literal string as a coded text (text 8 with the string as parameter).
std::u16string Literal(const std::string& s) {
  const std::u16string wide = Wide(s);
  return TextEncodeParams(TEXT_LITERAL, TEXT_PARAM_STR1, TextLiteral(wide.c_str()).c_str());
}

std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), format, value);
  return buffer;
}
std::string FormatInt(const char* format, s32 value) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), format, value);
  return buffer;
}

void SetText(u32 frame, u32 child, const std::string& text) {
  if (const u32 c = FrameGetChild(frame, child))
    CtlTextSetCodedText(c, Literal(text).c_str());
}

// ---- The sound dialog ----------------------------------------------------

struct DistanceRow {
  const char* label;
  s32 min, max;
  s32 DlgDevSoundValues::*value;
};
const DistanceRow DISTANCES[4] = {
    {"FallOff", 0, 1000, &DlgDevSoundValues::falloff},
    {"MinDist", 0, 100, &DlgDevSoundValues::minPercent},
    {"MaxDist", 1, 10000, &DlgDevSoundValues::maxPercent},
    {"DefDist", 1, 500, &DlgDevSoundValues::defaultFeet},
};

std::string DistanceText(u32 row, s32 v) {
  switch (row) {
    case 0: return Format("%.2f", v / 100.0);
    case 3: return FormatInt("%u'", v);
    default: return FormatInt("%u%%", v);
  }
}

void UpdateDistanceTexts(u32 frame) {
  for (u32 row = 0; row < 4; ++row)
    SetText(frame, 3 * row + 2, DistanceText(row, s_values.*DISTANCES[row].value));
  const double def = s_values.defaultFeet;
  SetText(frame, DLG_DEV_SOUND_DEF_MIN_TEXT,
          Format("DefMinDist: %.2f'", def * s_values.minPercent / 100));
  SetText(frame, DLG_DEV_SOUND_DEF_MAX_TEXT,
          Format("DefMaxDist: %.2f'", def * s_values.maxPercent / 100));
}

void ApplySound() {
  SndSet3dParameters(s_values.falloff / 100.0f, s_values.minPercent / 100.0f,
                     s_values.maxPercent / 100.0f, s_values.defaultFeet * 12.0f);
}

void RegisterSoundForm() {
  FrameFormControl controls[DLG_DEV_SOUND_CONTROLS];
  const u32 rows = 4 + 2 + DLG_DEV_SOUND_CATEGORIES;
  const u32 flags = FRAME_FORM_FROM_CODE | FRAME_FORM_LEFT | FRAME_FORM_TOP;
  u32 n = 0;
  auto triple = [&](u32 first, u32 row) {
    const u32 y = u32(row * ROW);
    controls[n++] = {first, 8, y, 120, 22, flags, 0, 0};
    controls[n++] = {first + 1, 132, y, 200, 22, flags, 0, 0};
    controls[n++] = {first + 2, 336, y, 60, 22, flags, 0, 0};
  };
  for (u32 row = 0; row < 4; ++row)
    triple(3 * row, row);
  controls[n++] = {DLG_DEV_SOUND_DEF_MIN_TEXT, 8, u32(4 * ROW), 388, 22, flags, 0, 0};
  controls[n++] = {DLG_DEV_SOUND_DEF_MAX_TEXT, 8, u32(5 * ROW), 388, 22, flags, 0, 0};
  for (u32 r = 0; r < DLG_DEV_SOUND_CATEGORIES; ++r)
    triple(3 * r + 14, 6 + r);
  const u32 dims[2] = {u32(WIDTH), u32(rows * ROW)};
  FrameRegisterForm(0, u"GmView-DlgDevSound", dims, n, controls);
}

void Slider(u32 frame, u32 id, s32 min, s32 max, s32 value) {
  const u32 slider = FrameCreate(frame, 0, id, &UiCtlSliderProc, nullptr, nullptr);
  const s32 range[2] = {min, max};
  FrameSendMessage(slider, CTL_SLIDER_MSG_SET_RANGE, const_cast<s32*>(range), nullptr);
  FrameSendMessage(slider, CTL_SLIDER_MSG_SET_VALUE, FrameMsgValue(u32(value)), nullptr);
}

void Label(u32 frame, u32 id, const std::string& text, u32 styles) {
  const std::u16string coded = Literal(text);
  FrameCreate(frame, styles, id, &CtlTextProc, const_cast<char16_t*>(coded.c_str()), nullptr);
}

void CreateSound(u32 frame) {
  FrameSetTitle(frame, Literal("DlgDevSound").c_str());
  for (u32 row = 0; row < 4; ++row) {
    const DistanceRow& d = DISTANCES[row];
    Label(frame, 3 * row, d.label, 0xA0000);
    Slider(frame, 3 * row + 1, d.min, d.max, s_values.*d.value);
    Label(frame, 3 * row + 2, "", 0);
  }
  Label(frame, DLG_DEV_SOUND_DEF_MIN_TEXT, "", 0);
  Label(frame, DLG_DEV_SOUND_DEF_MAX_TEXT, "", 0);
  for (u32 r = 0; r < DLG_DEV_SOUND_CATEGORIES; ++r) {
    s_categories[r].volume = 0;
    Label(frame, 3 * r + 14, s_categories[r].name, 0);
    Slider(frame, 3 * r + 15, -4000, 0, 0);
    Label(frame, 3 * r + 16, "0", 0);
  }
  RegisterSoundForm();
  FrameSetForm(frame, u"GmView-DlgDevSound");
  UpdateDistanceTexts(frame);
}

void OnSoundNotify(u32 frame, const FrameNotifyRecord* n) {
  if (n->notifyId != CTL_SLIDER_NOTIFY_VALUE)
    return;
  const s32 value = s32(n->value);
  for (u32 row = 0; row < 4; ++row)
    if (n->childId == 3 * row + 1) {
      const DistanceRow& d = DISTANCES[row];
      s_values.*d.value = value < d.min ? d.min : value > d.max ? d.max : value;
      UpdateDistanceTexts(frame);
      ApplySound();
      return;
    }
  if (n->childId >= 15 && (n->childId - 15) % 3 == 0) {
    const u32 r = (n->childId - 15) / 3;
    if (r >= DLG_DEV_SOUND_CATEGORIES)
      return;
    s_categories[r].volume = value < -4000 ? -4000 : value > 0 ? 0 : value;
    SetText(frame, 3 * r + 16, FormatInt("%d", s_categories[r].volume));
  }
}

// ---- The text dialog -------------------------------------------------------

void CreateText(u32 frame) {
  CtlViewChild page = {0, &CtlFrameListProc, nullptr};
  const u32 view = FrameCreate(frame, 0x20380, 0, &UiCtlViewProc, &page, u"View");
  const u32 list = view ? CtlViewGetPage(view) : 0;
  u32 code = 0;
  for (u32 i = 0; i < CONST_TEXT_STYLES && list; ++i) {
    const std::u16string sample = TextEncode(TEXT_SAMPLE);
    const u32 item = CtlFrameListAddItem(list, 0, code++, &CtlTextProc,
                                         const_cast<char16_t*>(sample.c_str()));
    FrameSetTextStyle(item, i);
    const ConstTextStyleData* style = ConstTextStyleGet(i);
    float lineHeight = 0;
    if (style)
      FrameFontGet(style->font, nullptr, &lineHeight, nullptr);
    const ConstTextStyleData none = {};
    const std::u16string description = DlgDevTextDescribe(i, style ? *style : none, lineHeight);
    const std::u16string coded = TextEncodeParams(
        TEXT_LITERAL, TEXT_PARAM_STR1, TextLiteral(description.c_str()).c_str());
    const u32 text = CtlFrameListAddItem(list, 0, code++, &CtlTextProc,
                                         const_cast<char16_t*>(coded.c_str()));
    const u32 color = DESCRIPTION_COLOR;
    FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&color), nullptr);
  }
  for (const char* name : MARKUP_COLORS) {
    if (!list)
      break;
    char markup[96];
    std::snprintf(markup, sizeof(markup), "<c=%s>%s</c>", name, name);
    const std::u16string coded = Literal(markup);
    const u32 item = CtlFrameListAddItem(list, 0, code++, &CtlTextMlProc,
                                         const_cast<char16_t*>(coded.c_str()));
    FrameSetTextStyle(item, MARKUP_STYLE);
  }
  FrameAddClass(frame, &UiCtlDlgProc, TEXT_DIALOG_SKIN);
  FrameSetTitle(frame, Literal("DlgDevText").c_str());
}

}  // namespace dlgdevsound_impl

const DlgDevSoundValues& DlgDevSoundGetValues() {
  return dlgdevsound_impl::s_values;
}

void DlgDevSoundResetValues() {
  dlgdevsound_impl::s_values = dlgdevsound_impl::INITIAL;
}

const char* DlgDevSoundCategoryName(u32 row) {
  return row < DLG_DEV_SOUND_CATEGORIES ? dlgdevsound_impl::s_categories[row].name : nullptr;
}

s32 DlgDevSoundCategoryVolume(u32 row) {
  return row < DLG_DEV_SOUND_CATEGORIES ? dlgdevsound_impl::s_categories[row].volume : 0;
}

std::u16string DlgDevTextDescribe(u32 index, const ConstTextStyleData& style, float lineHeight) {
  using namespace dlgdevsound_impl;
  char buffer[512];
  const char* styleName = index < std::size(STYLE_NAMES) ? STYLE_NAMES[index] : "?";
  const char* fontName = style.font < std::size(FONT_NAMES) ? FONT_NAMES[style.font] : "?";
  std::string text;
  std::snprintf(buffer, sizeof(buffer), "    * Style: %s (%d)\n    * Font: %s (%d)\n", styleName,
                int(index), fontName, int(style.font));
  text += buffer;
  std::snprintf(buffer, sizeof(buffer), "    * Effects: %#x", style.effectFlags);
  text += buffer;
  if (style.effectFlags) {
    text += " (";
    u32 rest = style.effectFlags;
    bool first = true;
    for (const auto& e : EFFECT_NAMES)
      if (rest & e.flag) {
        if (!first)
          text += ", ";
        text += e.name;
        first = false;
        rest &= ~e.flag;
      }
    text += rest ? "?)" : ")";
  }
  text += "\n";
  std::snprintf(buffer, sizeof(buffer), "    * Color (RGB): 0x%X%X%X (%u, %u, %u)\n", style.red,
                style.green, style.blue, style.red, style.green, style.blue);
  text += buffer;
  std::snprintf(buffer, sizeof(buffer), "    * Height: %.1f\n\n", lineHeight);
  text += buffer;
  return Wide(text);
}

u32 DlgDevSoundProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace dlgdevsound_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO: {
      auto* info = static_cast<FrameClassInfo*>(msg);
      *info->styles |= CLASS_FLAG_DEV;
      *info->baseProc = &UiCtlTipProc;
      return 0;
    }
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      ASSERTMSG(!s_instance++, "!s_instance++");
      CreateSound(hdr->frameId);
      return result;
    }
    case FRAME_MSG_DESTROY:
      ASSERTMSG(!--s_instance, "!--s_instance");
      break;
    case FRAME_MSG_NOTIFY:
      if (msg)
        OnSoundNotify(hdr->frameId, static_cast<const FrameNotifyRecord*>(msg));
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 DlgDevTextProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace dlgdevsound_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->styles |= CLASS_FLAG_DEV;
      return 0;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      CreateText(hdr->frameId);
      return result;
    }
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      const u32 view = FrameGetChild(hdr->frameId, 0);
      if (m && view) {
        const float avail[2] = {m->availWidth, m->availHeight};
        FrameMeasure(m->outDims, view, avail);
        return 0;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
