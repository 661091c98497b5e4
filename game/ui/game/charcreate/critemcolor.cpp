// The item colour group and its slots.
#include "game/ui/game/charcreate/critemcolor.h"

#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/charcreate/crcontext.h"
#include "game/ui/game/charcreate/crlabelart.h"
#include "game/ui/game/controls/gmctlcolorpick.h"
#include "game/ui/game/controls/gmctlitemimage.h"
#include "game/ui/uiapi.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace critemcolor_impl {

constexpr u32 PROFESSION_TORSO_FIRST = 6;
constexpr u32 LABEL_TEXT_STYLE = 8;
constexpr u32 LABEL_COLOUR = 0xFFFFEAB8;
constexpr u32 LABEL_TEXT_FLAGS = 16;
constexpr u32 TEXT_SHOW_HEAD = 409;
constexpr u32 SHOW_HEAD_STYLES = 0x8000;
constexpr u32 COLORS_STYLES = 256;
constexpr u32 PALETTE_ROWS = 2;
constexpr u32 PALETTE_MAX = 8;
constexpr u32 ICON_FLAGS = 2;
constexpr float FADE_SECONDS = 0.25f;
const char16_t* const SLOT_NAMES[CR_COLOR_SLOTS] = {u"Head", u"Torso", u"Legs", u"Hands", u"Feet"};
const char16_t* const LABEL_NAMES[CR_COLOR_SLOTS] = {u"HeadLabel", u"TorsoLabel", u"LegsLabel",
                                                     u"HandsLabel", u"FeetLabel"};

void PlaySound(u32 fileId) {
  char16_t name[3];
  FileIdToName(fileId, name);
  UiPlaySound(name, false);
}

// The dye choices the palettes show, in their order.
std::vector<u32> Palette() {
  std::vector<u32> dyes;
  u32 dye = 0;
  for (u32 n = 0; n < PALETTE_MAX && CrItemColorGetChoice(n, &dye); ++n)
    dyes.push_back(dye);
  return dyes;
}

// ---- the slot ----

struct Slot {
  u32 frameId = 0;
  u32 m_slot = 0;
  bool noColor = false;   // the profession's head takes no colour
  bool selecting = false; // the slot itself moves the palette's choice
  u32 item = 0;
};

Slot* SlotOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Slot*>(*hdr->param) : nullptr;
}

void SlotSetItem(Slot* s, u32 item) {
  s->item = item;
  const u32 f = s->frameId;
  if (u32 icon = FrameGetChild(f, CR_ITEM_SLOT_CHILD_ICON)) {
    const GmCtlItemImageItem shown = {0, item, 0};
    FrameSendMessage(icon, GM_CTL_ITEM_MSG_SET_ITEM, const_cast<GmCtlItemImageItem*>(&shown),
                     nullptr);
  }
  const bool noColor =
      s->m_slot == CR_SLOT_HEAD &&
      (s->noColor || (item && CrItemColorRarityHasNoColor(ItemCliGetRarity(item))));
  if (u32 colors = FrameGetChild(f, CR_ITEM_SLOT_CHILD_COLORS))
    FrameShow(colors, !noColor);
  FrameSetForm(f, CrItemColorSlotForm(s->m_slot, noColor));
  FrameUpdateLayout(f);
}

void SlotSetDye(Slot* s, u32 dye) {
  const std::vector<u32> dyes = Palette();
  for (u32 i = 0; i < dyes.size(); ++i) {
    if (dyes[i] != dye)
      continue;
    // The palette's answer to its own selection is not the player's choice.
    s->selecting = true;
    if (u32 colors = FrameGetChild(s->frameId, CR_ITEM_SLOT_CHILD_COLORS))
      FrameSendMessage(colors, GM_CTL_COLOR_PICK_MSG_SELECT, FrameMsgValue(i), nullptr);
    s->selecting = false;
    return;
  }
}

