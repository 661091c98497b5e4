// The faction page and the title page of the attributes window.
#include <algorithm>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlprogress.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framestate.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictldivider.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/controls/uictlprogress.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/attributes/attributes.h"
#include "game/ui/game/attributes/attributil.h"
#include "game/ui/uiart.h"
#include "game/uimsg/uimsg.h"

namespace attribtitles_impl {

using namespace attributil;

constexpr u32 VIEW_STYLES = 0x20080;
constexpr u32 TEXT_STYLES = 0x80300;
constexpr u32 BAR_STYLES = 0x300;
constexpr u32 CHECK_STYLES = 0x18300;
constexpr u32 SEPARATOR_STYLES = 0x300;
constexpr u32 BAR_SKIN = 6;
constexpr u32 NAME_COLOR = 0xFFFFEAB8;
constexpr float ICON = 32;
constexpr float GAP = 6;
constexpr float ICON_GAP = 4;
constexpr u32 TEXT_FACTION_BAR = 31262;
constexpr u32 TEXT_TITLE_POINTS = 32924;
constexpr u32 TEXT_TITLE_UNRANKED = 30909;
constexpr u32 TEXT_TITLE_LAST_TIER = 27531;
constexpr u32 TEXT_TITLE_DISPLAYABLE_FROM = 32619;
constexpr u32 LINE_BREAK = 7;
constexpr u32 POINTS_SCALE = 1000;
constexpr u32 MISSION_KIND_FACTIONS = 2;
constexpr u32 FACTION_ALWAYS = 2;
constexpr u32 TITLE_FLAGS_POINTS = 0x3;
constexpr u32 TITLE_FLAGS_POINTS_AND_NEXT = 2;

const AttribFaction FACTIONS[ATTRIB_FACTIONS] = {
    {1, 2, 191406, 695},
    {3, 4, 191408, 696},
    {11, 12, 191412, 27708},
    {5, 6, 369945, 95124},
};

u32 PageList(u32 page) {
  return CtlViewGetPage(FrameGetChild(page, ATTRIB_PAGE_CHILD_VIEW));
}

// A page: a view over a frame list with the panel art.
u32 MakePageList(u32 page) {
  const u32 view = FrameCreate(page, VIEW_STYLES, ATTRIB_PAGE_CHILD_VIEW, &UiCtlViewProc, nullptr,
                               nullptr);
  if (!view)
    return 0;
  CtlViewCreatePage(view, 0, &CtlFrameListProc, nullptr);
  FrameAddClass(view, &UiPanelArtProc, 0);
  return CtlViewGetPage(view);
}

void FillView(u32 page, const FrameLayoutMsg* l) {
  if (const u32 view = FrameGetChild(page, ATTRIB_PAGE_CHILD_VIEW); l && view) {
    const float pos[2] = {0, 0}, size[2] = {l->width, l->height};
    FrameSetRect(view, pos, size);
  }
}

// First and last flags to every item of a list in order; hidden items get 0.
void MarkEnds(u32 list) {
  u32 first = 0, last = 0;
  for (u32 c = FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0); c;
       c = FrameGetRelative(list, FRAME_RELATION_NEXT_SIBLING, c))
    if (FrameIsShown(c)) {
      if (!first)
        first = c;
      last = c;
    }
  for (u32 c = FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0); c;
       c = FrameGetRelative(list, FRAME_RELATION_NEXT_SIBLING, c)) {
    u32 flags = 0;
    if (FrameIsShown(c))
      flags = (c == first ? ATTRIB_ENTRY_FIRST : 0) | (c == last ? ATTRIB_ENTRY_LAST : 0);
    FrameSendMessage(c, ATTRIB_ENTRY_MSG_SET_FLAGS, FrameMsgValue(flags), nullptr);
  }
}

void SetBar(u32 bar, u32 maximum, u32 value, const char16_t* coded) {
  if (!bar)
    return;
  FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_MAX, FrameMsgValue(maximum), nullptr);
  FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_CURRENT, FrameMsgValue(value), nullptr);
  FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_TEXT, const_cast<char16_t*>(coded), nullptr);
}

