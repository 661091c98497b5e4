// The equipment panel, its visibility controls and the equipment-set
// settings dialog (see invequipment.h).
#include "game/ui/game/inventory/invequipment.h"

#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/guild/cli/guildcli.h"
#include "game/item/cli/itemcli.h"
#include "game/mission/missioncli.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictldropmenu.h"
#include "game/ui/controls/uictlobject.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmagentdoll.h"
#include "game/ui/game/gmgold.h"
#include "game/ui/game/gmitemhelpers.h"
#include "game/ui/game/inventory/inventory.h"
#include "game/ui/game/templates/templates.h"
#include "game/ui/uitip.h"
#include "game/uimsg/uimsg.h"

namespace invequipment_impl {

constexpr u32 CHILD_STYLES = 0x300;
constexpr u32 BUTTON_STYLES = 0x20000 | CHILD_STYLES;
constexpr u32 TEXT_SETS = 1160, TEXT_PVP = 50515, TEXT_TEMPLATES_TIP = 54245;
constexpr u32 TEXT_CAPE_ON = 804, TEXT_CAPE_OFF = 805;
constexpr u32 SLOT_BACKGROUND_ITEM = 16;
constexpr u32 CAPE_BACKGROUND_ON = 18, CAPE_BACKGROUND_OFF = 17;
const char16_t* const SLOT_NAMES[INV_EQUIP_SLOTS] = {
    u"PrimaryHand", u"SecondaryHand", u"ChestArmor", u"LegArmor", u"Helm",
    u"Boots",       u"Gloves",        u"Costume1",   u"Costume2"};
const char16_t* const VIS_NAMES[INV_VISIBILITY_CONTROLS] = {u"VisCape", u"VisHelm", u"VisCostume1",
                                                            u"VisCostume2"};
constexpr u32 UI_MSG_GUILD_CAPE_A = 0x100000c9, UI_MSG_GUILD_CAPE_B = 0x100000ca;
constexpr u32 UI_MSG_GUILD_CAPE_GUILD = 0x100000d5;
constexpr u32 BACKGROUND_TEXTURE_FLAGS = 16;
constexpr u32 TEX_OP_BLEND = 7, BACKGROUND_LAYER_FLAGS = 402, BACKGROUND_MATERIAL_FLAGS = 992;

void SetTip(u32 frame, u32 text) {
  const std::u16string coded = TextEncode(text);
  FrameSetTooltip(frame, 0x1000, &UiTipTextProc, const_cast<char16_t*>(coded.c_str()),
                  u32((coded.size() + 1) * sizeof(char16_t)));
}
void SetLabel(u32 frame, u32 text) {
  FrameSendMessage(frame, CTLBTN_MSG_SET_CODED_TEXT, const_cast<char16_t*>(TextEncode(text)),
                   nullptr);
}

struct CEquipment {
  u32 frame = 0;
  u32 agent = 0;
  u32 inventory = 0;
  u32 items[INV_EQUIP_SLOTS] = {};

