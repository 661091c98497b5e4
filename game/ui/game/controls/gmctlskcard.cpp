// The selection highlight, the skill card, the skill stat and the
// focus-dropping edit box.
#include "game/ui/game/controls/gmctlskcard.h"

#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/ui/controls/uictlart.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlskimage.h"
#include "game/ui/game/gmskhelpers.h"
#include "game/ui/uitip.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmctlskcard_impl {

constexpr u32 SKILL_COUNT = 3433;
constexpr u32 RECHARGE_NEVER = 0x7FFFFFFF;
constexpr u32 ENERGY_UPKEEP = 0x20000;
constexpr u32 TEXT_NONE = 1;
constexpr u32 TEXT_TAG_A = 903;
constexpr u32 TEXT_TAG_B = 904;
constexpr u32 PREF_FLAG_CONCISE = 50;
const char16_t* const FORM_NO_TAG = u"GmCtlSkList-Description-NoTag";
const char16_t* const FORM_TAG = u"GmCtlSkList-Description-Tag";

const ConstSkillData* SkillData(u32 skill) {
  return skill && skill < SKILL_COUNT ? ConstSkillGetData(skill) : nullptr;
}

template <typename T>
T* ObjectOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<T*>(*hdr->param) : nullptr;
}

std::u16string Number(u32 textId, u32 value) {
  const char16_t* coded = TextEncodeParams(textId, 1, value);
  return coded ? std::u16string(coded) : std::u16string();
}

std::u16string Wrapped(u32 value) {
  const std::u16string inner = Number(4, value);
  const char16_t* coded = TextEncodeParams(858, 10, inner.c_str());
  return coded ? std::u16string(coded) : std::u16string();
}

// The energy cost of a skill. The skill table is data: an energy index
// past the cost table counts as no cost, logged.
u32 EnergyCost(u32 skill, const ConstSkillData* d) {
  if (!d->energy)
    return 0;
  if (d->energy >= SKILL_ENERGIES) {
    LogPrintfAnsi(2, "SkillCard: skill %u has energy index %u past the cost table; no cost shown",
                  skill, u32(d->energy));
    return 0;
  }
  return ConstSkillGetEnergy(d->energy);
}

std::u16string Plain(u32 textId) {
  const char16_t* coded = TextEncode(textId);
  return coded ? std::u16string(coded) : std::u16string();
}

// ---- selection ----

struct Selection {
  u32 frameId = 0;
  u32 state = 0;  // bit 0 hover, bit 1 selected
};

// ---- stat ----

const u32 ICON_CELLS[GM_CTL_SK_STATS] = {8, 4, 5, 1, 7, 2, 3, 0, 6, 10};
const u32 TIP_TEXTS[GM_CTL_SK_STATS] = {3, 905, 906, 907, 73188, 910, 908, 909, 3, 3};
HFrameImageList s_iconImageList = nullptr;
constexpr u32 STAT_CHILD_ICON = 0;
constexpr u32 STAT_CHILD_TEXT = 1;

struct Stat {
  u32 frameId = 0;
  u32 skill = 0;
  u32 kind = 0;
};

// The tooltip text object the stat's tooltip makes.
class CStatTip : public IUiTipSource {
 public:
  CStatTip(u32 skill, u32 kind) : m_skill(skill), m_kind(kind) {}
  const char16_t* GetText() override {
    m_text = GmCtlSkStatTipText(m_skill, m_kind);
    return m_text.c_str();
  }
  u32 OnMessage(const FrameMsgHeader*, void*, void*) override { return 0; }
  void ListMessages(TArray<u32>*) override {}

 private:
  u32 m_skill, m_kind;
  std::u16string m_text;
};

IUiTipSource* MakeStatTip(const UiTipSourceParams* params) {
  const u32 datum = u32(params->datum);
  return new CStatTip(datum >> 8, datum & 0xFF);
}

// ---- card ----

struct Card {
  u32 frameId = 0;
  u32 skill = 0;
  u32 flags = 0;
  u32 agent = 0;
};