u32 MakeBar(u32 parent, u32 child) {
  const u32 bar = FrameCreate(parent, BAR_STYLES, child, &UiCtlProgressStatProc, nullptr, nullptr);
  if (bar) {
    FrameSendMessage(bar, UI_CTL_PROGRESS_STAT_MSG_SKIN, FrameMsgValue(BAR_SKIN), nullptr);
    FrameSetMouseFlags(bar, 0, u32(-1));
  }
  return bar;
}

// The entries' shared part: the flags word and the separator under all but
// the last entry.
class CEntry : public UiCtlInstance {
 public:
  void SetFlags(u32 flags) {
    if (flags == m_flags && m_flagsSet)
      return;
    const bool wasLast = (m_flags & ATTRIB_ENTRY_LAST) != 0;
    m_flags = flags;
    if (!m_flagsSet || wasLast != ((flags & ATTRIB_ENTRY_LAST) != 0)) {
      if (const u32 old = FrameGetChild(m_frame, m_separatorChild))
        FrameDestroy(old);
      if (!(flags & ATTRIB_ENTRY_LAST))
        FrameCreate(m_frame, SEPARATOR_STYLES, m_separatorChild, &UiCtlDividerProc, nullptr,
                    nullptr);
    }
    m_flagsSet = true;
    FrameUpdateLayout(m_frame);
  }
  float TopGap() const { return (m_flags & ATTRIB_ENTRY_FIRST) ? 0 : GAP; }
  float BottomPart(float width) const {
    if (m_flags & ATTRIB_ENTRY_LAST)
      return 0;
    return GAP + CtlMeasuredHeight(FrameGetChild(m_frame, m_separatorChild), width);
  }
  void PlaceSeparator(float width, float height) {
    const u32 sep = FrameGetChild(m_frame, m_separatorChild);
    if (!sep)
      return;
    const float h = CtlMeasuredHeight(sep, width);
    const float pos[2] = {0, 0}, size[2] = {width, h};
    FrameSetRect(sep, pos, size);
    (void)height;
  }

  u32 m_flags = 0;
  bool m_flagsSet = false;
  u32 m_separatorChild = 0;
};

// ---- faction entries ----

std::u16string FactionTip(unsigned_ptr datum) {
  const u32 faction = u32(datum) < ATTRIB_FACTIONS ? u32(datum) : 0;
  return TextEncodeParams(FACTIONS[faction].tipText, TEXT_PARAM_NUM1,
                          CharCliGetStat(FACTIONS[faction].totalStat));
}
bool FactionTipChanged(unsigned_ptr datum, u32 msgId, const void* msg) {
  const u32 faction = u32(datum) < ATTRIB_FACTIONS ? u32(datum) : 0;
  return msgId == UI_MSG_CHAR_STAT_CHANGED && msg &&
         static_cast<const UiMsgValue*>(msg)->value == FACTIONS[faction].totalStat;
}
const u32 FACTION_TIP_MESSAGES[] = {UI_MSG_CHAR_STAT_CHANGED};
const TipFuncs FACTION_TIP = {&FactionTip, &FactionTipChanged, FACTION_TIP_MESSAGES, 1};

