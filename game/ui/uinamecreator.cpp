// The name creator and its rule lines.
#include "game/ui/uinamecreator.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctllayout.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/framestate.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictlobject.h"
#include "game/ui/controls/uictlskin.h"
#include "net/cli/netcli.h"
#include "net/gamelib/gmname.h"

// Named after the file: the library's files compile in batches.
namespace uinamecreator_impl {

constexpr u32 CHILD_STYLES = 768;
constexpr u32 EDIT_STYLES_TAG = 0x922300;
constexpr u32 EDIT_STYLES = 0x92e300;
constexpr u32 TEXT_MODE_LABEL = 1165;
constexpr u32 TEXT_MODE_NAME_FIRST = 1166;
constexpr u32 TEXT_HINT_FIRST = 1175;  // modes 1..4
constexpr u32 TEXT_NONE = 3;
constexpr u32 CHECK_CHARS = 33;
constexpr u32 ART_MARKS = 157942;
// The marks blend over the creator's background.
constexpr u32 MARKS_TEX_OP = 7, MARKS_TEX_VALUE = 26;
constexpr u32 MARK_PASSED = 1, MARK_FAILED = 3;
constexpr float EDIT_WIDTH = 250;

// Rule flags in the order of the rule checks.
constexpr u32 RULE_FLAGS[RULE_CHECKS] = {0x01, 0x02, 0x30, 0x04, 0x08, 0x40};

UiNameCreatorTerritoryProc s_territoryProc = nullptr;
HFrameImageList s_imageList = nullptr;

s32 HomeTerritory() {
  return s_territoryProc ? s_territoryProc() : s32(NetCliGetHomeTerritory());
}

const s32* ModesOf(u32 type, u32* count) {
  return type == NAME_CREATOR_TAG ? GmNameGetModes2(HomeTerritory(), count)
                                  : GmNameGetModes(HomeTerritory(), count);
}

// The name mode that writes names in the interface language's script:
// Korean in Korean, the Latin-lettered styles in English; -1 for the
// languages without a style of their own.
s32 ModeOfLanguage(u32 language) {
  switch (language) {
    case TEXT_LANG_KOREAN: return NAME_MODE_KOREAN;
    case TEXT_LANG_ENGLISH:
    case TEXT_LANG_FRENCH:
    case TEXT_LANG_GERMAN:
    case TEXT_LANG_ITALIAN:
    case TEXT_LANG_SPANISH: return NAME_MODE_ENGLISH;
    default: return -1;
  }
}

u32 RuleFlagsOf(u32 type, s32 mode) {
  return type == NAME_CREATOR_TAG ? GmNameRuleMaskKind2(mode) : GmNameGetRuleFlags(mode);
}

void LimitsOf(u32 type, s32 mode, u32* low, u32* high) {
  switch (type) {
    case NAME_CREATOR_CHARACTER: GmNameGetLengthLimits(mode, low, high); break;
    case NAME_CREATOR_GUILD: GmNameGetLengthLimits2(mode, low, high); break;
    default: GmNameGetTagLimits(mode, low, high); break;
  }
}

class CNameCreator {
 public:
  u32 m_frame = 0;
  u32 m_type = 0;
  u32 m_nameIsValid = 0;

  u32 Child(u32 id) const { return FrameGetChild(m_frame, id); }

  s32 SelectedMode() const {
    const u32 list = Child(NAME_CREATOR_CHILD_MODES);
    u32 index = u32(-1);
    FrameSendMessage(list, CTL_DROPLIST_MSG_GET_SELECTION, &index, nullptr);
    if (index == u32(-1))
      return 0;
    return s32(CtlDropListGetItemData(list, index));
  }