void SlotCreate(const FrameMsgHeader* hdr, u32 slot) {
  ASSERTMSG(slot < EQUIPMENT_SLOTS, "m_slot < EQUIPMENT_SLOTS");
  auto* s = new Slot();
  s->frameId = hdr->frameId;
  s->m_slot = slot;
  *hdr->param = reinterpret_cast<unsigned_ptr>(s);
  const u32 f = hdr->frameId;
  const GmCtlItemImageCreate icon = {ICON_FLAGS, 0, 0, 0};
  if (u32 image = FrameCreate(f, 0, CR_ITEM_SLOT_CHILD_ICON, &GmCtlItemImageProc,
                              const_cast<GmCtlItemImageCreate*>(&icon), u"ItemIcon"))
    FrameSetMouseFlags(image, 0, u32(-1));
  // The picker tints by packed item colours; the dyes stay the choices.
  std::vector<u32> colours = Palette();
  for (u32& colour : colours)
    colour = CrItemColorPacked(colour);
  const GmCtlColorPickCreate palette = {colours.data(), 0, 0, u32(colours.size()), PALETTE_ROWS,
                                        GM_CTL_COLOR_PICK_NONE};
  FrameCreate(f, COLORS_STYLES, CR_ITEM_SLOT_CHILD_COLORS, &GmCtlColorPickProc,
              const_cast<GmCtlColorPickCreate*>(&palette), u"Colors");
  if (slot == CR_SLOT_HEAD)
    FrameCreate(f, SHOW_HEAD_STYLES, CR_ITEM_SLOT_CHILD_SHOW_HEAD, &CrShowHeadProc,
                const_cast<char16_t*>(TextEncode(TEXT_SHOW_HEAD)), u"ShowHead");
  FrameSetForm(f, CrItemColorSlotForm(slot, false));
  FrameRegisterMessage(f, UI_MSG_GAME_DISCONNECTED);
}

// ---- the group ----

struct Group {
  CrContext* context = nullptr;
  u32 frameId = 0;
  u32 bright = CR_COLOR_SLOTS;  // the slot the mouse made bright, none yet
};

Group* GroupOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Group*>(*hdr->param) : nullptr;
}

u32 SlotFrame(const Group* g, u32 slot) { return FrameGetChild(g->frameId, slot); }

void Highlight(const Group* g) {
  const u32 profession = CrContextGetProfession(g->context);
  for (u32 slot = 0; slot < CR_COLOR_SLOTS; ++slot)
    if (u32 f = SlotFrame(g, slot)) {
      const float o = CrItemColorSlotOpacity(slot, profession);
      FrameFadeOpacity(f, o, o, FADE_SECONDS, FRAME_FADE_FROM_CURRENT);
    }
}

void SendItemAndDye(const Group* g, u32 slot, u32 f) {
  FrameSendMessage(f, CR_ITEM_SLOT_MSG_SET_ITEM, FrameMsgValue(CrSlotGetItem(slot)), nullptr);
  FrameSendMessage(f, CR_ITEM_SLOT_MSG_SET_DYE,
                   FrameMsgValue(CrContextGetSlotColor(g->context, slot)), nullptr);
}

void GroupCreate(const FrameMsgHeader* hdr, CrContext* context) {
  auto* g = new Group();
  g->context = context;
  g->frameId = hdr->frameId;
  *hdr->param = reinterpret_cast<unsigned_ptr>(g);
  const u32 f = hdr->frameId;
  const u32 profession = CrContextGetProfession(context);
  for (u32 slot = 0; slot < CR_COLOR_SLOTS; ++slot) {
    const u32 slotFrame =
        FrameCreate(f, 0, slot, &CrItemColorSlotProc, FrameMsgValue(slot), SLOT_NAMES[slot]);
    if (slotFrame)
      FrameAddClass(slotFrame, &UiCtlTipProc, 0);
    ASSERTMSG(slot < EQUIPMENT_SLOTS, "slot < EQUIPMENT_SLOTS");
    if (u32 label = FrameCreate(f, 0, CR_ITEM_COLOR_CHILD_LABEL + slot, &CtlTextProc,
                                const_cast<char16_t*>(TextEncode(CR_ITEM_COLOR_TEXT_LABEL + slot)),
                                LABEL_NAMES[slot])) {
      FrameSetTextStyle(label, LABEL_TEXT_STYLE);
      const u32 colour = LABEL_COLOUR;
      FrameSendMessage(label, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&colour), nullptr);
      FrameSendMessage(label, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(LABEL_TEXT_FLAGS), nullptr);
      FrameAddClass(label, &CrLabelArtProc, 0);
    }
    if (!slotFrame)
      continue;
    if (slot == CR_SLOT_HEAD)
      FrameSendMessage(slotFrame, CR_ITEM_SLOT_MSG_SET_NO_COLOR,
                       FrameMsgValue(CrItemColorProfessionHasNoHelmColor(profession)), nullptr);
    SendItemAndDye(g, slot, slotFrame);
  }
  Highlight(g);
  for (u32 id : {CR_MSG_SEX_CHANGED, CR_MSG_SLOT_ITEM_CHANGED, CR_MSG_PROFESSION_CHANGED,
                 u32(FRAME_MSG_HOVER)})
    FrameRegisterMessage(f, id);
  FrameSetForm(f, CrItemColorGroupForm(profession));
}

