// The weapon bar (gmweaponbar.h).
#include "game/ui/game/gmweaponbar.h"

#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framestate.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "game/char/charcli.h"
#include "game/item/cli/itemcli.h"
#include "game/pref/pref.h"
#include "game/ui/game/controls/gmtipitem.h"
#include "game/ui/game/gmchat.h"
#include "game/ui/uiicon.h"
#include "game/uimsg/uimsg.h"

namespace gmweaponbar_impl {

constexpr u32 UI_MSG_EQUIP_ITEM_ON_AGENT = 0x1000019d;  // {item, agent}
constexpr u32 DRAG_KIND_ITEM = 5;
constexpr s32 ACCEPT_EQUIP = 6;
constexpr u32 EQUIP_MASK_HANDS = 3;
constexpr u32 TEX_OP_BLEND = 7;
constexpr float HIGHLIGHT_RATE = 2.0f;  // per second
constexpr float GLYPH_SIZE = 24;
// Content layers, drawn in this order: within one layer quads of the same
// depth may come in any order, so each picture over another has a layer of
// its own (7 is the caret's).
constexpr u32 LAYER_SLOT = 4;
constexpr u32 LAYER_OFF_HAND = 5;
constexpr u32 LAYER_WEAPON = 6;
constexpr u32 LAYER_RIM = 8;

struct Bar {
  u32 frameId = 0;
  u32 current = 0;
  s32 pending = WEAPON_SET_NONE;
};

struct Slot {
  u32 frameId = 0;
  u32 set = 0;
  float scale = 1;
  float k = WEAPON_SLOT_INACTIVE;
  bool active = false;
  bool ticking = false;
  u32 items[2] = {0, 0};  // weapon, off-hand
  u32 tipItems[2] = {0, 0};  // the items of the tooltip set last
  bool tipShown = false;
  u32 key = WEAPON_KEY_NONE;
  bool keyLooked = false;
};

// The player's active set; 0 before the inventory arrives.
u32 OwnWeaponSet() {
  return ItemCliHasInventory() ? ItemCliGetWeaponSet() : 0;
}

bool SetEnabled(u32 set) {
  return set < WEAPON_BAR_SETS && PrefGetFlag(WEAPON_BAR_PREF_FIRST + set) != 0;
}

u32 EnabledMask() {
  u32 mask = 0;
  for (u32 s = 0; s < WEAPON_BAR_SETS; ++s)
    if (SetEnabled(s))
      mask |= 1u << s;
  return mask;
}

u32 SlotFrame(u32 bar, u32 set) {
  return FrameGetChild(bar, WEAPON_SLOT_CHILD_FIRST + set);
}

void CreateSlot(u32 bar, u32 set) {
  if (SlotFrame(bar, set))
    return;
  char16_t name[8] = u"Slot0";
  name[4] = char16_t(u'1' + set);
  unsigned_ptr param = set;
  FrameCreate(bar, 0, WEAPON_SLOT_CHILD_FIRST + set, &GmWeaponSlotProc, &param, name);
}

void NotifySlots(u32 bar, u32 set) {
  u32 payload[2] = {0, set};
  for (u32 s = 0; s < WEAPON_BAR_SETS; ++s)
    if (const u32 slot = SlotFrame(bar, s))
      FrameSendMessage(slot, UI_MSG_ITEM_WEAPON_SET_SELECTED, payload, nullptr);
}

void Select(Bar* bar, u32 set) {
  if (bar->pending != WEAPON_SET_NONE || !SetEnabled(set))
    return;
  const u32 own = CharCliAgentGetControlled();
  if (set != bar->current) {
    NotifySlots(bar->frameId, set);
    bar->pending = s32(set);
    CharCliSelectWeaponSet(set);
  } else if (own && CharCliAgentGetBundleItem(own) != 0) {
    CharCliDropBundle();
  }
  if (GmChatIsInputActive() && own) {
    u32 items[2] = {0, 0};
    if (ItemCliHasInventory())
      ItemCliGetWeaponSetItems(set, items);
    if (items[0] || items[1])
      CharCliSwapWeaponSet(own, items[0], items[1]);
  }
}

void LayoutBar(u32 frame, const FrameLayoutMsg* l) {
  const GmWeaponGrid grid = GmWeaponBarComputeGrid(l->width, l->height);
  for (u32 s = 0; s < WEAPON_BAR_SETS; ++s)
    if (const u32 slot = SlotFrame(frame, s)) {
      float pos[2];
      GmWeaponBarSlotPos(grid, s, l->height, pos);
      const float size[2] = {grid.size, grid.size};
      FrameSetRect(slot, pos, size);
    }
}

// ---- slots ----

void ReadItems(Slot* s) {
  s->items[0] = s->items[1] = 0;
  if (ItemCliHasInventory())
    ItemCliGetWeaponSetItems(s->set, s->items);
}

void UpdateKeyGlyph(Slot* s) {
  u32 index = 0, osKey = 0, lowest = WEAPON_KEY_NONE;
  while (FrameFindKeyRemap(WEAPON_BAR_KEY_FIRST + s->set, &index, &osKey))
    lowest = std::min(lowest, osKey);
  s->keyLooked = true;
  if (lowest != s->key) {
    s->key = lowest;
    FrameClearContent(s->frameId);
  }
}

// Both items side by side, the one there is, or none.
void UpdateTooltip(Slot* s) {
  const u32 weapon = s->items[0], offHand = s->items[1];
  if (s->tipShown && s->tipItems[0] == weapon && s->tipItems[1] == offHand)
    return;
  s->tipShown = true;
  s->tipItems[0] = weapon;
  s->tipItems[1] = offHand;
  if (weapon && offHand) {
    const GmTipItemCompareCreate pair = {weapon, offHand, GM_TIP_ITEM_FLAGS_ALL};
    FrameSetTooltip(s->frameId, 0, &GmTipItemCompareProc, const_cast<GmTipItemCompareCreate*>(&pair),
                    sizeof pair);
  } else if (weapon || offHand) {
    const GmTipItemCreate one = {weapon ? weapon : offHand, GM_TIP_ITEM_FLAGS_ALL};
    FrameSetTooltip(s->frameId, 0, &GmTipItemProc, const_cast<GmTipItemCreate*>(&one), sizeof one);
  } else {
    FrameClearTooltip(s->frameId);
  }
}

void SetActive(Slot* s, bool active) {
  s->active = active;
  FrameSetLayer(s->frameId, active ? 1 : 0);
  if (!s->ticking) {
    s->ticking = true;
    FrameRegisterMessage(s->frameId, FRAME_MSG_TICK);
  }
}

void AddIcon(u32 frame, const float rect[4], u32 item, u32 layer) {
  HGrTexture texture = UiIconGetItemImage(item);
  if (!texture)
    return;
  const u32 texOp = TEX_OP_BLEND;
  HGrMaterial material =
      GrMaterialCreate(1, &texture, &texOp, nullptr, nullptr, nullptr, 0x3E0, 11);
  HandleClose(texture);
  if (!material)
    return;
  const float uv[2] = {0, 0}, uvDims[2] = {0.8125f, 1};
  FrameAddModelContent(frame, rect, material, uv, uvDims, layer, nullptr);
  HandleClose(material);
}

void Draw(Slot* s, float w, float h) {
  const u32 f = s->frameId;
  ReadItems(s);
  UpdateTooltip(s);
  const float side = std::min(w, h);
  const float full = side * s->k;
  const float m = side * (1 - s->k) / 2;
  const float rect[4] = {m, m, m + full, m + full};
  char16_t art[3];
  FileIdToName(WEAPON_SLOT_ART, art);
  // The slot, then the off-hand and the weapon, then the rim by the highlight.
  const float slotPos[2] = {0, 0}, half[2] = {64, 64}, rimPos[2] = {64, 0};
  FrameAddArtContent(f, rect, art, Coord2u{128, 64}, slotPos, half, TEX_OP_BLEND, 0, LAYER_SLOT,
                     nullptr);
  const float inset = full * 0.125f;
  const float icon[4] = {rect[0] + inset, rect[1] + inset, rect[2] - inset, rect[3] - inset};
  if (s->items[1])
    AddIcon(f, icon, s->items[1], LAYER_OFF_HAND);
  if (s->items[0])
    AddIcon(f, icon, s->items[0], LAYER_WEAPON);
  HGrModel rim = nullptr;
  FrameAddArtContent(f, rect, art, Coord2u{128, 64}, rimPos, half, TEX_OP_BLEND, 0, LAYER_RIM,
                     &rim);
  if (rim) {
    GrModelSetAlpha(rim, u8(std::clamp((s->k - WEAPON_SLOT_INACTIVE) * 4 * 255, 0.0f, 255.0f)));
    HandleClose(rim);
  }
  // The key glyph in the upper left corner.
  char16_t keyArt[3];
  FileIdToName(WEAPON_KEY_ART, keyArt);
  const u32 cell = GmWeaponKeyGlyphCell(s->key);
  const float g = GLYPH_SIZE * full / WEAPON_SLOT_SIZE;
  const float glyph[4] = {rect[0], rect[3] - g, rect[0] + g, rect[3]};
  const float cellSide = 128.0f / 5;
  const float pos[2] = {(float(cell % 5) + 0.0390625f) * cellSide,
                        (float(cell / 5) + 0.0390625f) * cellSide};
  const float size[2] = {0.1875f * 128, 0.1875f * 128};
  FrameAddArtContent(f, glyph, keyArt, Coord2u{128, 128}, pos, size, TEX_OP_BLEND, 0,
                     LAYER_RIM, nullptr);
}

}  // namespace gmweaponbar_impl