u32 Child(const Card* c, u32 id) {
  return FrameGetChild(c->frameId, id);
}

void Refresh(Card* c) {
  const ConstSkillData* data = SkillData(c->skill);
  std::u16string description, name;
  if (!data) {
    description = name = Plain(TEXT_NONE);
  } else {
    description = c->agent ? GmSkGetDescriptionTextFor(
                                 c->skill, GmSkGetAttributeLevel(c->skill, c->agent))
                           : GmSkGetDescriptionText(c->skill);
    name = Plain(data->name);
  }
  if (const u32 view = Child(c, GM_CTL_SK_CARD_CHILD_DESC))
    if (const u32 page = CtlViewGetPage(view))
      CtlTextMlSetCodedText(page, description.c_str());
  if (const u32 text = Child(c, GM_CTL_SK_CARD_CHILD_NAME))
    CtlTextSetCodedText(text, name.c_str());
  const u32 tag = (c->flags & 2) ? TEXT_TAG_A : (c->flags & 4) ? TEXT_TAG_B : 0;
  if (const u32 text = Child(c, GM_CTL_SK_CARD_CHILD_TAG)) {
    if (tag)
      CtlTextSetCodedText(text, Plain(tag).c_str());
    FrameShow(text, tag != 0);
  }
  FrameSetForm(c->frameId, tag ? FORM_TAG : FORM_NO_TAG);
}

void MakeStat(Card* c, u32 child, u32 kind, const char16_t* name) {
  if (kind >= GM_CTL_SK_STATS)
    return;
  GmCtlSkStatCreate create = {c->skill, kind};
  FrameCreate(c->frameId, 0, child, &GmCtlSkStatProc, &create, name);
}

void SetSkill(Card* c, u32 skill) {
  if (skill >= SKILL_COUNT) {
    LogPrintfAnsi(2, "SkillCard: skill %u is past the skill table; the card shows none", skill);
    skill = 0;
  }
  c->skill = skill;
  if (const u32 icon = Child(c, GM_CTL_SK_CARD_CHILD_ICON)) {
    FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, FrameMsgValue(skill), nullptr);
    FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_UNAVAILABLE,
                     FrameMsgValue(skill && !GmSkIsSkillAvailable(skill)), nullptr);
  }
  for (u32 child = GM_CTL_SK_CARD_CHILD_STAT1; child >= GM_CTL_SK_CARD_CHILD_STAT2; --child)
    if (const u32 stat = Child(c, child))
      FrameDestroy(stat);
  if (skill) {
    u32 kinds[4];
    GmCtlSkCardStatKinds(skill, kinds);
    MakeStat(c, GM_CTL_SK_CARD_CHILD_STAT2, kinds[0], u"SkillStat2");
    MakeStat(c, GM_CTL_SK_CARD_CHILD_STAT3, kinds[1], u"SkillStat3");
    MakeStat(c, GM_CTL_SK_CARD_CHILD_STAT4, kinds[2], u"SkillStat4");
    MakeStat(c, GM_CTL_SK_CARD_CHILD_STAT1, kinds[3], u"SkillStat1");
  }
  Refresh(c);
  if (const u32 view = Child(c, GM_CTL_SK_CARD_CHILD_DESC))
    CtlViewSetScrollPosV(view, 0);
}

void CreateCard(Card* c) {
  const u32 f = c->frameId;
  const u32 icon = FrameCreate(f, 0, GM_CTL_SK_CARD_CHILD_ICON, &GmCtlSkImageProc, nullptr,
                               u"ImgIcon");
  if (icon)
    FrameSetMouseFlags(icon, 0, u32(-1));
  CtlViewChild page = {0, &CtlTextMlProc, nullptr};
  FrameCreate(f, 0x20000, GM_CTL_SK_CARD_CHILD_DESC, &UiCtlViewProc, &page, u"TxtDesc");
  if (const u32 name =
          FrameCreate(f, 0x80000, GM_CTL_SK_CARD_CHILD_NAME, &CtlTextProc, nullptr, u"TxtName"))
    FrameSetTextStyle(name, 8);
  if (const u32 tag =
          FrameCreate(f, 0x88000, GM_CTL_SK_CARD_CHILD_TAG, &CtlTextProc, nullptr, u"TxtTag")) {
    FrameSetTextStyle(tag, 2);
    FrameShow(tag, false);
  }
  for (u32 id : {UI_MSG_ATTRIB_CHANGED, UI_MSG_TITLE_CHANGED, UI_MSG_PREF_FLAG_CHANGED})
    FrameRegisterMessage(f, id);
  Refresh(c);
}