void OnHover(Group* g, u32 hovered) {
  if (!hovered)
    return;
  u32 bright = CR_COLOR_SLOTS;
  for (u32 slot = 0; slot < CR_COLOR_SLOTS && bright == CR_COLOR_SLOTS; ++slot) {
    const u32 f = SlotFrame(g, slot);
    if (f && FrameIsAncestor(f, hovered))
      bright = slot;
  }
  // Moving inside the bright slot changes nothing.
  if (bright == CR_COLOR_SLOTS || bright == g->bright)
    return;
  g->bright = bright;
  for (u32 slot = 0; slot < CR_COLOR_SLOTS; ++slot)
    if (u32 f = SlotFrame(g, slot)) {
      if (slot == bright)
        FrameFadeOpacity(f, CR_ITEM_COLOR_DIM, 1, FADE_SECONDS, FRAME_FADE_FROM_CURRENT);
      else
        FrameFadeOpacity(f, 1, CR_ITEM_COLOR_DIM, FADE_SECONDS, FRAME_FADE_FROM_CURRENT);
    }
}

void OnProfession(Group* g) {
  const u32 profession = CrContextGetProfession(g->context);
  for (u32 slot = 0; slot < CR_COLOR_SLOTS; ++slot) {
    const u32 f = SlotFrame(g, slot);
    if (!f)
      continue;
    if (slot == CR_SLOT_HEAD)
      FrameSendMessage(f, CR_ITEM_SLOT_MSG_SET_NO_COLOR,
                       FrameMsgValue(CrItemColorProfessionHasNoHelmColor(profession)), nullptr);
    if (CrSlotGetItem(slot))
      SendItemAndDye(g, slot, f);
    FrameSendMessage(f, CR_ITEM_SLOT_MSG_REDRAW, nullptr, nullptr);
  }
  g->bright = CR_COLOR_SLOTS;
  Highlight(g);
  FrameSetForm(g->frameId, CrItemColorGroupForm(profession));
}

u32 OnNotify(Group* g, const FrameNotifyRecord* n) {
  if (n->childId >= CR_COLOR_SLOTS)
    return 0;
  if (CrContextGetState(g->context) == CR_STATE_BODY)
    PlaySound(CR_ITEM_COLOR_SOUND);
  switch (n->notifyId) {
    case CR_ITEM_SLOT_NOTIFY_SHOW_HEAD:
      if (n->value)
        CrContextSetFlags(g->context, CR_FLAG_SHOW_HEAD);
      else
        CrContextClearFlags(g->context, CR_FLAG_SHOW_HEAD);
      break;
    case CR_ITEM_SLOT_NOTIFY_COLOR: {
      u32 dye = 0;
      if (CrItemColorGetChoice(n->value, &dye))
        CrContextSetSlotColor(g->context, n->childId, dye);
      break;
    }
  }
  return 0;
}

}  // namespace critemcolor_impl

bool CrItemColorProfessionHasNoHelmColor(u32 profession) {
  return profession == 6 || profession == 9;
}

bool CrItemColorRarityHasNoColor(u32 rarity) {
  return rarity == 6 || rarity == 9;
}

const char16_t* CrItemColorGroupForm(u32 profession) {
  return CrItemColorProfessionHasNoHelmColor(profession) ? u"CharCreate-ItemColorGroupNoHelmColor"
                                                         : u"CharCreate-ItemColorGroup";
}

const char16_t* CrItemColorSlotForm(u32 slot, bool noColor) {
  if (slot != CR_SLOT_HEAD)
    return u"CharCreate-ItemColorPick";
  return noColor ? u"CharCreate-ItemColorNoHelmColor" : u"CharCreate-ItemColorPickHead";
}

float CrItemColorSlotOpacity(u32 slot, u32 profession) {
  using namespace critemcolor_impl;
  const u32 bright = profession == PROFESSION_TORSO_FIRST ? CR_SLOT_TORSO : CR_SLOT_HEAD;
  return slot == bright ? 1.0f : CR_ITEM_COLOR_DIM;
}