// The faction's icon: its art drawn over the whole frame.
u32 IconProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_PAINT_DONE) {
    const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
    const u32 art = u32(FrameGetData(hdr->frameId));
    if (done && (done->invalidLayers & 1u) && art) {
      char16_t name[8];
      FileIdToName(art, name);
      const float pixelPos[2] = {0, 0}, pixelSize[2] = {ICON, ICON};
      FrameAddArtContent(hdr->frameId, done->frameRect, name, Coord2u{32, 32}, pixelPos, pixelSize,
                         7, 18, 0, nullptr);
    }
  } else if (hdr->msgId == FRAME_MSG_MEASURE) {
    if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
      m->outDims[0] = ICON;
      m->outDims[1] = ICON;
    }
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class CFactionEntry : public CEntry {
 public:
  void OnCreate(void* msg) override {
    m_separatorChild = ATTRIB_FACTION_CHILD_SEPARATOR;
    const u32* faction = FrameCreateParamAs<u32>(msg);
    if (!faction || *faction >= ATTRIB_FACTIONS)
      return;
    m_faction = *faction;
    if (const u32 name = FrameCreate(m_frame, TEXT_STYLES, ATTRIB_FACTION_CHILD_NAME, &CtlTextProc,
                                     nullptr, nullptr)) {
      CtlTextSetCodedText(name, TextEncode(ConstCharGetFaction(m_faction)));
      FrameSendMessage(name, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&NAME_COLOR), nullptr);
    }
    MakeBar(m_frame, ATTRIB_FACTION_CHILD_BAR);
    if (const u32 icon =
            FrameCreate(m_frame, 0x300, ATTRIB_FACTION_CHILD_ICON, &IconProc, nullptr, nullptr))
      FrameSetData(icon, FACTIONS[m_faction].iconArt);
    SetFuncTip<&FACTION_TIP>(m_frame, m_faction);
    const float offset[2] = {0, 0};
    FrameSetTooltipRect(m_frame, 10, 3, offset);
    SetFlags(0);
    Refresh();
    FrameRegisterMessage(m_frame, UI_MSG_CHAR_STAT_CHANGED);
    FrameRegisterMessage(m_frame, UI_MSG_FACTION_CHANGED_0 + m_faction);
  }

  void Refresh() {
    const u32 current = CharCliGetStat(FACTIONS[m_faction].currentStat);
    const u32 maximum = AttribFactionMax(m_faction);
    SetBar(FrameGetChild(m_frame, ATTRIB_FACTION_CHILD_BAR), maximum, current,
           TextEncodeParams(TEXT_FACTION_BAR, TEXT_PARAM_NUM1, current, TEXT_PARAM_NUM1 + 1,
                            maximum));
  }

  void OnLayout(void* msg) override {
    const auto* l = static_cast<const FrameLayoutMsg*>(msg);
    if (!l)
      return;
    const float top = TopGap();
    PlaceFromTop(FrameGetChild(m_frame, ATTRIB_FACTION_CHILD_ICON), l->height, 0, top, ICON, ICON);
    const float x = ICON + ICON_GAP, w = l->width > x ? l->width - x : 0;
    const u32 name = FrameGetChild(m_frame, ATTRIB_FACTION_CHILD_NAME);
    const u32 bar = FrameGetChild(m_frame, ATTRIB_FACTION_CHILD_BAR);
    const float nh = CtlMeasuredHeight(name, w), bh = CtlMeasuredHeight(bar, w);
    PlaceFromTop(name, l->height, x, top, w, nh);
    PlaceFromTop(bar, l->height, x, top + nh, w, bh);
    PlaceSeparator(l->width, l->height);
  }

  void OnMeasure(void* msg) override {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    if (!m || !m->outDims)
      return;
    const float w = m->availWidth > ICON + ICON_GAP ? m->availWidth - ICON - ICON_GAP : 0;
    const float texts = CtlMeasuredHeight(FrameGetChild(m_frame, ATTRIB_FACTION_CHILD_NAME), w) +
                        CtlMeasuredHeight(FrameGetChild(m_frame, ATTRIB_FACTION_CHILD_BAR), w);
    m->outDims[0] = m->availWidth;
    m->outDims[1] = TopGap() + std::max(ICON, texts) + BottomPart(m->availWidth);
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
    *result = 0;
    CFactionEntry* self = nullptr;
    if (hdr->msgId == ATTRIB_ENTRY_MSG_SET_FLAGS) {
      if ((self = UiCtlInstanceGetAs<CFactionEntry>(hdr)))
        self->SetFlags(FrameMsgValueOf(msg));
      return true;
    }
    if (hdr->msgId == UI_MSG_CHAR_STAT_CHANGED) {
      if ((self = UiCtlInstanceGetAs<CFactionEntry>(hdr)) && msg &&
          static_cast<const UiMsgValue*>(msg)->value == FACTIONS[self->m_faction].currentStat)
        self->Refresh();
      return true;
    }
    if (hdr->msgId >= UI_MSG_FACTION_CHANGED_0 &&
        hdr->msgId < UI_MSG_FACTION_CHANGED_0 + ATTRIB_FACTIONS) {
      if ((self = UiCtlInstanceGetAs<CFactionEntry>(hdr)) &&
          hdr->msgId == UI_MSG_FACTION_CHANGED_0 + self->m_faction)
        self->Refresh();
      return true;
    }
    return false;
  }

  u32 m_faction = 0;
};