void BeginDrag(Card* c, u32 button) {
  if (button != 0 || !c->skill)
    return;
  const u32 frame = c->frameId;
  u32 allowed = 0;
  FrameNotify(frame, GM_CTL_SK_CARD_NOTIFY_DRAG_ALLOWED, 0, reinterpret_cast<unsigned_ptr>(&allowed));
  if (!allowed || !FrameIsValid(frame))
    return;
  float size[2] = {56, 56};
  FrameNotify(frame, GM_CTL_SK_CARD_NOTIFY_DRAG_SIZE, 0, reinterpret_cast<unsigned_ptr>(size));
  const float hotspot[2] = {size[0] / 2, size[1] / 2};
  const u32 drag = FrameCreateDragFrame(0, &GmCtlSkImageProc, nullptr, size, hotspot);
  if (drag)
    FrameSendMessage(drag, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, FrameMsgValue(c->skill), nullptr);
  const GmCtlSkDragData data = {c->skill, c->agent, GM_CTL_SK_DRAG_KIND};
  FrameDragBegin(frame, 0, 0, GM_CTL_SK_DRAG_KIND, &data, sizeof data);
}

}  // namespace gmctlskcard_impl

std::u16string GmCtlSkStatValueText(u32 skill, u32 kind) {
  using namespace gmctlskcard_impl;
  const ConstSkillData* d = SkillData(skill);
  if (!d)
    return Plain(3);
  switch (kind) {
    case 1:
      return Number(4, (u32(d->adrenaline) + 24) / 25);
    case 2:
      return Wrapped(5);
    case 3:
      return Number(4, EnergyCost(skill, d));
    case 4:
      return Wrapped(d->healthSacrifice);
    case 5:
      return GmSkFormatFraction(d->activation);
    case 6:
      return Number(4, d->recharge);
    case 7:
      return Number(5, 1);
    case 9:
      return Number(4, d->exhaustion);
  }
  return Plain(3);
}

u32 GmCtlSkStatIconCell(u32 kind) {
  return gmctlskcard_impl::ICON_CELLS[std::min<u32>(kind, GM_CTL_SK_STATS - 1)];
}

std::u16string GmCtlSkStatTipText(u32 skill, u32 kind) {
  using namespace gmctlskcard_impl;
  const std::u16string value = GmCtlSkStatValueText(skill, kind);
  const char16_t* coded =
      TextEncodeParams(TIP_TEXTS[std::min<u32>(kind, GM_CTL_SK_STATS - 1)], 10, value.c_str());
  return coded ? std::u16string(coded) : std::u16string();
}

void GmCtlSkCardStatKinds(u32 skill, u32 kinds[4]) {
  using namespace gmctlskcard_impl;
  std::fill(kinds, kinds + 4, GM_CTL_SK_STATS);
  const ConstSkillData* d = SkillData(skill);
  if (!d)
    return;
  // The skill table is data: a row with both costs, or with an energy
  // upkeep and a health sacrifice, shows the first figure of each pair and
  // is logged.
  const u32 energyCost = EnergyCost(skill, d);
  if (energyCost && d->adrenaline)
    LogPrintfAnsi(2, "SkillCard: skill %u has both an energy cost and adrenaline; energy shown",
                  skill);
  if (energyCost)
    kinds[0] = 3;
  else if (d->adrenaline)
    kinds[0] = 1;
  if (d->activation != 0)
    kinds[1] = 5;
  if (d->recharge && d->recharge != RECHARGE_NEVER)
    kinds[2] = 6;
  const bool hasEnergyUpkeep = d->upkeep == ENERGY_UPKEEP;
  if (hasEnergyUpkeep) {
    if (d->healthSacrifice)
      LogPrintfAnsi(2,
                    "SkillCard: skill %u has an energy upkeep and a health sacrifice; upkeep shown",
                    skill);
    kinds[3] = 7;
  } else if (d->healthSacrifice) {
    kinds[3] = 4;
  } else if (d->exhaustion && (d->flags & 1)) {
    kinds[3] = 9;
  }
}