GmWeaponGrid GmWeaponBarComputeGrid(float width, float height) {
  if (height <= 0)
    return {4, 1, 0};
  u32 best = 1;
  float bestCost = INFINITY;
  for (u32 c : {1u, 2u, 4u}) {
    const float cost = std::fabs(width / height - float(c * c) / 4);
    if (cost < bestCost) {
      bestCost = cost;
      best = c;
    }
  }
  const u32 rows = 4 / best;
  const float size = std::min(height / (float(rows) - 0.25f * float(rows - 1)),
                              width / (float(best) - 0.25f * float(best - 1)));
  return {best, rows, size};
}

void GmWeaponBarMeasureGrid(const GmWeaponGrid& grid, float out[2]) {
  out[0] = grid.size * float(grid.columns) - 0.25f * grid.size * float(grid.columns - 1);
  out[1] = grid.size * float(grid.rows) - 0.25f * grid.size * float(grid.rows - 1);
}

void GmWeaponBarSlotPos(const GmWeaponGrid& grid, u32 slot, float height, float out[2]) {
  const float step = 0.75f * grid.size;
  const u32 c = std::max(1u, grid.columns);
  out[0] = step * float(slot % c);
  out[1] = height - step * float(slot / c) - grid.size;
}

u32 GmWeaponKeyGlyphCell(u32 key) {
  if (key >= 32 && key <= 43)
    return key - 32 + 10;
  if (key == 48 || key == 95)
    return 9;
  if (key >= 49 && key <= 57)
    return key - 49;
  if (key >= 96 && key <= 104)
    return key - 96;
  return 24;
}