class CFactionPanel : public UiCtlInstance {
 public:
  void OnCreate(void*) override {
    const u32 list = MakePageList(m_frame);
    for (u32 f = 0; f < ATTRIB_FACTIONS; ++f)
      CtlFrameListAddItem(list, 0, f, &AttribFactionEntryProc, &f);
    Refresh();
    FrameRegisterMessage(m_frame, UI_MSG_CHAR_STAT_CHANGED);
  }

  void Refresh() {
    const u32 list = PageList(m_frame);
    if (!list)
      return;
    const bool all = AttribFactionsAllShown();
    for (u32 f = 0; f < ATTRIB_FACTIONS; ++f)
      if (f != FACTION_ALWAYS)
        CtlFrameListShowItem(list, f, all);
    CtlFrameListMoveItem(list, FACTION_ALWAYS, CTL_FRAMELIST_FIRST, 0);
    MarkEnds(list);
    FrameUpdateLayout(list);
  }

  void OnLayout(void* msg) override { FillView(m_frame, static_cast<const FrameLayoutMsg*>(msg)); }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
    *result = 0;
    if (hdr->msgId != UI_MSG_CHAR_STAT_CHANGED)
      return false;
    CFactionPanel* self = UiCtlInstanceGetAs<CFactionPanel>(hdr);
    const u32 stat = msg ? static_cast<const UiMsgValue*>(msg)->value : 0;
    if (self && (stat == 2 || stat == 4))
      self->Refresh();
    return true;
  }
};

// ---- titles ----

struct TitleKey {
  bool hasNext;
  u32 kind;
  u32 rank;
  float progress;
};

TitleKey KeyOf(u32 title) {
  TitleKey k{false, 2, 0, 0};
  const CharTitle* t = CharCliTitleGet(title);
  if (!t)
    return k;
  k.hasNext = t->nextPoints != CHAR_TITLE_NONE;
  const CharTitleTier* tier = CharCliTitleTierGet(t->tier);
  k.rank = tier ? tier->rank : 0;
  k.kind = k.rank ? (t->flags & 1) : 2;
  if (t->flags & 1)
    k.progress = float(std::min(t->points, POINTS_SCALE)) / float(POINTS_SCALE);
  else if (!k.hasNext)
    k.progress = 1;
  else if (t->nextPoints > t->tierStart)
    k.progress = float(t->points - std::min(t->points, t->tierStart)) /
                 float(t->nextPoints - t->tierStart);
  return k;
}

u32 SexOfPlayer() {
  return u32(CharCliAppearanceUnpack(
      CHAR_LOOK_SEX, CharCliAgentGetAppearance(CharCliAgentGetControlled())));
}

std::u16string TitleTip(unsigned_ptr datum) {
  return AttribTitleTipText(u32(datum));
}
bool TitleTipChanged(unsigned_ptr datum, u32 msgId, const void* msg) {
  return msgId == UI_MSG_TITLE_CHANGED && msg &&
         static_cast<const UiMsgValue*>(msg)->value == u32(datum);
}
const u32 TITLE_TIP_MESSAGES[] = {UI_MSG_TITLE_CHANGED};
const TipFuncs TITLE_TIP = {&TitleTip, &TitleTipChanged, TITLE_TIP_MESSAGES, 1};

class CTitleEntry : public CEntry {
 public:
  void OnCreate(void* msg) override {
    m_separatorChild = ATTRIB_TITLE_CHILD_SEPARATOR;
    const u32* title = FrameCreateParamAs<u32>(msg);
    if (!title)
      return;
    m_title = *title;
    FrameCreate(m_frame, CHECK_STYLES, ATTRIB_TITLE_CHILD_CHECK, &UiCtlBtnProc, nullptr, nullptr);
    MakeBar(m_frame, ATTRIB_TITLE_CHILD_BAR);
    FrameCreate(m_frame, TEXT_STYLES, ATTRIB_TITLE_CHILD_TEXT, &CtlTextProc, nullptr, nullptr);
    SetFuncTip<&TITLE_TIP>(m_frame, m_title);
    const float offset[2] = {32, 0};
    FrameSetTooltipRect(m_frame, 10, 3, offset);
    SetFlags(0);
    Refresh();
    FrameRegisterMessage(m_frame, UI_MSG_TITLE_DISPLAY_CHANGED);
    FrameRegisterMessage(m_frame, UI_MSG_TITLE_CHANGED);
  }