u32 GmCtlSelectionProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlskcard_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      ASSERTMSG(hdr->param && !*hdr->param, "!obj");
      if (hdr->param && !*hdr->param) {
        auto* s = new Selection();
        s->frameId = hdr->frameId;
        *hdr->param = reinterpret_cast<unsigned_ptr>(s);
        FrameSetMouseFlags(hdr->frameId, 0, u32(-1));
      }
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      delete ObjectOf<Selection>(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  Selection* s = ObjectOf<Selection>(hdr);
  if (!s)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && (done->invalidLayers & 1) && s->state)
        UiArtAddHighlight(s->frameId, done->clientRect, 0, (s->state & 2) != 0,
                          (s->state & 1) != 0, nullptr);
      break;
    }
    case GM_CTL_SELECTION_MSG_HOVER:
    case GM_CTL_SELECTION_MSG_SELECTED: {
      const u32 bit = hdr->msgId == GM_CTL_SELECTION_MSG_HOVER ? 1 : 2;
      const u32 state = FrameMsgValueOf(msg) ? (s->state | bit) : (s->state & ~bit);
      if (state != s->state) {
        s->state = state;
        FrameClearContent(s->frameId);
      }
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmCtlSkStatProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlskcard_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
      ASSERTMSG(!s_iconImageList, "!s_iconImageList");
      char16_t art[3];
      FileIdToName(GM_CTL_SK_STAT_ART, art);
      s_iconImageList = FrameImageListCreate(GR_FORMAT_ARGB_8888, 7, 410, Coord2u{16, 16},
                                             Coord2u{128, 32}, art, 11);
      return 0;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(s_iconImageList);
      s_iconImageList = nullptr;
      return 0;
    case FRAME_MSG_CREATE: {
      const auto* create =
          msg ? static_cast<const GmCtlSkStatCreate*>(*static_cast<void* const*>(msg)) : nullptr;
      ASSERTMSG(hdr->param && !*hdr->param, "!obj");
      ASSERTMSG(create, "msg.createParam");
      ASSERTMSG(s_iconImageList, "s_iconImageList");
      if (!create || !hdr->param || *hdr->param)
        return FrameCallBaseProc(hdr, msg, param);
      auto* s = new Stat{hdr->frameId, create->skill, std::min<u32>(create->kind, GM_CTL_SK_STATS - 1)};
      *hdr->param = reinterpret_cast<unsigned_ptr>(s);
      CtlImageListCell cell = {s_iconImageList, GmCtlSkStatIconCell(s->kind)};
      FrameCreate(s->frameId, 0x300, STAT_CHILD_ICON, &CtlImageListProc, &cell, nullptr);
      if (const u32 text = FrameCreate(s->frameId, 0x88300, STAT_CHILD_TEXT, &CtlTextProc,
                                       nullptr, nullptr)) {
        FrameSetTextStyle(text, 1);
        CtlTextSetCodedText(text, GmCtlSkStatValueText(s->skill, s->kind).c_str());
      }
      UiTipSourceParams tip = {&MakeStatTip, unsigned_ptr(s->skill << 8 | s->kind)};
      FrameSetTooltip(s->frameId, 0, &UiTipSourceProc, &tip, sizeof tip);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      delete ObjectOf<Stat>(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_LAYOUT: {
      const auto* m = static_cast<const FrameLayoutMsg*>(msg);
      if (!m)
        break;
      // The icon, then the text 4 units to its right, both centred upright.
      float x = 0;
      for (u32 id : {STAT_CHILD_ICON, STAT_CHILD_TEXT}) {
        const u32 child = FrameGetChild(hdr->frameId, id);
        if (!child)
          continue;
        const float avail[2] = {std::max(0.0f, m->width - x), m->height};
        float size[2] = {0, 0};
        if (id == STAT_CHILD_ICON)
          size[0] = size[1] = 16;
        else
          FrameMeasure(size, child, avail);
        const float pos[2] = {x, (m->height - size[1]) / 2};
        FrameSetRect(child, pos, size);
        x += size[0] + 4;
      }
      return 0;
    }
    case FRAME_MSG_MEASURE: {
      const auto* m = static_cast<const FrameMeasureMsg*>(msg);
      if (!m || !m->outDims)
        break;
      float text[2] = {0, 0};
      if (const u32 child = FrameGetChild(hdr->frameId, STAT_CHILD_TEXT)) {
        const float avail[2] = {m->availWidth, m->availHeight};
        FrameMeasure(text, child, avail);
      }
      m->outDims[0] = 16 + 4 + text[0];  // the icon, the gap and the figure
      m->outDims[1] = std::max(16.0f, text[1]);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmCtlSkCardProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlskcard_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      ASSERTMSG(hdr->param && !*hdr->param, "!obj");
      if (hdr->param && !*hdr->param) {
        auto* c = new Card();
        c->frameId = hdr->frameId;
        *hdr->param = reinterpret_cast<unsigned_ptr>(c);
        CreateCard(c);
      }
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      delete ObjectOf<Card>(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  Card* c = ObjectOf<Card>(hdr);
  if (!c)
    return FrameCallBaseProc(hdr, msg, param);
  const u32 value = FrameMsgValueOf(msg);
  switch (hdr->msgId) {
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* mouse = static_cast<const FrameMouseMsg*>(msg);
      if (mouse)
        BeginDrag(c, mouse->button);
      break;
    }
    case FRAME_MSG_DRAG_SOURCE:
      FrameDestroyDragFrame();
      break;
    case GM_CTL_SK_CARD_MSG_SET_AGENT:
      if (value != c->agent) {
        c->agent = value;
        Refresh(c);
      }
      return 0;
    case GM_CTL_SK_CARD_MSG_SET_FLAGS:
      if (value != c->flags) {
        const u32 changed = value ^ c->flags;
        c->flags = value;
        if (changed & 1)
          if (const u32 icon = Child(c, GM_CTL_SK_CARD_CHILD_ICON))
            FrameSendMessage(icon, GM_CTL_SKILL_IMAGE_MSG_SET_DESATURATED, FrameMsgValue(value & 1),
                             nullptr);
        if (changed & 6)
          Refresh(c);
      }
      return 0;
    case GM_CTL_SK_CARD_MSG_SET_SKILL:
      if (value != c->skill)
        SetSkill(c, value);
      return 0;
    case UI_MSG_ATTRIB_CHANGED: {
      const auto* changed = static_cast<const UiMsgAttrib*>(msg);
      const ConstSkillData* d = SkillData(c->skill);
      if (changed && d && c->agent && changed->agent == c->agent && changed->record &&
          changed->record->attribute == d->attribute)
        Refresh(c);
      return 0;
    }
    case UI_MSG_TITLE_CHANGED: {
      const ConstSkillData* d = SkillData(c->skill);
      if (msg && d && *static_cast<const u32*>(msg) == d->title)
        Refresh(c);
      return 0;
    }
    case UI_MSG_PREF_FLAG_CHANGED:
      if (msg && *static_cast<const u32*>(msg) == PREF_FLAG_CONCISE)
        Refresh(c);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmCtlEditFocusProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &UiCtlEditProc;
      return 0;
    case FRAME_MSG_NOTIFY_SELF: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n)
        break;
      const u32 keep = n->notifyId == 9 ? 1u : n->notifyId == 10 ? 2u : n->notifyId == 11 ? 4u : 0u;
      if (keep && !(hdr->flags & keep))
        FrameSetFocus(0);
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