  void Create(u32 type) {
    ASSERTMSG(type < NAME_CREATOR_TYPES, "m_creatorType < NAME_CREATOR_TYPES");
    m_type = type < NAME_CREATOR_TYPES ? type : NAME_CREATOR_CHARACTER;
    FrameCreate(m_frame, CHILD_STYLES, NAME_CREATOR_CHILD_MODES, &UiCtlDropListProc, nullptr,
                nullptr);
    FrameCreate(m_frame, m_type == NAME_CREATOR_TAG ? EDIT_STYLES_TAG : EDIT_STYLES,
                NAME_CREATOR_CHILD_EDIT, &UiCtlEditProc, nullptr, nullptr);
    FrameCreate(m_frame, CHILD_STYLES, NAME_CREATOR_CHILD_HINT, &CtlTextProc, nullptr, nullptr);
    const std::u16string label = TextEncode(TEXT_MODE_LABEL);
    FrameCreate(m_frame, CHILD_STYLES, NAME_CREATOR_CHILD_LABEL, &CtlTextProc,
                const_cast<char16_t*>(label.c_str()), nullptr);
    FrameCreate(m_frame, CHILD_STYLES, NAME_CREATOR_CHILD_SUMMARY, &CtlTextMlProc, nullptr,
                nullptr);
    u32 count = 0;
    const s32* modes = ModesOf(m_type, &count);
    ASSERTMSG(modes, "nameModes");
    ASSERTMSG(count, "nameModeCount");
    const u32 list = Child(NAME_CREATOR_CHILD_MODES);
    // The list starts on the interface language's mode when the territory
    // offers it, else on the territory's first.
    const s32 preferred = ModeOfLanguage(TextGetLanguage());
    u32 first = 0;
    for (u32 i = 0; modes && i < count; ++i) {
      CtlDropListAddEntry(list, TextEncode(TEXT_MODE_NAME_FIRST + u32(modes[i])), u32(modes[i]));
      if (modes[i] == preferred && modes[first] != preferred)
        first = i;
    }
    FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, FrameMsgValue(first), nullptr);
    if (count <= 1) {
      FrameShow(Child(NAME_CREATOR_CHILD_LABEL), false);
      FrameShow(list, false);
    }
    Rebuild();
  }

  void Rebuild() {
    for (u32 id = NAME_CREATOR_CHILD_RULES; id < CHILD_RULES_CHECK_TERM; ++id)
      if (const u32 rule = Child(id))
        FrameShow(rule, false);
    const s32 mode = SelectedMode();
    u32 flags = RuleFlagsOf(m_type, mode);
    for (u32 check = 0; check < RULE_CHECKS; ++check) {
      if (!(flags & RULE_FLAGS[check]))
        continue;
      flags &= ~RULE_FLAGS[check];
      u32 rule = Child(NAME_CREATOR_CHILD_RULES + check);
      if (!rule) {
        u32 create[2] = {check, m_type};
        rule = FrameCreate(m_frame, CHILD_STYLES, NAME_CREATOR_CHILD_RULES + check,
                           &UiNameRuleProc, create, nullptr);
      } else {
        FrameShow(rule, true);
      }
      FrameSendMessage(rule, NAME_RULE_MSG_SET_MODE, FrameMsgValue(unsigned_ptr(mode)), nullptr);
    }
    ASSERTMSG(!flags, "consumedNameRuleFlags");
    const u32 hint = Child(NAME_CREATOR_CHILD_HINT);
    const bool showHint = m_type != NAME_CREATOR_TAG && mode >= 1 && mode <= 4;
    if (showHint)
      CtlTextSetCodedText(hint, TextEncode(TEXT_HINT_FIRST + u32(mode - 1)));
    if (FrameIsShown(hint) != showHint)
      FrameShow(hint, showHint);
    Check();
    FrameInvalidateLayout(m_frame);
    FrameUpdateLayout(m_frame);
  }