  u32 Child(u32 id) const { return FrameGetChild(frame, id); }
  bool Hero() const { return agent && CharCliHeroFindByAgent(agent) != nullptr; }
  void RefreshSlot(u32 s) {
    if (s >= INV_EQUIP_SLOTS)
      return;
    const u32 slot = Child(INV_EQUIPMENT_CHILD_SLOT_FIRST + s);
    u32 visible = 0;
    const u32 item = (agent && inventory) ? ItemCliGetEquippedItem(agent, s, &visible) : 0;
    items[s] = item;
    FrameSendMessage(slot, INV_SLOT_MSG_ITEM, FrameMsgValue(item), nullptr);
    FrameSendMessage(slot, INV_SLOT_MSG_FLAGS,
                     FrameMsgValue(InvEquipmentSlotFlags(s, item, visible, Hero())), nullptr);
    FrameSendMessage(slot, INV_SLOT_MSG_BACKGROUND,
                     FrameMsgValue(item ? SLOT_BACKGROUND_ITEM : InvEquipmentEmptyBackground(s)),
                     nullptr);
  }
  void RefreshItem(u32 item) {
    if (!inventory || !item)
      return;
    for (u32 s = 0; s < INV_EQUIP_SLOTS; ++s) {
      u32 visible = 0;
      if (items[s] == item || ItemCliGetEquippedItem(agent, s, &visible) == item)
        RefreshSlot(s);
    }
  }
  void RefreshCape() {
    const u32 guild = GuildCliGetGuildId();
    const InvCapeLook look = InvEquipmentCapeLook(guild ? GuildCliGetFeatures(guild) : 0);
    const bool character = !Hero();
    FrameShow(Child(INV_EQUIPMENT_CHILD_VIS_FIRST), look.visibility && character);
    const u32 cape = Child(INV_EQUIPMENT_CHILD_CAPE);
    FrameSendMessage(cape, INV_SLOT_MSG_BACKGROUND, FrameMsgValue(look.background), nullptr);
    SetTip(cape, look.tip);
  }
  // The backdrop: the player's own character's, or a hero's.
  void ShowBackground() {
    char16_t name[FILE_ID_MAX_PATH];
    FileIdToName(InvEquipmentBackgroundArt(agent == CharCliAgentGetControlled()), name);
    HGrTexture texture = GrTextureCreateFromFile(name, BACKGROUND_TEXTURE_FLAGS);
    if (!texture)
      return;
    const u32 op = TEX_OP_BLEND, layerFlags = BACKGROUND_LAYER_FLAGS;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr,
                                            BACKGROUND_MATERIAL_FLAGS, 0);
    HandleClose(texture);
    const float natural[2] = {0, 0}, whole[2] = {1, 1}, origin[2] = {0, 0};
    CtlImgSetArt(Child(INV_EQUIPMENT_CHILD_BACKGROUND), material, natural, whole, origin);
    HandleCloseSafe(material);
  }
  void SetAgent(u32 a) {
    if (a == agent)
      return;
    agent = a;
    inventory = a ? GmItemGetInventoryOfAgent(a) : 0;
    ShowBackground();
    const bool character = !Hero();
    for (u32 id : {INV_EQUIPMENT_CHILD_SETS, INV_EQUIPMENT_CHILD_GOLD, INV_EQUIPMENT_CHILD_CAPE,
                   INV_EQUIPMENT_CHILD_VIS_FIRST + 1, INV_EQUIPMENT_CHILD_VIS_FIRST + 2,
                   INV_EQUIPMENT_CHILD_VIS_FIRST + 3, INV_EQUIPMENT_CHILD_SLOT_FIRST + 7,
                   INV_EQUIPMENT_CHILD_SLOT_FIRST + 8})
      FrameShow(Child(id), character);
    RefreshCape();
    for (u32 s = 0; s < INV_EQUIP_SLOTS; ++s)
      RefreshSlot(s);
    FrameSendMessage(Child(INV_EQUIPMENT_CHILD_DOLL), AGENT_DOLL_MSG_SET_AGENT, FrameMsgValue(a),
                     nullptr);
    if (const u32 menu = Child(INV_EQUIPMENT_CHILD_SAVE_LOAD))
      FrameSendMessage(menu, TEMPLATES_MENU_MSG_AGENT, FrameMsgValue(a), nullptr);
  }
  void Create() {
    FrameSetMouseFlags(frame, 0, u32(-1));
    for (u32 m : {UI_MSG_INV_QUERY_AGENT, UI_MSG_GUILD_CAPE_A, UI_MSG_GUILD_CAPE_B,
                  UI_MSG_GUILD_CAPE_GUILD, UI_MSG_ITEM_CHANGED, UI_MSG_ITEM_EQUIPPED,
                  UI_MSG_ITEM_UNEQUIPPED})
      FrameRegisterMessage(frame, m);
    FrameCreate(frame, CHILD_STYLES, INV_EQUIPMENT_CHILD_BACKGROUND, &CtlImgProc, nullptr,
                u"Background");
    const u32 sets = FrameCreate(frame, BUTTON_STYLES, INV_EQUIPMENT_CHILD_SETS, &UiCtlBtnProc,
                                 nullptr, u"ConfigEquipSets");
    SetLabel(sets, TEXT_SETS);
    FrameSetClassFlags(sets, &UiCtlBtnProc, UI_BTN_FLAG_SMALL, 0);
    FrameCreate(frame, CHILD_STYLES, INV_EQUIPMENT_CHILD_DOLL, &GmAgentDollProc, nullptr, u"Doll");
    for (u32 s = 0; s < INV_EQUIP_SLOTS; ++s) {
      const u32 slot = FrameCreate(frame, CHILD_STYLES, INV_EQUIPMENT_CHILD_SLOT_FIRST + s,
                                   &InvSlotProc, nullptr, SLOT_NAMES[s]);
      FrameSendMessage(slot, INV_SLOT_MSG_ACCEPT_MASK, FrameMsgValue(1u << s), nullptr);
      RefreshSlot(s);
    }
    const u32 gold = FrameCreate(frame, 0x9000 | CHILD_STYLES, INV_EQUIPMENT_CHILD_GOLD, &GmGoldProc,
                                 nullptr, u"Gold");
    FrameAddClass(gold, &UiCtlPanelProc, 0);
    const u32 cape =
        FrameCreate(frame, CHILD_STYLES, INV_EQUIPMENT_CHILD_CAPE, &InvSlotProc, nullptr, u"Cape");
    const float tipOffset[2] = {0, 0};
    FrameSetTooltipRect(cape, 10, 5, tipOffset);
    for (u32 i = 0; i < INV_VISIBILITY_CONTROLS; ++i)
      FrameCreate(frame, CHILD_STYLES, INV_EQUIPMENT_CHILD_VIS_FIRST + i, &InvVisibilityStatusProc,
                  reinterpret_cast<void*>(unsigned_ptr(i)), VIS_NAMES[i]);
    // The equipment templates' storage menu, following the panel's agent:
    // shown for a PvP-only character, kept hidden for others. It is an
    // ordinary child: a modal style here would take every input from the
    // windows around it.
    if (const u32 menu = TemplatesStorageMenuCreate(
            frame, INV_EQUIPMENT_CHILD_SAVE_LOAD, CharCliIsPvpCharacter() ? 0 : FRAME_STYLE_HIDDEN,
            agent, ACCOUNT_TEMPLATE_TYPE_EQUIP, u"SaveLoad")) {
      const std::u16string tip = TextEncode(TEXT_TEMPLATES_TIP);
      FrameSetTooltip(menu, 0x1000, &UiTipTextProc, const_cast<char16_t*>(tip.c_str()),
                      u32((tip.size() + 1) * sizeof(char16_t)));
    }
    if (CharCliIsPvpCharacter() && MissionCliGetMap() == 0) {
      const u32 pvp = FrameCreate(frame, BUTTON_STYLES, INV_EQUIPMENT_CHILD_PVP, &UiCtlBtnProc,
                                  nullptr, u"PvpItem");
      SetLabel(pvp, TEXT_PVP);
      FrameSetClassFlags(pvp, &UiCtlBtnProc, UI_BTN_FLAG_SMALL, 0);
    }
    FrameSetForm(frame, u"Inventory-Equipment");
    RefreshCape();
  }
};

