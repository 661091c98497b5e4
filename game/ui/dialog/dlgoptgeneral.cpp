// The General page of the options window.
#include "game/ui/dialog/dlgoptgeneral.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlslider.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/lang/lang.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/dialog/dlgoptpage.h"
#include "game/ui/dialog/dlgoptrows.h"
#include "game/ui/game/context/gmapi.h"
#include "game/ui/uierror.h"
#include "game/ui/uilanguage.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"

namespace dlgoptgeneral_impl {

constexpr u32 TEXT_STYLE_HEADER = 8;
constexpr u32 LABEL_STYLES = CTLTEXT_STYLE_LAYOUT_4;
constexpr u32 CHECK_STYLES = CTLBTN_STYLE_CHECKBOX;

constexpr u32 CHILD_HEADER = 29;
constexpr u32 CHILD_LANGUAGES_TEXT = 0;
constexpr u32 CHILD_AUDIO_TEXT = 1;
constexpr u32 CHILD_FILTER_TEXT = 2;
constexpr u32 CHILD_CLOCK_TEXT = 3;
constexpr u32 CHILD_FLOATER_LABEL = 26;
constexpr u32 CHILD_FOV_LABEL = 27;
constexpr u32 CHILD_ROTATE_LABEL = 28;
constexpr u32 CHILD_KOREAN_RATINGS = 9;
constexpr u32 CHILD_RELAYOUT_LIMIT = 28;
constexpr u32 TIMER_RELAYOUT = 0;

constexpr u32 PREF_VALUE_FLOATER_SCALE = 7;
constexpr u32 PREF_VALUE_CLOCK_MODE = 40;
constexpr u32 PREF_VALUE_CAMERA_FOV = 36;
constexpr u32 PREF_VALUE_CAMERA_ROTATE = 37;
constexpr u32 PREF_VALUE_LANGUAGE_AUDIO = 11;
constexpr u32 PREF_FLAG_AUDIO_MATCHES_TEXT = 19;

constexpr u32 TEXT_AUDIO_FOLLOWS = 56291;
constexpr u32 TEXT_LANGUAGE_WITH_NATIVE = 71289;
constexpr u32 TEXT_LANGUAGE_NO_TEXTS = 1382;
constexpr u32 TEXT_LANGUAGE_REFUSED = 40930;
constexpr u32 LANGUAGE_NEVER_LISTED = 7;

// Home territories.
constexpr s32 TERRITORY_KOREA = 1;
constexpr s32 TERRITORY_NO_FILTER_CHOICE_A = 5;
constexpr s32 TERRITORY_NO_FILTER_CHOICE_B = 6;

const UiOptGeneralCheck CHECKS[] = {
    {7, u"CheckMouseDisableWalk", 1393, 23, true},
    {8, u"CheckMouseInvertVertical", 1394, 22, false},
    {23, u"CheckWalkDoubleTap", 1415, 66, false},
    {5, u"CheckCompassLock", 78871, 92, false},
    {6, u"CheckMouseDisableAction", 1392, 21, true},
    {19, u"CheckTargetEnableAutoForCombat", 73529, 57, false},
    {20, u"CheckTargetEnableAutoForNonCombat", 73530, 58, false},
    {21, u"CheckTargetHighlight", 1405, 59, false},
    {24, u"CheckWindowDisableClose", 55111, 69, false},
    {14, u"CheckSkillHotkeyDisableTip", 55110, 52, false},
    {10, u"CheckSkillDescriptionUseConciseText", 76863, 50, false},
    {11, u"CheckIgnoreNonFriendWhispers", 100269, 85, false},
    {12, u"CheckChatTimestamps", 100271, 86, false},
    {15, u"CheckInventoryCollapseBags", 100286, 87, false},
    {16, u"CheckInventoryShowRarity", 100287, 88, false},
    {17, u"CheckNameplatesShowOther", 1476, 89, false},
    {18, u"CheckNameplatesShowTargets", 1478, 90, false},
    {22, u"CheckTargetTagDistanceFadeEnable", 78225, 60, true},
    {13, u"CheckSkillEffectDisableTip", 55297, 51, false},
    {25, u"CheckFloaterSkillShowText", 56289, 17, false},
    {CHILD_KOREAN_RATINGS, u"CheckShowKoreanRatings", 73953, 18, false},
};

// The check boxes' rows, top to bottom.
constexpr u32 CHECK_ORDER[] = {5,  7,  8,  23, 6,  21, 24, 14, 13, 25, 19,
                               20, 22, 10, 11, 12, 15, 16, 17, 18, 9};

struct SliderRow {
  u32 label;
  u32 slider;
  u32 text;
  const char16_t* labelName;
  const char16_t* name;
  s32 low;
  s32 high;
  u32 pref;
};
constexpr SliderRow SLIDERS[] = {
    {CHILD_FLOATER_LABEL, UI_OPT_GENERAL_CHILD_FLOATER, 31686, u"FloaterScaleLabel",
     u"FloaterScaleSlider", 0, 100, PREF_VALUE_FLOATER_SCALE},
    {CHILD_FOV_LABEL, UI_OPT_GENERAL_CHILD_FOV, 100272, u"CameraFovLabel", u"CameraFovSlider", 50,
     100, PREF_VALUE_CAMERA_FOV},
    {CHILD_ROTATE_LABEL, UI_OPT_GENERAL_CHILD_ROTATE, 100273, u"CameraRotateLabel",
     u"CameraRotateSlider", 25, 175, PREF_VALUE_CAMERA_ROTATE},
};

// ---- languages ----
// Which languages may be chosen and the choice itself belong to the
// interface's language module.

constexpr u32 USE_TEXT = LANGUAGE_USE_TEXT;
constexpr u32 USE_AUDIO = LANGUAGE_USE_AUDIO;

bool LanguageAvailable(u32 language, u32 use) {
  return UiLanguageIsAvailable(language, use);
}

u32 LanguageCurrent(u32 use) {
  return use == USE_AUDIO ? PrefGetValue(PREF_VALUE_LANGUAGE_AUDIO) : TextGetLanguage();
}

// False with the reason of a refusal (0: none to tell).
bool LanguageChoose(u32 language, u32 use, u32* reason) {
  return UiLanguageChoose(language, use, reason);
}

struct CGeneral {
  u32 frame = 0;
  std::u16string nativeNames[UI_OPT_GENERAL_LANGUAGES];
  // A language without texts answers its name empty: the lists wait for
  // every answer, not for every name.
  bool answered[UI_OPT_GENERAL_LANGUAGES] = {};
  bool relayoutPending = false;
};

void* Value(u32 v) {
  return reinterpret_cast<void*>(unsigned_ptr(v));
}

u32 Child(u32 frame, u32 id) {
  return FrameGetChild(frame, id);
}

bool NamesKnown(const CGeneral* g) {
  for (bool answered : g->answered) {
    if (!answered)
      return false;
  }
  return true;
}

// A language other than the interface's shows its own name beside: the
// name fills the first string slot (a coded parameter takes it), the
// language's own name the second.
std::u16string DisplayName(const CGeneral* g, u32 language) {
  const u32 name = LangGetNameTextId(language);
  if (language != TextGetLanguage() && language < UI_OPT_GENERAL_LANGUAGES &&
      !g->nativeNames[language].empty())
    return TextEncodeParams(TEXT_LANGUAGE_WITH_NATIVE, TEXT_PARAM_CODED1, TextEncode(name),
                            TEXT_PARAM_STR1 + 1, g->nativeNames[language].c_str());
  return TextEncode(name);
}

void FillLanguages(CGeneral* g) {
  const u32 text = Child(g->frame, UI_OPT_GENERAL_CHILD_LANGUAGES);
  const u32 audio = Child(g->frame, UI_OPT_GENERAL_CHILD_AUDIO);
  FrameSendMessage(text, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
  FrameSendMessage(audio, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
  OptListAddItem(audio, TextEncode(TEXT_AUDIO_FOLLOWS), UI_OPT_GENERAL_AUDIO_FOLLOWS);
  for (u32 i = 0; i < LangGetCount(); ++i) {
    const u32 language = LangGetEnum(i);
    if (language == LANGUAGE_NEVER_LISTED)
      continue;
    if (LanguageAvailable(language, USE_TEXT))
      OptListAddItem(text, DisplayName(g, language).c_str(), language);
    if (LangIsValid(language) && LanguageAvailable(language, USE_AUDIO))
      OptListAddItem(audio, DisplayName(g, language).c_str(), language);
  }
  OptListSelect(text, OptListIndexOfData(text, LanguageCurrent(USE_TEXT)));
  if (PrefGetFlag(PREF_FLAG_AUDIO_MATCHES_TEXT))
    OptListSelect(audio, 0);
  else
    OptListSelect(audio, OptListIndexOfData(audio, LanguageCurrent(USE_AUDIO)));
  FrameEnable(text, true);
  FrameEnable(audio, true);
}

// Each language's name in its own words, decoded in that language while
// the interface keeps its own.
void DecodeNativeNames(CGeneral* g) {
  for (u32 n = UI_OPT_GENERAL_LANGUAGES; n-- > 0;)
    FrameTextLoadInLanguage(g->frame, TextEncode(LangGetNameTextId(n)), n, n);
}

void ShowRefusal(u32 frame, u32 reason, u32 language) {
  u32 text = 0;
  if (reason == 1)
    text = TEXT_LANGUAGE_NO_TEXTS;
  else if (reason == 3)
    text = TEXT_LANGUAGE_REFUSED;
  if (!text)
    return;
  UiMessageDialogCreate(frame, 0xFFFF,
                        TextEncodeParams(text, TEXT_PARAM_CODED1,
                                         TextEncode(LangGetNameTextId(language))),
                        false, true);
}

void OnTextLanguage(CGeneral* g, u32 language) {
  if (language == LanguageCurrent(USE_TEXT))
    return;
  u32 reason = 0;
  if (LanguageChoose(language, USE_TEXT, &reason)) {
    if (PrefGetFlag(PREF_FLAG_AUDIO_MATCHES_TEXT))
      LanguageChoose(language, USE_AUDIO, &reason);
    return;
  }
  const u32 list = Child(g->frame, UI_OPT_GENERAL_CHILD_LANGUAGES);
  const s32 index = OptListIndexOfData(list, LanguageCurrent(USE_TEXT));
  if (index < 0)
    return;
  OptListSelect(list, index);
  ShowRefusal(g->frame, reason, language);
}

void OnAudioLanguage(CGeneral* g, u32 data) {
  const bool follow = data == UI_OPT_GENERAL_AUDIO_FOLLOWS;
  const bool wasFollowing = PrefGetFlag(PREF_FLAG_AUDIO_MATCHES_TEXT) != 0;
  if (wasFollowing && follow)
    return;
  PrefSetFlag(PREF_FLAG_AUDIO_MATCHES_TEXT, follow ? 1 : 0);
  const u32 wanted = follow ? LanguageCurrent(USE_TEXT) : data;
  if (wanted == LanguageCurrent(USE_AUDIO))
    return;
  u32 reason = 0;
  if (LanguageChoose(wanted, USE_AUDIO, &reason))
    return;
  const u32 list = Child(g->frame, UI_OPT_GENERAL_CHILD_AUDIO);
  if (wasFollowing) {
    PrefSetFlag(PREF_FLAG_AUDIO_MATCHES_TEXT, 1);
    OptListSelect(list, 0);
  } else {
    const s32 index = OptListIndexOfData(list, LanguageCurrent(USE_AUDIO));
    if (index < 0)
      return;
    OptListSelect(list, index);
  }
  ShowRefusal(g->frame, reason, wanted);
}

void Create(CGeneral* g, bool noFilterChoice) {
  const u32 f = g->frame;
  const s32 home = s32(NetCliGetHomeTerritory());
  const u32 header = FrameCreate(f, 0, CHILD_HEADER, &CtlTextProc,
                                 const_cast<char16_t*>(TextEncode(38702)), u"HeaderText");
  FrameSetTextStyle(header, TEXT_STYLE_HEADER);
  const auto Label = [&](u32 id, u32 text, const char16_t* name, u32 styles) {
    FrameCreate(f, styles, id, &CtlTextProc, const_cast<char16_t*>(TextEncode(text)), name);
  };
  const auto List = [&](u32 id, const char16_t* name) {
    return FrameCreate(f, 0, id, &UiCtlDropListProc, nullptr, name);
  };
  Label(CHILD_LANGUAGES_TEXT, 1377, u"LanguagesText", LABEL_STYLES);
  FrameEnable(List(UI_OPT_GENERAL_CHILD_LANGUAGES, u"LanguagesDropList"), false);
  Label(CHILD_AUDIO_TEXT, 56290, u"LanguagesAudioText", LABEL_STYLES);
  FrameEnable(List(UI_OPT_GENERAL_CHILD_AUDIO, u"LanguagesAudioDropList"), false);
  Label(CHILD_FILTER_TEXT, 1378, u"FilterText", LABEL_STYLES);
  const u32 filter = List(UI_OPT_GENERAL_CHILD_FILTER, u"FilterDropList");
  for (u32 i = 0; i < 3; ++i)
    OptListAddItem(filter, TextEncode(1379 + i), i);
  OptListSelect(filter, s32(std::min(PrefGetChatFilter(), 2u)));
  if (noFilterChoice || home == TERRITORY_NO_FILTER_CHOICE_A ||
      home == TERRITORY_NO_FILTER_CHOICE_B)
    FrameEnable(filter, false);
  Label(CHILD_CLOCK_TEXT, 78873, u"ClockText", LABEL_STYLES);
  const u32 clock = List(UI_OPT_GENERAL_CHILD_CLOCK, u"ClockDropList");
  for (u32 i = 0; i < 3; ++i)
    OptListAddItem(clock, TextEncode(78874 + i), i);
  OptListSelect(clock, s32(std::min(PrefGetValue(PREF_VALUE_CLOCK_MODE), 2u)));
  for (const SliderRow& row : SLIDERS) {
    Label(row.label, row.text, row.labelName, 0);
    const u32 slider = FrameCreate(f, 0, row.slider, &UiCtlSliderProc, nullptr, row.name);
    const s32 range[2] = {row.low, row.high};
    FrameSendMessage(slider, CTL_SLIDER_MSG_SET_RANGE, const_cast<s32*>(range), nullptr);
    const s32 value = std::clamp(s32(PrefGetValue(row.pref)), row.low, row.high);
    FrameSendMessage(slider, CTL_SLIDER_MSG_SET_VALUE, Value(u32(value)), nullptr);
  }
  for (const UiOptGeneralCheck& check : CHECKS) {
    if (check.child == CHILD_KOREAN_RATINGS && home != TERRITORY_KOREA)
      continue;
    const u32 box = FrameCreate(f, CHECK_STYLES, check.child, &UiCtlBtnProc,
                                const_cast<char16_t*>(TextEncode(check.text)), check.name);
    const bool set = PrefGetFlag(check.flag) != 0;
    FrameSendMessage(box, CTLBTN_MSG_SET_CHECKED, Value(set != check.inverted ? 1 : 0), nullptr);
  }
  DecodeNativeNames(g);
  FrameRegisterMessage(f, FRAME_MSG_LANGUAGE);
}

void Notify(CGeneral* g, const FrameNotifyRecord* n) {
  const u32 child = n->childId;
  const u32 code = n->notifyId;
  if (code == FRAME_NOTIFY_SIZE) {
    if (child <= CHILD_RELAYOUT_LIMIT && !g->relayoutPending) {
      g->relayoutPending = true;
      FrameSetTimer(g->frame, TIMER_RELAYOUT, 0);
    }
    return;
  }
  for (const UiOptGeneralCheck& check : CHECKS) {
    if (check.child != child ||
        (code != CTLBTN_NOTIFY_CHECKED && code != CTLBTN_NOTIFY_UNCHECKED))
      continue;
    const bool checked = code == CTLBTN_NOTIFY_CHECKED;
    PrefSetFlag(check.flag, checked != check.inverted ? 1 : 0);
    return;
  }
  switch (child) {
    case UI_OPT_GENERAL_CHILD_CLOCK:
      if (code == CTL_DROPLIST_NOTIFY_SELECTION)
        PrefSetValue(PREF_VALUE_CLOCK_MODE, n->value);
      return;
    case UI_OPT_GENERAL_CHILD_LANGUAGES:
      if (code == CTL_DROPLIST_NOTIFY_SELECTION)
        OnTextLanguage(g, OptListItemData(Child(g->frame, child), s32(n->value)));
      return;
    case UI_OPT_GENERAL_CHILD_AUDIO:
      if (code == CTL_DROPLIST_NOTIFY_SELECTION)
        OnAudioLanguage(g, OptListItemData(Child(g->frame, child), s32(n->value)));
      return;
    case UI_OPT_GENERAL_CHILD_FILTER:
      if (code == CTL_DROPLIST_NOTIFY_SELECTION) {
        PrefSetChatFilter(n->value);
        u32 level = n->value;
        FrameBroadcastMessage(UI_MSG_CHAT_FILTER_CHANGED, &level, nullptr);
      }
      return;
  }
  for (const SliderRow& row : SLIDERS) {
    if (row.slider != child || code != CTL_SLIDER_NOTIFY_RELEASE)
      continue;
    const u32 value = u32(std::clamp(s32(n->value), row.low, row.high));
    PrefSetValue(row.pref, value);
    if (child == UI_OPT_GENERAL_CHILD_FOV)
      GmCamSetFieldOfView(float(value));
    else if (child == UI_OPT_GENERAL_CHILD_ROTATE)
      GmCamSetRotateSpeed(float(value) / 100.0f);
    return;
  }
}

void Arrange(u32 frame, float width, float height, bool apply, float out[2]) {
  std::vector<OptRow> rows;
  rows.push_back({OPT_ROW_NONE, CHILD_HEADER});
  const u32 pairs[][2] = {{CHILD_LANGUAGES_TEXT, UI_OPT_GENERAL_CHILD_LANGUAGES},
                          {CHILD_AUDIO_TEXT, UI_OPT_GENERAL_CHILD_AUDIO},
                          {CHILD_FILTER_TEXT, UI_OPT_GENERAL_CHILD_FILTER},
                          {CHILD_CLOCK_TEXT, UI_OPT_GENERAL_CHILD_CLOCK},
                          {CHILD_FLOATER_LABEL, UI_OPT_GENERAL_CHILD_FLOATER},
                          {CHILD_FOV_LABEL, UI_OPT_GENERAL_CHILD_FOV},
                          {CHILD_ROTATE_LABEL, UI_OPT_GENERAL_CHILD_ROTATE}};
  for (const auto& pair : pairs)
    rows.push_back({pair[0], pair[1], 3, 0, 200});
  for (u32 child : CHECK_ORDER)
    rows.push_back({OPT_ROW_NONE, child});
  OptRowsArrange(frame, rows, width, height, apply, out);
}

CGeneral* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CGeneral*>(*hdr->param) : nullptr;
}

}  // namespace dlgoptgeneral_impl

const UiOptGeneralCheck* UiOptGeneralChecks(u32* count) {
  using namespace dlgoptgeneral_impl;
  *count = u32(std::size(CHECKS));
  return CHECKS;
}

u32 UiOptGeneralProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace dlgoptgeneral_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      auto* g = new CGeneral;
      g->frame = hdr->frameId;
      *hdr->param = reinterpret_cast<unsigned_ptr>(g);
      const void* create = msg ? *static_cast<void**>(msg) : nullptr;
      Create(g, create != nullptr);
      return result;
    }
    case FRAME_MSG_DESTROY:
      delete Of(hdr);
      *hdr->param = 0;
      break;
  }
  CGeneral* g = Of(hdr);
  if (!g)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg))
        Notify(g, n);
      return 0;
    case FRAME_MSG_TEXT_READY: {
      const auto* ready = static_cast<const FrameTextReadyMsg*>(msg);
      if (!ready)
        return 0;
      ASSERTMSG(ready->requestId < UI_OPT_GENERAL_LANGUAGES,
                "language < arrsize(m_decodedNativeLanguageNames)");
      if (ready->requestId >= UI_OPT_GENERAL_LANGUAGES)
        return 0;
      g->nativeNames[ready->requestId] = ready->text ? ready->text : u"";
      g->answered[ready->requestId] = true;
      if (NamesKnown(g))
        FillLanguages(g);
      return 0;
    }
    case FRAME_MSG_TIMER:
      g->relayoutPending = false;
      FrameInvalidateLayout(g->frame);
      return 0;
    case FRAME_MSG_LANGUAGE:
      if (NamesKnown(g))
        FillLanguages(g);
      FrameInvalidateLayout(g->frame);
      break;
    case FRAME_MSG_LAYOUT:
    case FRAME_MSG_MEASURE:
      return OptPageMeasureOrLayout(Arrange, hdr, msg);
  }
  return FrameCallBaseProc(hdr, msg, param);
}