u32 CrShowHeadProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &UiCtlBtnProc;
      return 0;
    case CTLBTN_MSG_GET_BOX:
      if (auto* box = static_cast<CtlBtnBox*>(param))
        *box = {16, 16, 2};
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 CrItemColorSlotProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace critemcolor_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      ASSERTMSG(hdr->param && !*hdr->param, "!obj");
      if (hdr->param && !*hdr->param)
        SlotCreate(hdr, msg ? u32(reinterpret_cast<unsigned_ptr>(*static_cast<void* const*>(msg)))
                            : 0);
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_DESTROY:
      delete SlotOf(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  Slot* s = SlotOf(hdr);
  if (!s)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n)
        break;
      if (n->childId == CR_ITEM_SLOT_CHILD_COLORS && n->notifyId == GM_CTL_COLOR_PICK_NOTIFY_PICKED) {
        if (s->selecting)
          return 0;
        const u32 f = s->frameId;
        FrameNotify(f, CR_ITEM_SLOT_NOTIFY_COLOR, n->value, 0);
        // A head colour turns the helm on: the box and the context's flag.
        const u32 box = FrameIsValid(f) ? FrameGetChild(f, CR_ITEM_SLOT_CHILD_SHOW_HEAD) : 0;
        if (box && !CtlGetMsg72(box)) {
          CtlSendMsg71(box, 1);
          FrameNotify(f, CR_ITEM_SLOT_NOTIFY_SHOW_HEAD, 1, 0);
        }
        return 0;
      }
      if (n->childId == CR_ITEM_SLOT_CHILD_SHOW_HEAD &&
          (n->notifyId == CTLBTN_NOTIFY_CHECKED || n->notifyId == CTLBTN_NOTIFY_UNCHECKED)) {
        PlaySound(CR_ITEM_COLOR_SOUND);
        FrameNotify(s->frameId, CR_ITEM_SLOT_NOTIFY_SHOW_HEAD,
                    n->notifyId == CTLBTN_NOTIFY_CHECKED ? 1 : 0, 0);
        return 0;
      }
      return 0;
    }
    case CR_ITEM_SLOT_MSG_SET_DYE:
      SlotSetDye(s, FrameMsgValueOf(msg));
      return 0;
    case CR_ITEM_SLOT_MSG_SET_ITEM:
      SlotSetItem(s, FrameMsgValueOf(msg));
      return 0;
    case CR_ITEM_SLOT_MSG_REDRAW: {
      const u32 icon = FrameGetChild(s->frameId, CR_ITEM_SLOT_CHILD_ICON);
      ASSERTMSG(icon, "itemIcon");
      if (icon)
        FrameClearContent(icon);
      return 0;
    }
    case CR_ITEM_SLOT_MSG_SET_NO_COLOR: {
      const bool noColor = FrameMsgValueOf(msg) != 0;
      if (noColor != s->noColor) {
        s->noColor = noColor;
        SlotSetItem(s, s->item);
      }
      return 0;
    }
    case UI_MSG_GAME_DISCONNECTED:
      SlotSetItem(s, 0);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 CrItemColorGroupProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace critemcolor_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      ASSERTMSG(hdr->param && !*hdr->param, "!obj");
      auto* context = msg ? static_cast<CrContext*>(*static_cast<void* const*>(msg)) : nullptr;
      ASSERTMSG(context, "m_context");
      if (context && hdr->param && !*hdr->param)
        GroupCreate(hdr, context);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      delete GroupOf(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  Group* g = GroupOf(hdr);
  if (!g)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg))
        return OnNotify(g, n);
      return 0;
    case FRAME_MSG_HOVER:
      if (msg)
        OnHover(g, static_cast<const FrameHoverMsg*>(msg)->newFrameId);
      return 0;
    case CR_MSG_SEX_CHANGED:
      for (u32 slot = 0; slot < CR_COLOR_SLOTS; ++slot) {
        const u32 f = SlotFrame(g, slot);
        ASSERTMSG(f, "slotFrame");
        if (f)
          FrameSendMessage(f, CR_ITEM_SLOT_MSG_REDRAW, nullptr, nullptr);
      }
      return 0;
    case CR_MSG_SLOT_ITEM_CHANGED: {
      const u32 slot = msg ? *static_cast<const u32*>(msg) : CR_COLOR_SLOTS;
      const u32 f = slot < CR_COLOR_SLOTS ? SlotFrame(g, slot) : 0;
      if (f) {
        SendItemAndDye(g, slot, f);
        FrameSendMessage(f, CR_ITEM_SLOT_MSG_REDRAW, nullptr, nullptr);
      }
      return 0;
    }
    case CR_MSG_PROFESSION_CHANGED:
      OnProfession(g);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