u32 GmWeaponBarNextSet(u32 from, bool forward, u32 enabled) {
  u32 set = from % WEAPON_BAR_SETS;
  for (u32 i = 0; i < WEAPON_BAR_SETS; ++i) {
    set = forward ? (set + 1) % WEAPON_BAR_SETS : (set + WEAPON_BAR_SETS - 1) % WEAPON_BAR_SETS;
    if (set == from % WEAPON_BAR_SETS || (enabled & (1u << set)))
      return set;
  }
  return from;
}

float GmWeaponSlotStepHighlight(float k, bool active, float elapsed) {
  return active ? std::min(1.0f, k + gmweaponbar_impl::HIGHLIGHT_RATE * elapsed)
                : std::max(WEAPON_SLOT_INACTIVE, k - gmweaponbar_impl::HIGHLIGHT_RATE * elapsed);
}

bool GmWeaponSlotHits(float scale, float k, float x, float y) {
  const float full = WEAPON_SLOT_SIZE * scale;
  const float m = full * (1 - k) / 2;
  const float inner = full * k;
  return 0 < x - m && x - m < inner && 0 < y - m && y - m < inner;
}

// Private queries of the bar and its slots (tests and the road).
namespace gmweaponbar_impl {
constexpr u32 BAR_MSG_GET_CURRENT = 72;  // param: u32*
constexpr u32 BAR_MSG_GET_PENDING = 73;  // param: s32*
constexpr u32 SLOT_MSG_GET_STATE = 72;   // param: Slot* copy
}  // namespace gmweaponbar_impl