struct SOption {
  u32 mode, bits;
};
constexpr u32 ALL = 0xFF;
constexpr SOption OPTIONS[INV_VISIBILITY_CONTROLS][4] = {
    {{0, ALL}, {2, 0x1}, {5, 0x2}, {6, 0}},
    {{0, ALL}, {2, 0x4}, {4, 0x8}, {3, 0}},
    {{1, ALL}, {2, 0x10}, {4, 0x20}, {3, 0}},
    {{1, ALL}, {2, 0x40}, {4, 0x80}, {3, 0}},
};
constexpr u32 MASKS[INV_VISIBILITY_CONTROLS] = {0x3, 0xc, 0x30, 0xc0};
constexpr u32 TIP_TEXTS[INV_VISIBILITY_CONTROLS] = {810, 811, 89052, 89053};
constexpr u32 ART_VIS_ICONS = 157730, ART_VIS_BACKGROUND = 157732;

}  // namespace invequipment_impl

u32 InvEquipmentBackgroundArt(bool controlled) {
  return controlled ? 134757 : 229440;
}

u32 InvEquipmentEmptyBackground(u32 equipSlot) {
  static constexpr u32 EMPTY[INV_EQUIP_SLOTS] = {6, 7, 1, 3, 0, 5, 2, 14, 9};
  return equipSlot < INV_EQUIP_SLOTS ? EMPTY[equipSlot] : INV_SLOT_BACKGROUND_NONE;
}