  bool Check() {
    const u32 edit = Child(NAME_CREATOR_CHILD_EDIT);
    char16_t typed[CHECK_CHARS + 1] = {};
    CtlEditGetText(edit, CHECK_CHARS, typed);
    char16_t normalised[CHECK_CHARS + 1] = {};
    u32 failed = 0, count = 0;
    const s32 mode = SelectedMode();
    switch (m_type) {
      case NAME_CREATOR_CHARACTER:
        GmNameValidateKind0(normalised, typed, CHECK_CHARS, mode, &failed, &count);
        break;
      case NAME_CREATOR_GUILD:
        GmNameValidateKind1(normalised, typed, CHECK_CHARS, mode, &failed, &count);
        break;
      default: GmNameValidateKind2(normalised, typed, CHECK_CHARS, mode, &failed, &count); break;
    }
    const u32 typedCount = u32(std::char_traits<char16_t>::length(typed));
    const u32 normCount = u32(std::char_traits<char16_t>::length(normalised));
    std::vector<u32> marks(typedCount);
    for (u32 i = 0; i < typedCount; ++i)
      marks[i] = (i >= normCount || normalised[i] == u'#') ? 1 : 0;
    CtlEditMarks record = {typedCount, marks.data()};
    FrameSendMessage(edit, CTL_EDIT_MSG_SET_MARKS, &record, nullptr);
    const u32 summary = Child(NAME_CREATOR_CHILD_SUMMARY);
    const std::u16string text =
        (failed & 0x01) ? std::u16string(TextEncode(NAME_CREATOR_TEXT_TOO_LONG))
        : count ? std::u16string(TextEncodeParams(NAME_CREATOR_TEXT_FAILED_COUNT, TEXT_PARAM_NUM1,
                                                  count))
                : std::u16string(TextEncode(NAME_CREATOR_TEXT_OK));
    FrameSendMessage(summary, CTL_TEXTML_MSG_SET_CODED_TEXT, const_cast<char16_t*>(text.c_str()),
                     nullptr);
    for (u32 check = 0; check < RULE_CHECKS; ++check)
      if (const u32 rule = Child(NAME_CREATOR_CHILD_RULES + check))
        if (FrameIsShown(rule))
          FrameSendMessage(rule, NAME_RULE_MSG_SET_PASSED,
                           FrameMsgValue((failed & RULE_FLAGS[check]) ? 0 : 1), nullptr);
    m_nameIsValid = failed ? 0 : 1;
    return m_nameIsValid;
  }

  void Arrange(float w, float h, bool apply, float out[2]) {
    const float line = FrameGetLineHeight(m_frame);
    CtlColumn c = {apply, {0, 0, w, h}};
    if (FrameIsShown(Child(NAME_CREATOR_CHILD_LABEL))) {
      c.Place(Child(NAME_CREATOR_CHILD_LABEL), 0x114);
      c.Place(Child(NAME_CREATOR_CHILD_MODES), 0x114);
      c.Inset(line / 4);
    }
    c.Place(Child(NAME_CREATOR_CHILD_EDIT), 0x114, EDIT_WIDTH);
    c.Inset(line / 2);
    c.Place(Child(NAME_CREATOR_CHILD_SUMMARY), 0x114);
    if (FrameIsShown(Child(NAME_CREATOR_CHILD_HINT))) {
      c.Inset(line);
      c.Place(Child(NAME_CREATOR_CHILD_HINT), 0x114);
    }
    for (u32 id = NAME_CREATOR_CHILD_RULES; id < CHILD_RULES_CHECK_TERM; ++id) {
      const u32 rule = Child(id);
      if (!rule || !FrameIsShown(rule))
        continue;
      c.Inset(line / 2);
      c.Place(rule, 0x114);
    }
    if (out) {
      out[0] = c.width;
      out[1] = apply ? h - (c.margins[3] - c.margins[1]) : c.occupied[1];
    }
  }
};

class CNameRule {
 public:
  u32 m_frame = 0;
  u32 m_type = 0;
  u32 m_check = 0;
  u32 m_passed = 0;
  s32 m_mode = NAME_MODES;

  void SetText() {
    u32 textId = 0;
    s32 number = -1;
    UiNameRuleText(m_type, m_check, m_mode, m_passed, &textId, &number);
    const u32 text = FrameGetChild(m_frame, NAME_RULE_CHILD_TEXT);
    if (number >= 0)
      CtlTextSetCodedText(text, TextEncodeParams(textId, TEXT_PARAM_NUM1, u32(number)));
    else
      CtlTextSetCodedText(text, TextEncode(textId));
  }
};

}  // namespace uinamecreator_impl