  void Refresh() {
    const CharTitle* t = CharCliTitleGet(m_title);
    const u32 check = FrameGetChild(m_frame, ATTRIB_TITLE_CHILD_CHECK);
    if (!t) {
      if (check)
        FrameShow(check, false);
      return;
    }
    const bool displayable = t->tier >= t->lowestTier;
    if (check) {
      const bool shown = CharCliPlayerGetTitleValue(MissionCliGetPlayerId()) == t->tier;
      FrameSendMessage(check, CTLBTN_MSG_SET_CHECKED, FrameMsgValue(shown ? 1 : 0), nullptr);
      FrameShow(check, displayable);
      FrameEnable(check, displayable);
    }
    u32 maximum = 0, value = 0;
    AttribTitleBar(m_title, &maximum, &value);
    const bool hasNext = t->nextPoints != CHAR_TITLE_NONE;
    std::u16string barText;
    if ((t->flags & TITLE_FLAGS_POINTS) == TITLE_FLAGS_POINTS_AND_NEXT)
      barText = TextEncodeParams(TEXT_TITLE_POINTS, TEXT_PARAM_NUM1, t->points, TEXT_PARAM_NUM1 + 1,
                                 hasNext ? t->nextPoints : t->tierStart);
    else
      barText = CharCliFormatTitleRank(t->flags, t->points);
    std::u16string text;
    if (const char16_t* current = CharCliTitleGetCurrentName(m_title))
      text = TextEncodeCodedParams(current, TEXT_PARAM_CODED1, barText.c_str());
    SetBar(FrameGetChild(m_frame, ATTRIB_TITLE_CHILD_BAR), maximum, value,
           text.empty() ? barText.c_str() : text.c_str());
    if (const u32 label = FrameGetChild(m_frame, ATTRIB_TITLE_CHILD_TEXT)) {
      const CharTitleTier* tier = CharCliTitleTierGet(t->tier);
      const char16_t* name = tier && tier->rank ? CharCliTitleTierGetName(t->tier, SexOfPlayer(), 1)
                                                : nullptr;
      if (name) {
        CtlTextSetCodedText(label, name);
      } else {
        const u32* data = ConstTitleGetData(m_title < TITLES ? m_title : 0);
        const std::u16string desc = TextEncode(data ? data[1] : 3);
        CtlTextSetCodedText(label,
                            TextEncodeParams(TEXT_TITLE_UNRANKED, TEXT_PARAM_CODED1, desc.c_str()));
      }
    }
  }