u32 InvEquipmentSlotFlags(u32 equipSlot, u32 item, u32 visible, bool hero) {
  u32 flags = (item && !visible) ? INV_SLOT_FLAG_DISABLED : 0;
  if (equipSlot <= 1)
    flags |= INV_SLOT_FLAG_HAND;
  if (hero && equipSlot < INV_EQUIP_SLOTS && GmItemEquipMaskHasBodySlot(1u << equipSlot))
    flags |= INV_SLOT_FLAG_LOCKED;
  return flags;
}

InvCapeLook InvEquipmentCapeLook(u32 featureLevel) {
  using namespace invequipment_impl;
  if (featureLevel >= INV_CAPE_FEATURE_LEVEL)
    return {CAPE_BACKGROUND_ON, TEXT_CAPE_ON, true};
  return {CAPE_BACKGROUND_OFF, TEXT_CAPE_OFF, false};
}

u32 InvVisibilityMask(u32 index) {
  return index < INV_VISIBILITY_CONTROLS ? invequipment_impl::MASKS[index] : 0;
}

u32 InvVisibilityCurrentMode(u32 index, u32 flags) {
  using namespace invequipment_impl;
  if (index >= INV_VISIBILITY_CONTROLS)
    return INV_VISIBILITY_NO_MODE;
  const u32 mask = MASKS[index];
  for (const SOption& o : OPTIONS[index])
    if ((flags & mask) == (o.bits & mask))
      return o.mode;
  return INV_VISIBILITY_NO_MODE;
}

u32 InvVisibilityModeText(u32 mode) {
  switch (mode) {
    case 0: return 812;
    case 1: return 89054;
    case 2: return 813;
    case 3: return 816;
    case 4: return 814;
    case 5: return 815;
    case 6: return 817;
    default: return 100298;
  }
}

bool InvVisibilityApply(u32 index, u32 mode, u32* bits, u32* mask) {
  using namespace invequipment_impl;
  if (index >= INV_VISIBILITY_CONTROLS)
    return false;
  for (const SOption& o : OPTIONS[index])
    if (o.mode == mode) {
      *mask = MASKS[index];
      *bits = MASKS[index] & o.bits;
      return true;
    }
  return false;
}

