// The info card of the selected character.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/ui/char/uichselect.h"
#include "game/ui/controls/uictlinstance.h"
#include "net/cli/netcli.h"

// Named after the file: the library's files compile in batches.
namespace uichinfo_impl {

constexpr u32 CHILD_CHAPTER = 0, CHILD_LEVEL = 1, CHILD_LOCATION = 2, CHILD_NAME = 3,
              CHILD_PROFESSIONS = 4, CHILD_INVALID = 5, CHILD_TYPE = 6;
constexpr u32 ORDER[7] = {CHILD_NAME, CHILD_PROFESSIONS, CHILD_TYPE, CHILD_CHAPTER,
                          CHILD_LEVEL, CHILD_LOCATION, CHILD_INVALID};
constexpr u32 PROFESSION_NONE = 11;
constexpr u32 APPEARANCE_SEX = 6;
constexpr u32 TEXT_LITERAL = 8, TEXT_MALE = 11, TEXT_FEMALE = 10, TEXT_PVP = 457, TEXT_ROLE = 456,
              TEXT_LEVEL = 458, TEXT_LOCATION = 455, TEXT_INVALID = 460, TEXT_GUILD_HALL = 511,
              TEXT_TWO_PROFESSIONS = 767, TEXT_NO_PROFESSION = 3;
constexpr float MIN_WIDTH = 256, MIN_HEIGHT = 140, EDGE = 15;

class CInfo : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);
  void OnCreate(void* createParam) override {
    for (u32 child : ORDER)
      FrameCreate(m_frame, child == CHILD_INVALID ? 0 : 0x300, child, &CtlTextProc, nullptr,
                  nullptr);
    FrameSetTextStyle(FrameGetChild(m_frame, CHILD_NAME), 8);
    SetCharacter(static_cast<const char16_t*>(createParam ? *static_cast<void**>(createParam) : nullptr));
  }
  void OnLayout(void* msg) override {
    const auto* l = static_cast<const FrameLayoutMsg*>(msg);
    if (l && l->width > 0 && l->height > 0)
      Arrange(l->width, l->height, true, nullptr);
  }
  void OnMeasure(void* msg) override {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    if (!m)
      return;
    float size[2];
    Arrange(m->availWidth, m->availHeight, false, size);
    m->outDims[0] = std::max(size[0] + EDGE, MIN_WIDTH);
    m->outDims[1] = std::max(size[1], MIN_HEIGHT);
  }

  void Arrange(float w, float h, bool apply, float out[2]) {
    float margins[4] = {0, 0, w, h}, occupied[2] = {0, 0}, width = 0;
    if (apply)
      FrameMarginsApply(EDGE, 4, margins);
    else
      FrameMarginsMeasureInset(EDGE, 4, margins, occupied);
    const float half = FrameGetLineHeight(m_frame) / 2;
    for (u32 id : ORDER) {
      const u32 child = FrameGetChild(m_frame, id);
      if (!child || !FrameIsShown(child))
        continue;
      FrameMarginsParams p = {};
      if (apply) {
        FrameMarginsApply(half, 16, margins);
        FrameMarginsPlaceChild(child, 276, margins, &p);
      } else {
        FrameMarginsMeasureInset(half, 16, margins, occupied);
        FrameMarginsMeasureChild(child, 276, margins, occupied, &p);
      }
      width = std::max(width, p.outWidth);
    }
    if (!apply)
      FrameMarginsMeasureInset(half, 16, margins, occupied);
    if (out) {
      out[0] = width;
      out[1] = occupied[1];
    }
  }

  void Set(u32 child, const char16_t* coded) {
    CtlTextSetCodedText(FrameGetChild(m_frame, child), coded);
  }

  void SetCharacter(const char16_t* name) {
    std::memset(m_name, 0, sizeof(m_name));
    for (u32 i = 0; name && i < UI_CHAR_NAME_CHARS && name[i]; ++i)
      m_name[i] = name[i];
    UiCharRecord record;
    if (!UiCharSelectReadCharacter(m_name, &record) ||
        std::u16string_view(m_name) != record.name) {
      // The server's list changed under the card: it shows the record as
      // unreadable.
      LogPrintfAnsi(2, "Character card: the character is not in the list");
      record = UiCharRecord{};
    }
    UiChSummary summary;
    UiChSummaryInit(&summary);
    const bool valid = UiCharRecordParseSummary(record, &summary);
    const u32 marker =
        CharCliAppearanceUnpack(APPEARANCE_SEX, summary.appearance) == 0 ? TEXT_MALE : TEXT_FEMALE;
    const auto Marked = [&](const char16_t* coded) {
      return std::u16string(TextAppend(coded, marker));
    };
    Set(CHILD_NAME, TextEncodeParams(TEXT_LITERAL, TEXT_PARAM_STR1, TextLiteral(m_name).c_str()));
    for (u32 child : {CHILD_CHAPTER, CHILD_LEVEL, CHILD_LOCATION, CHILD_PROFESSIONS, CHILD_TYPE})
      FrameShow(FrameGetChild(m_frame, child), valid);
    FrameShow(FrameGetChild(m_frame, CHILD_INVALID), !valid);
    if (!valid) {
      m_chapter = -1;
      m_primary = m_secondary = PROFESSION_NONE;
      m_flags = 0;
      Set(CHILD_INVALID, Marked(TextEncode(TEXT_INVALID)).c_str());
      return;
    }
    m_chapter = s32(summary.chapter);
    m_primary = UiChSummaryGetProfession(summary);
    m_secondary = summary.secondaryProfession;
    m_flags = 2 | (summary.pvp ? 1 : 0) | (summary.flag ? 4 : 0);
    std::u16string location;
    if (UiChSummaryHasGuildHall(summary))
      location = TextEncode(TEXT_GUILD_HALL);
    else if (summary.mapId > UI_CH_SUMMARY_NO_MAP)
      LogPrintfAnsi(2, "Character card: the summary names map %u, out of range; no location",
                    summary.mapId);
    else if (summary.mapId != 0 && summary.mapId != UI_CH_SUMMARY_NO_MAP)
      if (const ConstMissionData* mission = ConstMissionGetData(summary.mapId))
        location = TextEncode(mission->name);
    if (!location.empty())
      Set(CHILD_LOCATION, TextEncodeParams(TEXT_LOCATION, TEXT_PARAM_CODED1, location.c_str()));
    else
      Set(CHILD_LOCATION, u"");
    if (summary.pvp) {
      Set(CHILD_TYPE, Marked(TextEncode(TEXT_PVP)).c_str());
      FrameShow(FrameGetChild(m_frame, CHILD_CHAPTER), false);
    } else {
      Set(CHILD_TYPE, Marked(TextEncode(TEXT_ROLE)).c_str());
      if (m_chapter > 0 && m_chapter < 6)
        Set(CHILD_CHAPTER, Marked(TextEncode(ConstChapterGetShortName(u32(m_chapter)))).c_str());
    }
    Set(CHILD_LEVEL, Marked(TextEncodeParams(TEXT_LEVEL, TEXT_PARAM_NUM1, summary.level)).c_str());
    const u32 p1 = m_primary >= PROFESSION_NONE ? 0 : m_primary;
    const u32 p2 = m_secondary >= PROFESSION_NONE ? 0 : m_secondary;
    if (p2) {
      const std::u16string n1 = TextEncode(ConstCharGetProfessionName(p1));
      const std::u16string n2 = TextEncode(ConstCharGetProfessionName(p2));
      Set(CHILD_PROFESSIONS,
          Marked(TextEncodeParams(TEXT_TWO_PROFESSIONS, TEXT_PARAM_CODED1, n1.c_str(),
                                  TEXT_PARAM_CODED1 + 1, n2.c_str()))
              .c_str());
    } else {
      Set(CHILD_PROFESSIONS,
          Marked(TextEncode(p1 ? ConstCharGetProfessionName(p1) : TEXT_NO_PROFESSION)).c_str());
    }
  }

  char16_t m_name[UI_CHAR_NAME_CHARS + 1] = {};
  s32 m_chapter = -1;
  u32 m_flags = 0;
  u32 m_primary = PROFESSION_NONE;
  u32 m_secondary = PROFESSION_NONE;
};

bool CInfo::OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result) {
  *result = 0;
  if (hdr->msgId < 70 || hdr->msgId > 75)
    return false;
  CInfo* self = UiCtlInstanceGetAs<CInfo>(hdr);
  if (!self)
    return true;
  auto* out = static_cast<u32*>(param ? param : msg);
  static const char* const names[5] = {"chapter", "isPvp", "profPrimary", "profSecondary",
                                       "summaryIsValid"};
  if (hdr->msgId < 75) {
    ASSERTMSG(out, names[hdr->msgId - 70]);
    if (!out)
      return true;
  }
  switch (hdr->msgId) {
    case 70: *out = u32(self->m_chapter); break;
    case 71: *out = self->m_flags & 1; break;
    case 72: *out = self->m_primary; break;
    case 73: *out = self->m_secondary; break;
    case 74: *out = (self->m_flags >> 1) & 1; break;
    case 75: self->SetCharacter(static_cast<const char16_t*>(msg)); break;
  }
  return true;
}

}  // namespace uichinfo_impl

u32 UiChInfoProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uichinfo_impl;
  return UiCtlInstanceProc<CInfo>(hdr, msg, param);
}