  void OnMouseDown(void* msg) override {
    const auto* m = static_cast<const FrameMouseMsg*>(msg);
    const u32 check = FrameGetChild(m_frame, ATTRIB_TITLE_CHILD_CHECK);
    if (m && m->over && check && FrameIsShown(check) && FrameIsEnabled(check))
      FrameSendMessage(check, CTLBTN_MSG_CLICK, nullptr, nullptr);
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || n->childId != ATTRIB_TITLE_CHILD_CHECK || n->notifyId != CTLBTN_NOTIFY_CLICK ||
        FrameGetParent(n->frameId) != m_frame)
      return;
    if (CtlGetMsg72(n->frameId))
      CharCliSetDisplayTitle(m_title);
    else
      CharCliClearDisplayTitle();
  }

  void OnLayout(void* msg) override {
    const auto* l = static_cast<const FrameLayoutMsg*>(msg);
    if (!l)
      return;
    const float top = TopGap();
    const u32 check = FrameGetChild(m_frame, ATTRIB_TITLE_CHILD_CHECK);
    float cw = 0, ch = 0;
    if (check) {
      float dims[2] = {0, 0};
      const float avail[2] = {l->width, 0};
      FrameMeasure(dims, check, avail);
      cw = dims[0];
      ch = dims[1];
      PlaceFromTop(check, l->height, 0, top, cw, ch);
    }
    const float w = l->width > cw ? l->width - cw : 0;
    const u32 text = FrameGetChild(m_frame, ATTRIB_TITLE_CHILD_TEXT);
    const u32 bar = FrameGetChild(m_frame, ATTRIB_TITLE_CHILD_BAR);
    const float th = CtlMeasuredHeight(text, w), bh = CtlMeasuredHeight(bar, w);
    PlaceFromTop(text, l->height, cw, top, w, th);
    PlaceFromTop(bar, l->height, cw, top + th, w, bh);
    PlaceSeparator(l->width, l->height);
  }

  void OnMeasure(void* msg) override {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    if (!m || !m->outDims)
      return;
    const u32 check = FrameGetChild(m_frame, ATTRIB_TITLE_CHILD_CHECK);
    float dims[2] = {0, 0};
    if (check) {
      const float avail[2] = {m->availWidth, 0};
      FrameMeasure(dims, check, avail);
    }
    const float w = m->availWidth > dims[0] ? m->availWidth - dims[0] : 0;
    const float texts = CtlMeasuredHeight(FrameGetChild(m_frame, ATTRIB_TITLE_CHILD_TEXT), w) +
                        CtlMeasuredHeight(FrameGetChild(m_frame, ATTRIB_TITLE_CHILD_BAR), w);
    m->outDims[0] = m->availWidth;
    m->outDims[1] = TopGap() + std::max(dims[1], texts) + BottomPart(m->availWidth);
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
    *result = 0;
    CTitleEntry* self = nullptr;
    switch (hdr->msgId) {
      case ATTRIB_ENTRY_MSG_SET_FLAGS:
        if ((self = UiCtlInstanceGetAs<CTitleEntry>(hdr)))
          self->SetFlags(FrameMsgValueOf(msg));
        return true;
      case UI_MSG_TITLE_DISPLAY_CHANGED:
        if ((self = UiCtlInstanceGetAs<CTitleEntry>(hdr)) && msg &&
            static_cast<const UiMsgValue*>(msg)->value == MissionCliGetPlayerId())
          self->Refresh();
        return true;
      case UI_MSG_TITLE_CHANGED:
        if ((self = UiCtlInstanceGetAs<CTitleEntry>(hdr)) && msg &&
            static_cast<const UiMsgValue*>(msg)->value == self->m_title)
          self->Refresh();
        return true;
    }
    return false;
  }

  u32 m_title = 0;
};

class CTitles : public UiCtlInstance {
 public:
  void OnCreate(void*) override {
    const u32 list = MakePageList(m_frame);
    if (!list)
      return;
    FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_SORT,
                     reinterpret_cast<void*>(&AttribTitleCompare), nullptr);
    u32 cursor = 0;
    for (u32 title = CharCliTitleEnum(&cursor); title != CHAR_TITLE_NONE;
         title = CharCliTitleEnum(&cursor))
      CtlFrameListAddItem(list, 0, title, &AttribTitleEntryProc, &title);
    MarkEnds(list);
    FrameRegisterMessage(m_frame, UI_MSG_TITLE_CHANGED);
  }

  void OnLayout(void* msg) override { FillView(m_frame, static_cast<const FrameLayoutMsg*>(msg)); }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
    *result = 0;
    if (hdr->msgId != UI_MSG_TITLE_CHANGED)
      return false;
    CTitles* self = UiCtlInstanceGetAs<CTitles>(hdr);
    const u32 list = self ? PageList(self->m_frame) : 0;
    if (!list || !msg)
      return true;
    u32 title = static_cast<const UiMsgValue*>(msg)->value;
    if (!CharCliTitleGet(title))
      return true;
    if (!CtlFrameListGetItemFrameId(list, title))
      CtlFrameListAddItem(list, 0, title, &AttribTitleEntryProc, &title);
    else
      FrameSendMessage(list, CTL_FRAMELIST_MSG_SORT_ITEM, FrameMsgValue(title), nullptr);
    MarkEnds(list);
    return true;
  }
};

}  // namespace attribtitles_impl

const AttribFaction& AttribFactionGet(u32 faction) {
  return attribtitles_impl::FACTIONS[faction < ATTRIB_FACTIONS ? faction : 0];
}