void UiNameCreatorSetTerritoryProc(UiNameCreatorTerritoryProc proc) {
  uinamecreator_impl::s_territoryProc = proc;
}

void UiNameRuleText(u32 creatorType, u32 ruleCheck, s32 nameMode, u32 passed, u32* textId,
                    s32* number) {
  using namespace uinamecreator_impl;
  *number = -1;
  const u32 p = passed ? 1 : 0;
  if (nameMode < 0 || nameMode >= NAME_MODES) {
    *textId = TEXT_NONE;
    return;
  }
  u32 low = 0, high = 0;
  LimitsOf(creatorType, nameMode, &low, &high);
  switch (ruleCheck) {
    case 0: *textId = 1179 + p; *number = s32(high); return;
    case 1: *textId = 1181 + p; *number = s32(low); return;
    case 2: {
      static const u32 ids[NAME_MODES] = {1193, 1195, 1197, 1199, 1201};
      *textId = (creatorType == NAME_CREATOR_TAG && nameMode == 4 ? 1203 : ids[nameMode]) + p;
      return;
    }
    case 3: {
      static const u32 ids[NAME_MODES] = {18430, 1185, 0, 1187, 1189};
      *textId = ids[nameMode] ? ids[nameMode] + p : TEXT_NONE;
      return;
    }
    case 4: *textId = 1191 + p; return;
    case 5: *textId = 1205 + p; return;
  }
  *textId = TEXT_NONE;
}