u32 InvEquipmentProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace invequipment_impl;
  CEquipment* self = UiCtlObjectOf<CEquipment>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CEquipment>(hdr, msg, param, [&](CEquipment& o) {
        o.frame = hdr->frameId;
        o.Create();
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  const u32* w = static_cast<const u32*>(msg);
  switch (hdr->msgId) {
    case INV_EQUIPMENT_MSG_SET_AGENT:
      self->SetAgent(FrameMsgValueOf(msg));
      return 0;
    case UI_MSG_INV_QUERY_AGENT:
      if (param)
        *static_cast<u32*>(param) = self->agent;
      return 0;
    case UI_MSG_GUILD_CAPE_A:
    case UI_MSG_GUILD_CAPE_B:
      self->RefreshCape();
      return 0;
    case UI_MSG_GUILD_CAPE_GUILD:
      if (w && w[0] == GuildCliGetGuildId())
        self->RefreshCape();
      return 0;
    case UI_MSG_ITEM_CHANGED:
      if (w)
        self->RefreshItem(w[0]);
      return 0;
    case UI_MSG_ITEM_EQUIPPED:
    case UI_MSG_ITEM_UNEQUIPPED:
      if (w)
        self->RefreshItem(w[1]);
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != self->frame)
        break;
      if (n->childId >= INV_EQUIPMENT_CHILD_SLOT_FIRST &&
          n->childId < INV_EQUIPMENT_CHILD_SLOT_FIRST + INV_EQUIP_SLOTS) {
        const u32 s = n->childId - INV_EQUIPMENT_CHILD_SLOT_FIRST;
        if (n->notifyId == INV_SLOT_NOTIFY_EQUIP && n->value != self->items[s] && self->agent) {
          u32 record[2] = {n->value, self->agent};
          FrameBroadcastMessage(UI_MSG_INV_EQUIP_ITEM, record, nullptr);
        }
      } else if (n->childId == INV_EQUIPMENT_CHILD_SETS && n->notifyId == 6) {
        FrameNotify(self->frame, INV_EQUIPMENT_NOTIFY_SETS, 0, 0);
      } else if (n->childId == INV_EQUIPMENT_CHILD_PVP && n->notifyId == 6) {
        FrameNotify(self->frame, INV_EQUIPMENT_NOTIFY_PVP, 0, 0);
      }
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// ---- visibility controls --------------------------------------------------------

namespace invequipment_impl {

struct CVisibility {
  u32 frame = 0;
  u32 index = 0;
  u32 Mode() const { return InvVisibilityCurrentMode(index, CharCliGetVisibilityFlags()); }
  void UpdateTip() {
    u32 button = 0;
    FrameSendMessage(FrameGetChild(frame, 0), UI_DROP_MENU_MSG_GET_BUTTON, nullptr, &button);
    if (!button)
      return;
    const std::u16string mode = TextEncode(InvVisibilityModeText(Mode()));
    const std::u16string coded =
        TextEncodeParams(TIP_TEXTS[index], TEXT_PARAM_CODED1, mode.c_str());
    FrameSetTooltip(button, 0x1000, &UiTipTextProc, const_cast<char16_t*>(coded.c_str()),
                    u32((coded.size() + 1) * sizeof(char16_t)));
  }
};

// The icon cell a mode shows.
u32 ModeIcon(u32 mode) {
  switch (mode) {
    case 2: return 2;
    case 3:
    case 6: return 6;
    case 4:
    case 5: return 4;
    default: return 0;
  }
}

void AddCell(u32 frame, const float rect[4], u32 art, Coord2u dims, u32 cell, u32 layer) {
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(art, name);
  const u32 perRow = dims.x / 24;
  const float pos[2] = {float((cell % perRow) * 24), float((cell / perRow) * 24)};
  const float size[2] = {24, 24};
  FrameAddArtContent(frame, rect, name, dims, pos, size, 7, 0, layer, nullptr);
}

// The menu's button: the background cell and the current mode's icon.
u32 VisibilityFaceProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlBtnProc;
      *static_cast<FrameClassInfo*>(msg)->baseParam = nullptr;
      return 0;
    case UI_DROP_MENU_BUTTON_MSG_VALUE:
      if (hdr->param)
        *hdr->param = FrameMsgValueOf(msg);
      FrameClearContent(hdr->frameId);
      return 0;
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (m && m->outDims) {
        m->outDims[0] = 24;
        m->outDims[1] = 24;
      }
      return 0;
    }
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (!done || !(done->invalidLayers & 1))
        break;
      const u32 mode = hdr->param ? u32(*hdr->param) : 0;
      AddCell(hdr->frameId, done->clientRect, ART_VIS_BACKGROUND, Coord2u{64, 32}, 1, 0);
      AddCell(hdr->frameId, done->clientRect, ART_VIS_ICONS, Coord2u{128, 64},
              ModeIcon(mode) + (FrameIsMouseOver(hdr->frameId) ? 1 : 0), 0);
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

}  // namespace invequipment_impl

u32 InvVisibilityStatusProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace invequipment_impl;
  CVisibility* self = UiCtlObjectOf<CVisibility>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CVisibility>(hdr, msg, param, [&](CVisibility& o) {
        o.frame = hdr->frameId;
        o.index = msg ? FrameMsgValueOf(*static_cast<void**>(msg)) : 0;
        if (o.index >= INV_VISIBILITY_CONTROLS)
          o.index = 0;
        UiDropMenuParams params = {&VisibilityFaceProc, nullptr};
        const u32 menu = FrameCreate(o.frame, 0x280, 0, &UiCtlDropMenuProc, &params, nullptr);
        FrameSendMessage(menu, UI_DROP_MENU_MSG_BUTTON_VALUE, FrameMsgValue(o.Mode()), nullptr);
        FrameRegisterMessage(o.frame, UI_MSG_VISIBILITY_CHANGED);
        o.UpdateTip();
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (m && m->outDims) {
        m->outDims[0] = 24;
        m->outDims[1] = 24;
      }
      return 0;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || n->childId != 0 || FrameGetParent(n->frameId) != self->frame)
        break;
      if (n->notifyId == UI_DROP_MENU_NOTIFY_FILL) {
        for (const SOption& o : OPTIONS[self->index]) {
          const std::u16string label = TextEncode(InvVisibilityModeText(o.mode));
          UiDropMenuEntryParams entry = {nullptr, nullptr, label.c_str()};
          UiDropMenuEntry record = {o.mode, nullptr, &entry};
          FrameSendMessage(n->frameId, UI_DROP_MENU_MSG_ADD, &record, nullptr);
        }
      } else if (n->notifyId == UI_DROP_MENU_NOTIFY_CHOSEN) {
        u32 bits = 0, mask = 0;
        if (n->value != self->Mode() && InvVisibilityApply(self->index, n->value, &bits, &mask))
          CharCliSetVisibilityFlag(bits, mask);
      }
      return 0;
    }
    case UI_MSG_VISIBILITY_CHANGED: {
      const u32* w = static_cast<const u32*>(msg);
      if (w && (w[0] & InvVisibilityMask(self->index))) {
        FrameSendMessage(FrameGetChild(self->frame, 0), UI_DROP_MENU_MSG_BUTTON_VALUE,
                         FrameMsgValue(self->Mode()), nullptr);
        self->UpdateTip();
      }
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// ---- the equipment-set settings -----------------------------------------------

u32 InvEquipSetProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  constexpr u32 PREF_FIRST = 12;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const u32 frame = hdr->frameId;
      FrameSetTitle(frame, TextEncode(1161));
      const u32 text = FrameCreate(frame, 0x300, 0, &CtlTextProc, nullptr, u"Text");
      FrameSendMessage(text, CTLTEXT_MSG_SET_CODED_TEXT, const_cast<char16_t*>(TextEncode(1162)),
                       nullptr);
      static const char16_t* const NAMES[4] = {u"CheckF1", u"CheckF2", u"CheckF3", u"CheckF4"};
      for (u32 id = 1; id <= 4; ++id) {
        const u32 box = FrameCreate(frame, 0x20000 | CTLBTN_STYLE_CHECKBOX | 0x300, id,
                                    &UiCtlBtnProc, nullptr, NAMES[id - 1]);
        FrameSendMessage(box, CTLBTN_MSG_SET_CODED_TEXT,
                         const_cast<char16_t*>(TextEncodeParams(1163, 1, id)), nullptr);
        FrameSendMessage(box, CTLBTN_MSG_SET_CHECKED, FrameMsgValue(PrefGetFlag(PREF_FIRST + id)),
                         nullptr);
      }
      FrameSetForm(frame, u"Inventory-EquipSet");
      return result;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && FrameGetParent(n->frameId) == hdr->frameId && n->childId >= 1 && n->childId <= 4 &&
          (n->notifyId == 7 || n->notifyId == 8)) {
        PrefSetFlag(PREF_FIRST + n->childId, n->notifyId == 7 ? 1 : 0);
        return 0;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