u32 AttribFactionMax(u32 faction) {
  switch (faction) {
    case 0: return CharCliGetFactionMaxA();
    case 1: return CharCliGetFactionMaxC();
    case 2: return CharCliGetFactionMaxD();
    case 3: return CharCliGetFactionMaxB();
  }
  return 0;
}

bool AttribFactionsAllShown() {
  using namespace attribtitles_impl;
  const u32 mission = MissionCliGetMissionId();
  if (mission < MISSIONS && ConstMissionGetData(mission)->world == MISSION_KIND_FACTIONS)
    return true;
  return CharCliGetStat(2) || CharCliGetStat(4) || CharCliGetStat(6);
}

bool AttribTitleAfter(u32 titleA, u32 titleB) {
  using namespace attribtitles_impl;
  const TitleKey a = KeyOf(titleA), b = KeyOf(titleB);
  if (a.hasNext != b.hasNext)
    return a.hasNext;
  if (a.kind != b.kind)
    return a.kind > b.kind;
  if (a.rank != b.rank)
    return a.rank < b.rank;
  return a.progress < b.progress;
}

u32 AttribTitleCompare(u32 frameA, u32 frameB) {
  return AttribTitleAfter(FrameGetChildId(frameA), FrameGetChildId(frameB)) ? 1 : 0;
}

void AttribTitleBar(u32 title, u32* maximum, u32* value) {
  using namespace attribtitles_impl;
  *maximum = 1;
  *value = 1;
  const CharTitle* t = CharCliTitleGet(title);
  if (!t)
    return;
  if (t->flags & 1) {
    *maximum = POINTS_SCALE;
    *value = std::min(t->points, POINTS_SCALE);
  } else if (t->nextPoints != CHAR_TITLE_NONE) {
    *maximum = t->nextPoints > t->tierStart ? t->nextPoints - t->tierStart : 1;
    *value = std::min(t->points > t->tierStart ? t->points - t->tierStart : 0, *maximum);
  }
}

std::u16string AttribTitleTipText(u32 title) {
  using namespace attribtitles_impl;
  const CharTitle* t = CharCliTitleGet(title);
  if (!t)
    return TextEncode(3);
  const u32 sex = SexOfPlayer();
  const u32* data = ConstTitleGetData(title < TITLES ? title : 0);
  const std::u16string desc = TextEncode(data ? data[1] : 3);
  auto tierName = [&](u32 tier) {
    const char16_t* n = CharCliTitleTierGetName(tier, sex, 1);
    return n ? std::u16string(n) : std::u16string(TextEncode(3));
  };
  if (t->nextPoints == CHAR_TITLE_NONE)
    return TextEncodeParams(TEXT_TITLE_LAST_TIER, TEXT_PARAM_CODED1, tierName(t->tier).c_str(),
                            TEXT_PARAM_CODED1 + 1, desc.c_str());
  const char16_t* next = CharCliTitleGetNextName(title);
  if (!next) {
    // The server named a next tier the title tables do not hold.
    LogPrintfAnsi(2, "Attributes: title %u has the unknown next tier %u; showing its description",
                  title, t->nextTier);
    return desc;
  }
  const std::u16string rank = CharCliFormatTitleRank(t->flags, t->nextPoints);
  const std::u16string nextName = tierName(t->nextTier);
  std::u16string text = TextEncodeCodedParams(next, TEXT_PARAM_CODED1, nextName.c_str(),
                                              TEXT_PARAM_CODED1 + 1, rank.c_str());
  if (t->tierStart != 0 && t->tier < t->lowestTier) {
    text = TextAppend(text.c_str(), LINE_BREAK);
    const std::u16string lowest = tierName(t->lowestTier);
    text = TextAppendParams(text.c_str(), TEXT_TITLE_DISPLAYABLE_FROM, TEXT_PARAM_CODED1,
                            lowest.c_str());
  }
  return text;
}

u32 AttribFactionPanelProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<attribtitles_impl::CFactionPanel>(hdr, msg, param);
}

u32 AttribFactionEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<attribtitles_impl::CFactionEntry>(hdr, msg, param);
}

u32 AttribTitlesProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<attribtitles_impl::CTitles>(hdr, msg, param);
}

u32 AttribTitleEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<attribtitles_impl::CTitleEntry>(hdr, msg, param);
}
