// The agent doll (gmagentdoll.h).
#include "game/ui/game/gmagentdoll.h"

#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlinstance.h"
#include "engine/frame/framecontent.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/char/charcli.h"
#include "game/composite/composite.h"
#include "game/guild/cli/guildcli.h"
#include "game/item/cli/itemcli.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmdoll.h"
#include "game/ui/game/gmgold.h"
#include "game/ui/game/gmitemhelpers.h"
#include "game/ui/uitip.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmagentdoll_impl {

constexpr u32 UI_MSG_GUILD_SET_ID = 0x100000c9;
constexpr u32 UI_MSG_GUILD_CLEARED_ID = 0x100000ca;
constexpr u32 UI_MSG_GUILD_TABARD_ID = 0x100000de;
constexpr u32 DRAG_GOLD = 4, DRAG_ITEM = 5;
constexpr u32 TABARD_BYTES = DOLL_APPEARANCE_RECORD_BYTES;
constexpr u32 HERO_MODEL_HERO = 16;
constexpr u32 PART_MASK_VIEW = 0xFF70;
constexpr u32 TEX_OP_BLEND = 7;
constexpr u32 HIGHLIGHT_ART_SELECTED = 257163;
constexpr u32 HIGHLIGHT_ART_HOVER = 265544;
constexpr float HIGHLIGHT_GROW = 4;

u32 DollWord(const void* msg, u32 index) {
  u32 w = 0;
  if (msg)
    std::memcpy(&w, static_cast<const u8*>(msg) + 4 * index, sizeof w);
  return w;
}

void ToDoll(u32 doll, u32 msgId, const void* msg) {
  if (doll)
    FrameSendMessage(doll, msgId, const_cast<void*>(msg), nullptr);
}

void SendComposite(u32 doll, u32 msgId, HComposite composite) {
  const GmDollComposite record{composite};
  ToDoll(doll, msgId, &record);
}

void SendSlot(u32 doll, u32 item, u32 slot) {
  const GmDollSlot s{item, slot, 0};
  ToDoll(doll, DOLL_MSG_SLOT, &s);
}