void GmWeaponBarSelectSet(u32 bar, u32 set) {
  FrameSendMessage(bar, WEAPON_BAR_MSG_SELECT, FrameMsgValue(set), nullptr);
}

void GmWeaponBarCycleSet(u32 bar, bool forward) {
  FrameSendMessage(bar, WEAPON_BAR_MSG_CYCLE, FrameMsgValue(forward ? 1 : 0), nullptr);
}

u32 GmWeaponBarCurrentSet(u32 bar) {
  u32 set = 0;
  FrameSendMessage(bar, gmweaponbar_impl::BAR_MSG_GET_CURRENT, nullptr, &set);
  return set;
}

s32 GmWeaponBarPendingSet(u32 bar) {
  s32 set = WEAPON_SET_NONE;
  FrameSendMessage(bar, gmweaponbar_impl::BAR_MSG_GET_PENDING, nullptr, &set);
  return set;
}

bool GmWeaponSlotIsActive(u32 slot) {
  gmweaponbar_impl::Slot state;
  FrameSendMessage(slot, gmweaponbar_impl::SLOT_MSG_GET_STATE, nullptr, &state);
  return state.active;
}

float GmWeaponSlotHighlight(u32 slot) {
  gmweaponbar_impl::Slot state;
  FrameSendMessage(slot, gmweaponbar_impl::SLOT_MSG_GET_STATE, nullptr, &state);
  return state.k;
}