u32 UiNameCreatorProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uinamecreator_impl;
  CNameCreator* self = UiCtlObjectOf<CNameCreator>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CNameCreator>(hdr, msg, param, [&](CNameCreator& o) {
        o.m_frame = hdr->frameId;
        o.Create(FrameMsgValueOf(msg ? *static_cast<void**>(msg) : nullptr));
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_ENABLE: {
      const bool enable = FrameMsgValueOf(msg) != 0;
      for (u32 id = 0; id < CHILD_RULES_CHECK_TERM; ++id)
        if (const u32 child = self->Child(id))
          FrameEnable(child, enable);
      break;
    }
    case FRAME_MSG_FOCUS:
      if (FrameMsgValueOf(msg))
        FrameSetFocus(self->Child(NAME_CREATOR_CHILD_EDIT));
      break;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || n->notifyId != 6)
        return 0;
      if (n->childId == NAME_CREATOR_CHILD_MODES) {
        self->Rebuild();
      } else if (n->childId == NAME_CREATOR_CHILD_EDIT) {
        self->Check();
      } else {
        return 0;
      }
      FrameNotify(self->m_frame, NAME_CREATOR_NOTIFY_CHANGED, 0, 0);
      return 0;
    }
    case FRAME_MSG_LAYOUT: {
      const auto* l = static_cast<const FrameLayoutMsg*>(msg);
      if (l)
        self->Arrange(l->width, l->height, true, nullptr);
      return 0;
    }
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (m) {
        float size[2];
        self->Arrange(m->availWidth, m->availHeight, false, size);
        m->outDims[0] = size[0];
        m->outDims[1] = size[1];
      }
      return 0;
    }
    case NAME_CREATOR_MSG_GET_NAME: {
      auto* dest = static_cast<char16_t*>(param);
      ASSERTMSG(dest, "dest");
      if (dest)
        CtlEditGetText(self->Child(NAME_CREATOR_CHILD_EDIT), FrameMsgValueOf(msg), dest);
      return 0;
    }
    case NAME_CREATOR_MSG_GET_LENGTH: {
      auto* out = static_cast<u32*>(param);
      ASSERTMSG(out, "textLen");
      if (out)
        *out = CtlEditGetLength(self->Child(NAME_CREATOR_CHILD_EDIT));
      return 0;
    }
    case NAME_CREATOR_MSG_IS_VALID: {
      auto* out = static_cast<u32*>(param);
      ASSERTMSG(out, "nameIsValid");
      if (out)
        *out = self->m_nameIsValid;
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiNameRuleProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uinamecreator_impl;
  CNameRule* self = UiCtlObjectOf<CNameRule>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
      ASSERTMSG(!s_imageList, "!sm_imageList");
      if (!s_imageList) {
        char16_t art[3];
        FileIdToName(ART_MARKS, art);
        s_imageList = FrameImageListCreate(GR_FORMAT_ARGB_8888, MARKS_TEX_OP, MARKS_TEX_VALUE,
                                           Coord2u{32, 32}, Coord2u{64, 64}, art, 4);
      }
      return 0;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
      ASSERTMSG(s_imageList, "sm_imageList");
      HandleCloseSafe(s_imageList);
      s_imageList = nullptr;
      return 0;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* create = FrameCreateParamAs<u32>(msg);
      auto* object = new CNameRule;
      object->m_frame = hdr->frameId;
      *hdr->param = reinterpret_cast<unsigned_ptr>(object);
      if (create) {
        ASSERTMSG(create[0] < RULE_CHECKS, "m_rulesCheck < RULE_CHECKS");
        ASSERTMSG(create[1] < NAME_CREATOR_TYPES, "m_creatorType < NAME_CREATOR_TYPES");
        object->m_check = std::min(create[0], RULE_CHECKS - 1);
        object->m_type = std::min(create[1], NAME_CREATOR_TYPES - 1);
      }
      CtlImageListCell cell = {s_imageList, MARK_FAILED};
      FrameCreate(hdr->frameId, 0, NAME_RULE_CHILD_MARK, &CtlImageListProc,
                  s_imageList ? &cell : nullptr, nullptr);
      FrameCreate(hdr->frameId, 0x20300, NAME_RULE_CHILD_TEXT, &CtlTextProc, nullptr, nullptr);
      object->SetText();
      return result;
    }
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_LAYOUT:
    case FRAME_MSG_MEASURE: {
      const bool apply = hdr->msgId == FRAME_MSG_LAYOUT;
      float w = 0, h = 0;
      if (apply) {
        const auto* l = static_cast<const FrameLayoutMsg*>(msg);
        w = l ? l->width : 0;
        h = l ? l->height : 0;
      } else if (const auto* m = static_cast<const FrameMeasureMsg*>(msg)) {
        w = m->availWidth;
        h = m->availHeight;
      }
      float margins[4] = {0, 0, w, h}, occupied[2] = {0, 0}, width = 0, height = 0;
      for (u32 id : {NAME_RULE_CHILD_MARK, NAME_RULE_CHILD_TEXT}) {
        FrameMarginsParams p = {};
        if (apply)
          FrameMarginsPlaceChild(FrameGetChild(hdr->frameId, id), 0x86, margins, &p);
        else
          FrameMarginsMeasureChild(FrameGetChild(hdr->frameId, id), 0x86, margins, occupied, &p);
        width += p.outWidth;
        height = std::max(height, p.outHeight);
      }
      if (!apply)
        if (auto* m = static_cast<FrameMeasureMsg*>(msg)) {
          m->outDims[0] = width;
          m->outDims[1] = height;
        }
      return 0;
    }
    case NAME_RULE_MSG_SET_MODE: {
      const s32 mode = s32(FrameMsgValueOf(msg));
      ASSERTMSG(mode <= NAME_MODES, "nameMode <= NAME_MODES");
      if (mode != self->m_mode && mode >= 0 && mode <= NAME_MODES) {
        self->m_mode = mode;
        self->SetText();
      }
      return 0;
    }
    case NAME_RULE_MSG_SET_PASSED: {
      const u32 passed = FrameMsgValueOf(msg) ? 1 : 0;
      if (passed != self->m_passed) {
        self->m_passed = passed;
        CtlImageListSetList(FrameGetChild(hdr->frameId, NAME_RULE_CHILD_MARK), s_imageList,
                            passed ? MARK_PASSED : MARK_FAILED);
        self->SetText();
      }
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