class CAgentDoll : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    const u32 f = m_frameId;
    if (Styled(AGENT_DOLL_STYLE_BORDER))
      if (const u32 border =
              FrameCreate(f, 0x80, AGENT_DOLL_CHILD_BORDER, &UiCtlPanelProc, nullptr, nullptr)) {
        FrameSetClassFlags(border, &UiCtlPanelProc, 1, 0);
        FrameSetLayer(border, 1);
        FrameSetMouseFlags(border, 0, 0xFFFFFFFF);
      }
    const u32 dollStyles = Styled(AGENT_DOLL_STYLE_ENABLE_BACKGROUND) ? 0x5080 : 0x4080;
    if (const u32 doll = FrameCreate(f, dollStyles, AGENT_DOLL_CHILD_DOLL, &GmDollProc, nullptr, nullptr))
      FrameSetLayer(doll, 0);
    FrameSetMouseFlags(f, FRAME_MOUSE_DROP, 0);
    for (u32 id : {UI_MSG_AGENT_CHAR_CREATED, UI_MSG_AGENT_MODEL_CHANGED, UI_MSG_VISIBILITY_CHANGED,
                   UI_MSG_GUILD_SET_ID, UI_MSG_GUILD_CLEARED_ID, UI_MSG_GUILD_TABARD_ID,
                   UI_MSG_ITEM_EQUIPPED, UI_MSG_ITEM_UNEQUIPPED})
      FrameRegisterMessage(f, id);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case AGENT_DOLL_MSG_SET_AGENT:
        SetAgent(FrameMsgValueOf(msg));
        return 0;
      case AGENT_DOLL_MSG_GET_AGENT:
        if (param)
          *static_cast<u32*>(param) = m_agent;
        return 0;
      case AGENT_DOLL_MSG_SET_BACKGROUND: {
        ASSERTMSG(Styled(AGENT_DOLL_STYLE_ENABLE_BACKGROUND),
                  "FrameTestStyles(m_frameId, AGENT_DOLL_STYLE_ENABLE_BACKGROUND)");
        const auto* c = static_cast<const GmAgentDollColour*>(msg);
        if (!c || !Styled(AGENT_DOLL_STYLE_ENABLE_BACKGROUND))
          return 0;
        GmDollRingColour ring{};
        u8 bytes[4];
        std::memcpy(bytes, &c->argb, 4);
        ring = GmDollRingColour{bytes[0], bytes[1], bytes[2], bytes[3], c->immediate};
        ToDoll(Doll(), DOLL_MSG_RING_COLOUR, &ring);
        if (!m_agent) {
          ToDoll(Doll(), DOLL_MSG_APPEARANCE,
                 FrameMsgValue(CharCliAppearancePack(CHAR_LOOK_PROFESSION, 1)));
          ToDoll(Doll(), DOLL_MSG_PART_MASK, FrameMsgValue(u32(-1)));
        }
        return 0;
      }
      case AGENT_DOLL_MSG_HIGHLIGHT_0:
      case AGENT_DOLL_MSG_HIGHLIGHT_1: {
        u32 h = FrameGetChild(m_frameId, AGENT_DOLL_CHILD_HIGHLIGHT);
        if (!h) {
          h = FrameCreate(m_frameId, 0x80, AGENT_DOLL_CHILD_HIGHLIGHT, &GmAgentDollHighlightProc, nullptr,
                          nullptr);
          if (h)
            FrameSetLayer(h, 2);
        }
        if (h)
          FrameSendMessage(h, hdr->msgId == AGENT_DOLL_MSG_HIGHLIGHT_0 ? 70 : 71, msg, nullptr);
        return 0;
      }
      case AGENT_DOLL_MSG_MOUSE:
        ToDoll(Doll(), DOLL_MSG_MOUSE, msg);
        return 0;
      case AGENT_DOLL_MSG_TABARD: {
        const auto* record = static_cast<const u8*>(msg);
        if (record)
          m_tabard.assign(record, record + TABARD_BYTES);
        else
          m_tabard.clear();
        RefreshTabard();
        RefreshVisibility();
        return 0;
      }
      case AGENT_DOLL_MSG_VIEW: {
        const auto* v = static_cast<const GmDollView*>(msg);
        if (!v)
          return 0;
        ToDoll(Doll(), DOLL_MSG_VIEW, v);
        const u32 mask = v->viewMode == 3 && v->immediate ? PART_MASK_VIEW : 0;
        ToDoll(Doll(), DOLL_MSG_PART_MASK, FrameMsgValue(mask));
        return 0;
      }
      case UI_MSG_AGENT_CHAR_CREATED:
        // The agent view names the agent in the message's parameter.
        if (m_agent && u32(reinterpret_cast<unsigned_ptr>(param)) == m_agent)
          RefreshModel();
        return 0;
      case UI_MSG_AGENT_MODEL_CHANGED:
        if (m_agent && DollWord(msg, 1) == m_agent)
          RefreshModel();
        return 0;
      case UI_MSG_VISIBILITY_CHANGED:
        if (m_agent && m_agent == CharCliAgentGetControlled())
          RefreshVisibility();
        return 0;
      case UI_MSG_GUILD_SET_ID:
      case UI_MSG_GUILD_CLEARED_ID:
      case UI_MSG_GUILD_TABARD_ID:
        RefreshTabard();
        return 0;
      case UI_MSG_ITEM_EQUIPPED:
      case UI_MSG_ITEM_UNEQUIPPED:
        if (m_agent && msg && DollWord(msg, 0) == GmItemGetInventoryOfAgent(m_agent)) {
          const u32 slot = DollWord(msg, 2);
          if (slot >= DOLL_SLOTS) {
            LogPrintfAnsi(2, "Agent doll: equip slot %u of agent %u ignored", slot, m_agent);
            return 0;
          }
          const bool on = hdr->msgId == UI_MSG_ITEM_EQUIPPED && DollWord(msg, 3) != 0;
          SendSlot(Doll(), on ? DollWord(msg, 1) : 0, slot);
        }
        return 0;
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
            n && n->childId == AGENT_DOLL_CHILD_DOLL) {
          if (n->notifyId == 6)
            FrameNotify(m_frameId, AGENT_DOLL_NOTIFY_PRESS, n->value, n->param);
          else if (n->notifyId == 7)
            FrameNotify(m_frameId, AGENT_DOLL_NOTIFY_OVER, n->value, n->param);
          return 0;
        }
        break;
      case FRAME_MSG_DRAG_TARGET_OVER:
        if (const auto* d = static_cast<const FrameDragMsg*>(msg); d && d->acceptWord) {
          u32 item = 0;
          if (d->kind == DRAG_ITEM && d->data)
            std::memcpy(&item, d->data, sizeof item);
          *d->acceptWord = GmAgentDollAcceptsDrag(m_agent, d->kind, item);
        }
        return 0;
      case FRAME_MSG_DRAG_TARGET:
        if (const auto* d = static_cast<const FrameDragMsg*>(msg);
            d && d->kind == DRAG_ITEM && d->data && d->accept == AGENT_DOLL_ACCEPT_ITEM) {
          u32 record[2] = {0, m_agent};
          std::memcpy(&record[0], d->data, sizeof record[0]);
          FrameBroadcastMessage(UI_MSG_EQUIP_ITEM_ON_AGENT, record, nullptr);
        }
        return 0;
      case FRAME_MSG_LAYOUT: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        if (const auto* l = static_cast<const FrameLayoutMsg*>(msg)) {
          const float pos[2] = {0, 0}, size[2] = {l->width, l->height};
          for (u32 id : {AGENT_DOLL_CHILD_BORDER, AGENT_DOLL_CHILD_DOLL, AGENT_DOLL_CHILD_HIGHLIGHT})
            if (const u32 c = FrameGetChild(m_frameId, id))
              FrameSetRect(c, pos, size);
        }
        return result;
      }
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  bool Styled(u32 style) const { return FrameTestStyles(m_frameId, style) != 0; }
  u32 Doll() const { return FrameGetChild(m_frameId, AGENT_DOLL_CHILD_DOLL); }

  void SetAgent(u32 agent) {
    if (agent == m_agent)
      return;
    m_agent = agent;
    const u32 doll = Doll();
    if (doll)
      FrameShow(doll, agent != 0);
    if (!agent) {
      if (doll)
        FrameClearTooltip(doll);
      return;
    }
    for (u32 slot = 0; slot < DOLL_SLOTS; ++slot)
      SendSlot(doll, 0, slot);
    RefreshModel();
    RefreshTabard();
    RefreshVisibility();
    const bool hasLook = CharCliAgentGetAppearance(agent) != 0;
    for (u32 slot = 0; slot < (hasLook ? 2u : DOLL_SLOTS); ++slot) {
      u32 visible = 0;
      const u32 item =
          GmItemGetInventoryOfAgent(agent) ? ItemCliGetEquippedItem(agent, slot, &visible) : 0;
      SendSlot(doll, item && visible ? item : 0, slot);
    }
    if (Styled(AGENT_DOLL_STYLE_NAME_TIP) && doll) {
      const char16_t* name = CharCliAgentGetName(agent);
      if (name && *name) {
        const std::u16string copy(name);
        FrameSetTooltip(doll, 0, &UiTipTextProc, const_cast<char16_t*>(copy.c_str()),
                        u32((copy.size() + 1) * sizeof(char16_t)));
        const float offset[2] = {0, 0};
        FrameSetTooltipRect(doll, 4, 2, offset);
      }
    }
  }

  void RefreshModel() {
    if (!m_agent)
      return;
    const u32 doll = Doll();
    if (m_agent == CharCliAgentGetControlled()) {
      SendComposite(doll, DOLL_MSG_COMPOSITE, nullptr);
      ToDoll(doll, DOLL_MSG_APPEARANCE, FrameMsgValue(CharCliAgentGetAppearance(m_agent)));
      return;
    }
    if (const u32 look = CharCliAgentGetAppearance(m_agent)) {
      SendComposite(doll, DOLL_MSG_COMPOSITE, nullptr);
      ToDoll(doll, DOLL_MSG_APPEARANCE, FrameMsgValue(look));
      for (u32 slot = 0; slot < CHAR_EQUIP_SLOTS; ++slot) {
        const u32 w = CharCliAgentGetEquipItem(m_agent, slot);
        if (w & 0xFFFF) {
          const GmDollItem item{w & 0xFFFF, w >> 16, CharCliAgentGetEquipColor(m_agent, slot)};
          ToDoll(doll, DOLL_MSG_ITEM, &item);
        }
      }
      return;
    }
    if (const CharActiveHero* hero = CharCliHeroFindByAgent(m_agent)) {
      const CharHeroData* data = CharCliHeroGetData(hero->hero);
      // The model files come from the server's rows: none, no model.
      if (!data || !data->modelFile)
        return;
      HModel model = nullptr;
      float scale = 1;
      HComposite c = CompositeCreateMonster(data->modelFile, data->skinFile, {0, 0, 0}, &model, &scale);
      SendComposite(doll, hero->hero == HERO_MODEL_HERO ? DOLL_MSG_COMPOSITE_MODEL : DOLL_MSG_COMPOSITE, c);
      HandleCloseSafe(c);
      return;
    }
    CharPetInfo pet;
    if (CharCliPetGetInfo(m_agent, &pet)) {
      if (!pet.modelFile)
        return;
      HModel model = nullptr;
      float scale = 1;
      HComposite c = CompositeCreateMonster(pet.modelFile, pet.skinFile, {0, 0, 0}, &model, &scale);
      SendComposite(doll, DOLL_MSG_COMPOSITE, c);
      HandleCloseSafe(c);
      return;
    }
    HModel first = nullptr;
    HComposite second = nullptr;
    AvCharGetModels(m_agent, &first, &second);
    HandleCloseSafe(first);
    if (!second)
      return;
    SendComposite(doll, DOLL_MSG_COMPOSITE, second);
    HandleCloseSafe(second);
  }

  void RefreshTabard() {
    const void* tabard = nullptr;
    if (!m_tabard.empty())
      tabard = m_tabard.data();
    else if (m_agent && m_agent == CharCliAgentGetControlled())
      tabard = GuildCliGetTabard(GuildCliGetGuildId());
    ToDoll(Doll(), DOLL_MSG_APPEARANCE_RECORD, tabard);
  }

  void RefreshVisibility() {
    u32 bits = 0;
    if (m_agent && m_agent == CharCliAgentGetControlled())
      bits = GmAgentDollVisibilityBits(CharCliGetVisibilityFlags(), MissionCliGetMap(),
                                       MissionCliGetMapFlags(), !m_tabard.empty());
    else if (!m_tabard.empty())
      bits = GmAgentDollVisibilityBits(0, 2, 0, true);
    const u32 flags[2] = {0xFFFFFFFF, bits};
    ToDoll(Doll(), DOLL_MSG_FLAGS, flags);
  }

  u32 m_agent = 0;
  std::vector<u8> m_tabard;
};