u32 GmWeaponBarProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmweaponbar_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      ASSERTMSG(!*hdr->param, "!*hdr.param");
      Bar* bar = FrameProcStateCreate<Bar>(hdr);
      if (!bar)
        return 0;
      bar->current = std::min(OwnWeaponSet(), WEAPON_BAR_SETS - 1);
      FrameRegisterMessage(frame, UI_MSG_PREF_FLAG_CHANGED);
      FrameRegisterMessage(frame, UI_MSG_ITEM_WEAPON_SET_SELECTED);
      FrameRegisterMessage(frame, UI_MSG_ITEM_VALUE_NOTICE);
      FrameSetMouseFlags(frame, 0, 0xFFFFFFFF);
      for (u32 s = 0; s < WEAPON_BAR_SETS; ++s)
        if (SetEnabled(s))
          CreateSlot(frame, s);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      FrameProcStateDestroy<Bar>(hdr);
      return 0;
    case WEAPON_BAR_MSG_SELECT:
      if (Bar* bar = FrameProcState<Bar>(hdr)) {
        const u32 set = FrameMsgValueOf(msg);
        if (set < WEAPON_BAR_SETS)
          Select(bar, set);
      }
      return 0;
    case WEAPON_BAR_MSG_CYCLE:
      if (Bar* bar = FrameProcState<Bar>(hdr)) {
        if (bar->pending != WEAPON_SET_NONE)
          return 0;
        const u32 next = GmWeaponBarNextSet(bar->current, FrameMsgValueOf(msg) != 0, EnabledMask());
        Select(bar, next);
      }
      return 0;
    case BAR_MSG_GET_CURRENT:
      if (Bar* bar = FrameProcState<Bar>(hdr); bar && param)
        *static_cast<u32*>(param) = bar->current;
      return 0;
    case BAR_MSG_GET_PENDING:
      if (Bar* bar = FrameProcState<Bar>(hdr); bar && param)
        *static_cast<s32*>(param) = bar->pending;
      return 0;
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg); n && n->notifyId == 6 &&
          n->childId >= WEAPON_SLOT_CHILD_FIRST &&
          n->childId < WEAPON_SLOT_CHILD_FIRST + WEAPON_BAR_SETS)
        if (Bar* bar = FrameProcState<Bar>(hdr))
          Select(bar, n->childId - WEAPON_SLOT_CHILD_FIRST);
      return 0;
    case UI_MSG_ITEM_WEAPON_SET_SELECTED:
      if (Bar* bar = FrameProcState<Bar>(hdr); bar && msg) {
        const u32 set = static_cast<const u32*>(msg)[1];
        if (bar->pending != WEAPON_SET_NONE && set == u32(bar->pending)) {
          bar->current = set;
          NotifySlots(frame, set);
        } else if (set < WEAPON_BAR_SETS && set != bar->current) {
          // The server changed the set by itself (a swap, a new map).
          bar->current = set;
          NotifySlots(frame, set);
        }
        bar->pending = WEAPON_SET_NONE;
      }
      return 0;
    case UI_MSG_ITEM_VALUE_NOTICE:
      if (Bar* bar = FrameProcState<Bar>(hdr); bar && bar->pending != WEAPON_SET_NONE) {
        bar->pending = WEAPON_SET_NONE;
        NotifySlots(frame, bar->current);
      }
      return 0;
    case UI_MSG_PREF_FLAG_CHANGED:
      if (const auto* p = static_cast<const UiMsgPref*>(msg);
          p && p->pref >= WEAPON_BAR_PREF_FIRST && p->pref < WEAPON_BAR_PREF_FIRST + WEAPON_BAR_SETS) {
        const u32 set = p->pref - WEAPON_BAR_PREF_FIRST;
        if (p->value)
          CreateSlot(frame, set);
        else if (const u32 slot = SlotFrame(frame, set))
          FrameDestroy(slot);
        FrameInvalidateLayout(frame);
      }
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
        LayoutBar(frame, l);
      return 0;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims)
        GmWeaponBarMeasureGrid(GmWeaponBarComputeGrid(m->availWidth, m->availHeight), m->outDims);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmWeaponSlotProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmweaponbar_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      ASSERTMSG(!*hdr->param, "!*hdr.param");
      Slot* s = FrameProcStateCreate<Slot>(hdr);
      if (!s)
        return 0;
      const auto* created = FrameCreateParamAs<unsigned_ptr>(msg);
      s->set = created ? u32(*created) % WEAPON_BAR_SETS : 0;
      FrameSetMouseFlags(frame, FRAME_MOUSE_DROP, 0);
      const float none[2] = {0, 0};
      FrameSetTooltipRect(frame, 10, 3, none);
      FrameRegisterMessage(frame, UI_MSG_ICON_CHANGED);
      FrameRegisterMessage(frame, UI_MSG_ITEM_WEAPON_SET_CHANGED);
      FrameRegisterMessage(frame, FRAME_MSG_KEY_REMAP);
      s->active = OwnWeaponSet() == s->set;
      s->k = s->active ? 1.0f : WEAPON_SLOT_INACTIVE;
      FrameSetLayer(frame, s->active ? 1 : 0);
      UpdateKeyGlyph(s);
      ReadItems(s);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      FrameProcStateDestroy<Slot>(hdr);
      return 0;
    case FRAME_MSG_PAINT_DONE:
      if (const auto* done = static_cast<const FramePaintDoneMsg*>(msg))
        if (Slot* s = FrameProcState<Slot>(hdr))
          Draw(s, done->width, done->height);
      return 0;
    case FRAME_MSG_HIT_TEST_CLIENT:
      if (const auto* hit = static_cast<const FrameHitTestMsg*>(msg); hit && hit->element)
        if (Slot* s = FrameProcState<Slot>(hdr))
          *hit->element = GmWeaponSlotHits(s->scale, s->k, hit->point[0], hit->point[1]) ? 1 : 0;
      return 0;
    case FRAME_MSG_MOUSE_DOWN:
      if (const auto* m = static_cast<const FrameMouseMsg*>(msg); m && m->button == 0)
        if (Slot* s = FrameProcState<Slot>(hdr))
          FrameNotify(frame, 6, s->set, 0);
      return 0;
    case FRAME_MSG_DRAG_TARGET_OVER:
      if (const auto* d = static_cast<const FrameDragMsg*>(msg);
          d && d->kind == DRAG_KIND_ITEM && d->data && d->acceptWord) {
        const u32 item = *static_cast<const u32*>(d->data);
        if (ItemCliValidate(item) && ItemCliCanEquip(item) &&
            (ItemCliGetEquipSlotMask(item) & EQUIP_MASK_HANDS))
          *d->acceptWord = ACCEPT_EQUIP;
      }
      return 0;
    case FRAME_MSG_DRAG_TARGET:
      if (const auto* d = static_cast<const FrameDragMsg*>(msg);
          d && d->kind == DRAG_KIND_ITEM && d->data)
        if (Slot* s = FrameProcState<Slot>(hdr)) {
          const u32 item = *static_cast<const u32*>(d->data);
          if (!ItemCliValidate(item) || !ItemCliCanEquip(item) ||
              !(ItemCliGetEquipSlotMask(item) & EQUIP_MASK_HANDS))
            return 0;
          if (!s->active)
            FrameNotify(frame, 6, s->set, 0);
          if (s->active) {
            u32 payload[2] = {item, CharCliAgentGetControlled()};
            FrameBroadcastMessage(UI_MSG_EQUIP_ITEM_ON_AGENT, payload, nullptr);
          }
        }
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
        if (Slot* s = FrameProcState<Slot>(hdr))
          s->scale = std::min(l->width, l->height) / WEAPON_SLOT_SIZE;
      return 0;
    case FRAME_MSG_TICK:
      if (const auto* t = static_cast<const FrameTickMsg*>(msg))
        if (Slot* s = FrameProcState<Slot>(hdr)) {
          s->k = GmWeaponSlotStepHighlight(s->k, s->active, t->smoothed);
          FrameClearContent(frame);
          if (s->k == (s->active ? 1.0f : WEAPON_SLOT_INACTIVE)) {
            s->ticking = false;
            FrameUnregisterMessage(frame, FRAME_MSG_TICK);
          }
        }
      return 0;
    case FRAME_MSG_KEY_REMAP:
      if (Slot* s = FrameProcState<Slot>(hdr))
        UpdateKeyGlyph(s);
      return 0;
    case UI_MSG_ITEM_WEAPON_SET_SELECTED:
      if (Slot* s = FrameProcState<Slot>(hdr); s && msg)
        SetActive(s, static_cast<const u32*>(msg)[1] == s->set);
      return 0;
    case UI_MSG_ITEM_WEAPON_SET_CHANGED:
      if (Slot* s = FrameProcState<Slot>(hdr);
          s && msg && static_cast<const u32*>(msg)[1] == s->set) {
        ReadItems(s);
        UpdateTooltip(s);
        FrameClearContent(frame);
      }
      return 0;
    case UI_MSG_ICON_CHANGED:
      if (Slot* s = FrameProcState<Slot>(hdr); s && msg) {
        const u32 item = *static_cast<const u32*>(msg);
        if (item && (item == s->items[0] || item == s->items[1]))
          FrameClearContent(frame);
      }
      return 0;
    case SLOT_MSG_GET_STATE:
      if (Slot* s = FrameProcState<Slot>(hdr); s && param) {
        auto* out = static_cast<Slot*>(param);
        out->active = s->active;
        out->k = s->k;
        out->set = s->set;
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