// ---- the highlight frame ----

struct Highlight {
  u32 flags = 0;
};

Highlight* HighlightOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Highlight*>(*hdr->param) : nullptr;
}

// A border around the frame grown on every side, in one of the frame's
// content layers (the selection's in 0, the hover's in 5).
void AddBorder(u32 frame, const float client[4], u32 art, u32 contentLayer) {
  char16_t name[3];
  FileIdToName(art, name);
  const float rect[4] = {client[0] - HIGHLIGHT_GROW, client[1] - HIGHLIGHT_GROW,
                         client[2] + HIGHLIGHT_GROW, client[3] + HIGHLIGHT_GROW};
  FrameAddArtBorder(frame, rect, name, Coord2u{32, 32}, TEX_OP_BLEND, 0, contentLayer, nullptr);
}

}  // namespace gmagentdoll_impl

using namespace gmagentdoll_impl;

u32 GmAgentDollProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CAgentDoll>(hdr, msg, param);
}

u32 GmAgentDollHighlightProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      if (hdr->param && !*hdr->param)
        *hdr->param = reinterpret_cast<unsigned_ptr>(new Highlight());
      FrameSetMouseFlags(hdr->frameId, 0, 0xFFFFFFFF);
      return 0;
    case FRAME_MSG_DESTROY:
      delete HighlightOf(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return 0;
    case 70:
    case 71:
      if (Highlight* h = HighlightOf(hdr)) {
        const u32 bit = hdr->msgId == 70 ? 1u : 2u;
        const u32 next = FrameMsgValueOf(msg) ? h->flags | bit : h->flags & ~bit;
        if (next != h->flags) {
          h->flags = next;
          FrameClearContent(hdr->frameId);
        }
      }
      return 0;
    case 72:  // the flags (param: u32*), for tests
      if (Highlight* h = HighlightOf(hdr); h && param)
        *static_cast<u32*>(param) = h->flags;
      return 0;
    case FRAME_MSG_PAINT_DONE:
      if (const auto* done = static_cast<const FramePaintDoneMsg*>(msg))
        if (Highlight* h = HighlightOf(hdr)) {
          if (h->flags & 2)
            AddBorder(hdr->frameId, done->clientRect, HIGHLIGHT_ART_SELECTED, 0);
          if (h->flags & 1)
            AddBorder(hdr->frameId, done->clientRect, HIGHLIGHT_ART_HOVER, 5);
        }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmAgentDollVisibilityBits(u32 v, u32 mapKind, u32 mapFlags, bool tabard) {
  u32 b = 0;
  if (mapKind == 0) {
    b |= (v & 0x02) ? 0 : 1;
    b |= (v & 0x08) ? 0 : 2;
    b |= (v & 0x20) ? 0 : 4;
    b |= (v & 0x80) ? 0 : 8;
  } else if (mapKind == 1) {
    b |= (v & 0x01) ? 0 : 1;
    b |= (v & 0x04) ? 0 : 2;
    b |= (v & 0x10) ? 0 : 4;
    b |= (v & 0x40) ? 0 : 8;
    if ((mapFlags & 0x40000) && !(mapFlags & 0x40000000))
      b |= 4 | 8;
  }
  if (tabard) {
    b &= ~1u;
    b |= 4 | 8;
  }
  return b;
}

s32 GmAgentDollAcceptsDrag(u32 agent, u32 kind, u32 item) {
  if (!agent)
    return 0;
  if (kind == DRAG_GOLD)
    return agent == CharCliAgentGetControlled() && GmGoldGetDepositMax() > 0 ? AGENT_DOLL_ACCEPT_GOLD : 0;
  if (kind != DRAG_ITEM || !item || !GmItemGetInventoryOfAgent(agent) || !ItemCliValidate(item) ||
      !ItemCliCanEquip(item))
    return 0;
  const bool body = GmItemEquipMaskHasBodySlot(ItemCliGetEquipSlotMask(item));
  if (body && CharCliHeroFindByAgent(agent))
    return 0;
  return AGENT_DOLL_ACCEPT_ITEM;
}
