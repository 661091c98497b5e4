// The salvage window and its option entries, and the item upgrade dialog
// (see invsalvage.h).
#include "game/ui/game/inventory/invsalvage.h"

#include <algorithm>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlobject.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlitemimage.h"
#include "game/ui/game/inventory/inventory.h"
#include "game/uimsg/uimsg.h"

namespace invsalvage_impl {

constexpr u32 CHILD_STYLES = 0x300;
constexpr u32 TEXT_CANCEL = 24, TEXT_SALVAGE = 38526;
constexpr u32 TEXT_SEVERAL = 50580, TEXT_MATERIALS = 38527, TEXT_COMPONENT_ONLY = 51162;
constexpr u32 TEXT_ODDS_COMPONENT = 52136, TEXT_ODDS = 38528;
constexpr u32 TEXT_CONFIRM = 44177;
constexpr u32 TEXT_UNKNOWN = 44176;
constexpr u32 CONFIRM_STYLES = 0x254030;
constexpr u32 FLAG_KNOWN_COMPONENT = 0x80000;
constexpr u32 TITLE_A = 45, TITLE_B = 46;
constexpr float HALF_LINE = 8;
constexpr float BUTTON_MIN = 100;
// The window's pictures (cell 0 marks the component's choice) and the
// options' pictures (cell 3 stands for an unknown component): 64 x 64 cells.
constexpr u32 WINDOW_ART = 144535, OPTION_ART = 175137;
constexpr u32 COMPONENT_CELL = 0, UNKNOWN_CELL = 3;
constexpr float ART_CELL = 64;
constexpr u32 ART_TEXTURE_FLAGS = 0x30, ART_LAYER_FLAGS = 402, ART_MATERIAL_FLAGS = 992;

void SetCoded(u32 frame, const char16_t* coded) {
  CtlTextMlSetCodedText(frame, coded);
}

// Shows one 64 x 64 cell of an art file of artW x artH in an image control
// whose natural size is side x side.
void SetCellArt(u32 image, u32 fileId, float artW, float artH, u32 cell, float side) {
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(fileId, name);
  HGrTexture texture = GrTextureCreateFromFile(name, ART_TEXTURE_FLAGS);
  if (!texture)
    return;
  const u32 op = 7, value = ART_LAYER_FLAGS;
  HGrMaterial material =
      GrMaterialCreate(1, &texture, &op, &value, nullptr, nullptr, ART_MATERIAL_FLAGS, 0);
  HandleClose(texture);
  const u32 perRow = u32(artW / ART_CELL);
  const float natural[2] = {side, side}, size[2] = {ART_CELL / artW, ART_CELL / artH};
  const float pos[2] = {float(cell % perRow) * ART_CELL / artW,
                        float(cell / perRow) * ART_CELL / artH};
  CtlImgSetArt(image, material, natural, size, pos);
  HandleCloseSafe(material);
}

u32 TitleRank(u32 title) {
  if (!CharCliTitleGetValue(title))
    return 0;
  const CharTitle* t = CharCliTitleGet(title);
  const CharTitleTier* tier = t ? CharCliTitleTierGet(t->tier) : nullptr;
  return tier ? tier->rank : 0;
}

struct CSalvage {
  u32 frame = 0;
  u32 named = 0;
  u32 salvaged = 0;
  u32 options[3] = {};
  u32 selected = INV_SALVAGE_COMPONENT;
  bool several = false;
  u32 tool = 0;

  u32 Child(u32 id) const { return FrameGetChild(frame, id); }
  bool AnyMaterial() const { return options[0] || options[1] || options[2]; }
  void Create(const InvSalvageCreate& c) {
    named = c.named;
    salvaged = c.salvaged;
    tool = c.tool;
    std::copy(c.options, c.options + 3, options);
    several = ItemCliValidate(salvaged) && ItemCliGetQuantity(salvaged) > 1;
    const u32 worn = ItemCliValidate(salvaged) ? ItemCliGetEquippedSlot(salvaged) : 9;
    const bool foreign = ItemCliGetItemInventoryId(salvaged) != ItemCliGetInventoryAgent();
    if (!(worn != 0 && worn != 1 && worn != 9 && foreign))
      FrameCreate(frame, CHILD_STYLES, INV_SALVAGE_CHILD_ODDS, &CtlTextMlProc, nullptr, nullptr);
    const u32 cancel = FrameCreate(frame, 0x20000 | CHILD_STYLES, INV_SALVAGE_CHILD_CANCEL,
                                   &UiCtlBtnProc, nullptr, nullptr);
    FrameSendMessage(cancel, CTLBTN_MSG_SET_CODED_TEXT, const_cast<char16_t*>(TextEncode(TEXT_CANCEL)),
                     nullptr);
    const u32 salvage = FrameCreate(frame, 0x20000 | CHILD_STYLES, INV_SALVAGE_CHILD_SALVAGE,
                                    &UiCtlBtnProc, nullptr, nullptr);
    FrameSendMessage(salvage, CTLBTN_MSG_SET_CODED_TEXT,
                     const_cast<char16_t*>(TextEncode(TEXT_SALVAGE)), nullptr);
    const u32 image = FrameCreate(frame, CHILD_STYLES | CTLIMG_STYLE_FIT, INV_SALVAGE_CHILD_IMAGE,
                                  &CtlImgProc, nullptr, nullptr);
    SetCellArt(image, WINDOW_ART, 256, 64, COMPONENT_CELL, 32);
    FrameShow(image, false);
    const u32 list = FrameCreate(frame, 0x18300, INV_SALVAGE_CHILD_LIST, &CtlFrameListSelectProc,
                                 nullptr, nullptr);
    bool first = true;
    for (u32 o = 0; o < 3; ++o) {
      if (!options[o])
        continue;
      InvSalvageOption entry = {options[o]};
      CtlFrameListAddItem(list, 0x200, o, &InvSalvageOptionProc, &entry);
      if (first)
        selected = o;
      first = false;
    }
    const ItemCliData* nd = ItemCliValidate(named) ? ItemCliGetData(named) : nullptr;
    const u32 toolKind = ItemCliValidate(tool) ? ItemCliGetCode606(tool) : 0;
    if (nd && !(nd->flags & (0x100 | 0x1000)) && ItemCliGetFormula(named) != ITEM_FORMULA_NONE &&
        toolKind != 6) {
      const ItemCliData* sd = ItemCliValidate(salvaged) ? ItemCliGetData(salvaged) : nullptr;
      InvSalvageOption entry = {sd && (sd->flags & FLAG_KNOWN_COMPONENT) ? salvaged : 0};
      CtlFrameListAddItem(list, 0x200, INV_SALVAGE_COMPONENT, &InvSalvageOptionProc, &entry);
    }
    const u32 prompt = FrameCreate(frame, CHILD_STYLES, INV_SALVAGE_CHILD_PROMPT, &CtlTextMlProc,
                                   nullptr, nullptr);
    const u32 text = several ? TEXT_SEVERAL : AnyMaterial() ? TEXT_MATERIALS : TEXT_COMPONENT_ONLY;
    const char16_t* name = ItemCliValidate(named) ? ItemCliGetName(named, 255, 0) : nullptr;
    const std::u16string nameCoded = name ? name : u"";
    SetCoded(prompt, TextEncodeParams(text, TEXT_PARAM_CODED1, nameCoded.c_str()));
    FrameRegisterMessage(frame, UI_MSG_ITEM_TAKEN);
    Choose(selected);
  }
  void Choose(u32 option) {
    if (option > INV_SALVAGE_COMPONENT || (option < 3 && !options[option]))
      return;
    selected = option;
    if (const u32 odds = Child(INV_SALVAGE_CHILD_ODDS)) {
      if (option == INV_SALVAGE_COMPONENT) {
        SetCoded(odds, TextEncode(TEXT_ODDS_COMPONENT));
        FrameShow(Child(INV_SALVAGE_CHILD_IMAGE), true);
      } else {
        const u32 toolKind = ItemCliValidate(tool) ? ItemCliGetCode606(tool) : 0;
        const u32 chance = InvSalvageOdds(toolKind, TitleRank(TITLE_A) + TitleRank(TITLE_B));
        const char16_t* name = ItemCliValidate(salvaged) ? ItemCliGetName(salvaged, 1, 0) : nullptr;
        const std::u16string nameCoded = name ? name : u"";
        SetCoded(odds, TextEncodeParams(TEXT_ODDS, 1u, chance, TEXT_PARAM_CODED1,
                                        nameCoded.c_str()));
        FrameShow(Child(INV_SALVAGE_CHILD_IMAGE), false);
      }
    }
    FrameInvalidateLayout(frame);
  }
  // Destroys the window; true when it is gone.
  void Close() { FrameDestroy(frame); }
  void Salvage() {
    FrameEnable(frame, false);
    if (selected == INV_SALVAGE_COMPONENT) {
      if (AnyMaterial()) {
        UiCtlDlgAskYesNo(frame, CONFIRM_STYLES, INV_SALVAGE_CHILD_CONFIRM,
                         TextEncode(TEXT_CONFIRM));
        return;
      }
      ItemCliSalvageDone();
      if (!several)
        Close();
      return;
    }
    ItemCliSalvageChoose(selected);
    Close();
  }
};

// ---- the upgrade dialog ----

struct CUpgrade {
  u32 frame = 0;
  bool answered = false;
};

}  // namespace invsalvage_impl

u32 InvSalvageOdds(u32 toolKind, u32 rankSum) {
  if (toolKind == 6)
    return 0;
  const double odds = (0.5 - double(rankSum) * 0.03) * 100;
  // Ranks of 17 and more would give a negative figure: none is shown as 0.
  return odds <= 0 ? 0 : u32(odds);
}

u32 InvSalvageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace invsalvage_impl;
  CSalvage* self = UiCtlObjectOf<CSalvage>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CSalvage>(hdr, msg, param, [&](CSalvage& o) {
        o.frame = hdr->frameId;
        const auto* c = msg ? *static_cast<const InvSalvageCreate* const*>(msg) : nullptr;
        InvSalvageCreate none = {};
        o.Create(c ? *c : none);
      });
    case FRAME_MSG_DESTROY: {
      const bool several = self && self->several;
      const u32 result = UiCtlObjectDestroy(hdr, msg, param, self);
      if (!several) {
        u32 words[2] = {0, 0};
        FrameBroadcastMessage(UI_MSG_SALVAGE, words, nullptr);
      }
      return result;
    }
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_CLOSE_QUERY:
      // Never closed silently: closing is cancelling.
      if (param)
        *static_cast<u32*>(param) = 1;
      ItemCliSalvageCancel();
      self->Close();
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != self->frame)
        break;
      switch (n->childId) {
        case INV_SALVAGE_CHILD_LIST:
          if (n->notifyId == CTL_FRAMELIST_NOTIFY_SELECTED)
            self->Choose(n->value);
          return 0;
        case INV_SALVAGE_CHILD_SALVAGE:
          if (n->notifyId == CTLBTN_NOTIFY_CLICK)
            self->Salvage();
          return 0;
        case INV_SALVAGE_CHILD_CANCEL:
          if (n->notifyId == CTLBTN_NOTIFY_CLICK) {
            ItemCliSalvageCancel();
            self->Close();
          }
          return 0;
        case INV_SALVAGE_CHILD_CONFIRM:
          if (n->notifyId == 11) {
            ItemCliSalvageDone();
            self->Close();
          } else if (n->notifyId == 9) {
            FrameDestroy(n->frameId);
            FrameEnable(self->frame, true);
          }
          return 0;
      }
      break;
    }
    case UI_MSG_ITEM_TAKEN: {
      const u32* w = static_cast<const u32*>(msg);
      ASSERTMSG(self->tool, "m_toolId");
      if (w && self->tool && w[1] == self->tool)
        self->Close();
      return 0;
    }
    case FRAME_MSG_LAYOUT:
      return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
        float m[4] = {0, 0, width, height};
        FrameMarginsPlaceChild(
            self->Child(INV_SALVAGE_CHILD_PROMPT),
            FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_Y, m, nullptr);
        m[3] -= HALF_LINE;
        FrameMarginsPlaceChild(self->Child(INV_SALVAGE_CHILD_CANCEL),
                               FRAME_MARGINS_BOTTOM | FRAME_MARGINS_RIGHT | FRAME_MARGINS_CONSUME_X,
                               m, nullptr);
        FrameMarginsPlaceChild(self->Child(INV_SALVAGE_CHILD_SALVAGE),
                               FRAME_MARGINS_BOTTOM | FRAME_MARGINS_RIGHT, m, nullptr);
        m[0] = 0;
        m[2] = width;
        m[1] += 28 + HALF_LINE;
        if (const u32 odds = self->Child(INV_SALVAGE_CHILD_ODDS))
          FrameMarginsPlaceChild(
              odds, FRAME_MARGINS_BOTTOM | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_Y, m,
              nullptr);
        if (FrameIsShown(self->Child(INV_SALVAGE_CHILD_IMAGE)))
          FrameMarginsPlaceChild(
              self->Child(INV_SALVAGE_CHILD_IMAGE),
              FRAME_MARGINS_BOTTOM | FRAME_MARGINS_LEFT | FRAME_MARGINS_CONSUME_Y, m, nullptr);
        FrameMarginsPlaceChild(
            self->Child(INV_SALVAGE_CHILD_LIST),
            FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_FILL_HEIGHT, m, nullptr);
      });
    case FRAME_MSG_MEASURE: {
      auto* mm = static_cast<FrameMeasureMsg*>(msg);
      if (!mm || !mm->outDims)
        return 0;
      float w = 2 * BUTTON_MIN + 8, h = 28 + 2 * HALF_LINE;
      for (u32 c : {INV_SALVAGE_CHILD_PROMPT, INV_SALVAGE_CHILD_LIST, INV_SALVAGE_CHILD_ODDS,
                    INV_SALVAGE_CHILD_IMAGE}) {
        float out[2] = {};
        const float avail[2] = {mm->availWidth, 0};
        if (const u32 f = self->Child(c); f && FrameIsShown(f))
          FrameMeasure(out, f, avail);
        w = std::max(w, out[0]);
        h += out[1];
      }
      mm->outDims[0] = w;
      mm->outDims[1] = h;
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 InvSalvageOptionProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace invsalvage_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* c = msg ? *static_cast<const InvSalvageOption* const*>(msg) : nullptr;
      const u32 item = c && ItemCliValidate(c->item) ? c->item : 0;
      FrameSetData(hdr->frameId, item);
      if (item) {
        GmCtlItemImageCreate image = {0, 0, item, 0};
        FrameCreate(hdr->frameId, CHILD_STYLES, 0, &GmCtlItemImageProc, &image, nullptr);
      } else if (const u32 image = FrameCreate(hdr->frameId, CHILD_STYLES | CTLIMG_STYLE_FIT, 0,
                                               &CtlImgProc, nullptr, nullptr)) {
        SetCellArt(image, OPTION_ART, 256, 256, UNKNOWN_CELL, 64);
      }
      const u32 name = FrameCreate(hdr->frameId, CHILD_STYLES, 2, &CtlTextMlProc, nullptr, nullptr);
      FrameSetMouseFlags(name, 0, u32(-1));
      if (!item || (ItemCliGetData(item)->flags & FLAG_KNOWN_COMPONENT)) {
        SetCoded(name, TextEncode(TEXT_UNKNOWN));
      } else {
        const char16_t* n = nullptr;
        const char16_t* d = nullptr;
        ItemCliGetNameAndDescriptionEx(item, 1, 0, &n, &d);
        const std::u16string nameCoded = n ? n : u"";
        const std::u16string descCoded = d ? d : u"";
        SetCoded(name, nameCoded.c_str());
        const u32 desc = FrameCreate(hdr->frameId, CHILD_STYLES, 1, &CtlTextMlProc, nullptr, nullptr);
        FrameSetMouseFlags(desc, 0, u32(-1));
        SetCoded(desc, descCoded.c_str());
      }
      return result;
    }
    case FRAME_MSG_LAYOUT:
      return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
        const float size[2] = {INV_SLOT_WIDTH, INV_SLOT_HEIGHT};
        const float pos[2] = {0, height - INV_SLOT_HEIGHT};
        FrameSetRect(FrameGetChild(hdr->frameId, 0), pos, size);
        float m[4] = {INV_SLOT_WIDTH + HALF_LINE, 0, width, height};
        FrameMarginsPlaceChild(
            FrameGetChild(hdr->frameId, 2),
            FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_Y, m, nullptr);
        if (const u32 desc = FrameGetChild(hdr->frameId, 1))
          FrameMarginsPlaceChild(desc, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH, m, nullptr);
      });
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (!m || !m->outDims)
        return 0;
      float h = 0;
      for (u32 c : {2u, 1u}) {
        float out[2] = {};
        const float avail[2] = {m->availWidth > INV_SLOT_WIDTH ? m->availWidth - INV_SLOT_WIDTH : 0,
                                0};
        if (const u32 f = FrameGetChild(hdr->frameId, c))
          FrameMeasure(out, f, avail);
        h += out[1];
      }
      m->outDims[0] = m->availWidth > 0 ? m->availWidth : 240;
      m->outDims[1] = std::max<float>(h, INV_SLOT_HEIGHT) + 16;
      return 0;
    }
    case FRAME_MSG_MOUSE_DOWN:
      FrameNotify(hdr->frameId, 7, 0, 0);
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 InvUpgradeProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace invsalvage_impl;
  CUpgrade* self = UiCtlObjectOf<CUpgrade>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CUpgrade>(hdr, msg, param, [&](CUpgrade& o) {
        o.frame = hdr->frameId;
        const auto* c = msg ? *static_cast<const InvUpgradeCreate* const*>(msg) : nullptr;
        InvUpgradeCreate none = {};
        const InvUpgradeCreate& u = c ? *c : none;
        auto name = [](u32 item, u32 flags) {
          const char16_t* n = ItemCliValidate(item) ? ItemCliGetName(item, flags, 0) : nullptr;
          return std::u16string(n ? n : u"");
        };
        const std::u16string b = name(u.itemB, 1), a = name(u.itemA, 65);
        const u32 prompt = FrameCreate(o.frame, CHILD_STYLES, 2, &CtlTextMlProc, nullptr, nullptr);
        SetCoded(prompt, TextEncodeParams(52391, TEXT_PARAM_CODED1, b.c_str(),
                                          TEXT_PARAM_CODED1 + 1, a.c_str()));
        GmCtlItemImageCreate image = {0, 0, ItemCliValidate(u.result) ? u.result : 0, 0};
        FrameCreate(o.frame, CHILD_STYLES, 4, &GmCtlItemImageProc, &image, nullptr);
        const u32 resultName = FrameCreate(o.frame, CHILD_STYLES, 5, &CtlTextMlProc, nullptr, nullptr);
        SetCoded(resultName, name(u.result, 65).c_str());
        const u32 desc = FrameCreate(o.frame, CHILD_STYLES, 3, &CtlTextMlProc, nullptr, nullptr);
        const char16_t* full = ItemCliValidate(u.result) ? ItemCliGetNameEx(u.result, 69, 0) : nullptr;
        SetCoded(desc, full ? full : u"");
        const u32 cancel = FrameCreate(o.frame, 0x20300, 0, &UiCtlBtnProc, nullptr, nullptr);
        FrameSendMessage(cancel, CTLBTN_MSG_SET_CODED_TEXT, const_cast<char16_t*>(TextEncode(24)),
                         nullptr);
        const u32 accept = FrameCreate(o.frame, 0x20300, 1, &UiCtlBtnProc, nullptr, nullptr);
        FrameSendMessage(accept, CTLBTN_MSG_SET_CODED_TEXT,
                         const_cast<char16_t*>(TextEncode(39909)), nullptr);
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_CLOSE_QUERY:
      if (!self->answered) {
        self->answered = true;
        ItemCliUpgradeDecline();
      }
      break;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != self->frame || n->notifyId != CTLBTN_NOTIFY_CLICK)
        break;
      if (n->childId == 0) {
        FrameClose(self->frame);
      } else if (n->childId == 1 && !self->answered) {
        self->answered = true;
        ItemCliUpgradeAccept();
        FrameDestroy(self->frame);
      }
      return 0;
    }
    case FRAME_MSG_LAYOUT:
      return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
        const u32 f = self->frame;
        float m[4] = {HALF_LINE, HALF_LINE, width, height - HALF_LINE};
        FrameMarginsPlaceChild(
            FrameGetChild(f, 2),
            FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_Y, m, nullptr);
        m[3] -= HALF_LINE;
        float b[4] = {m[0], m[1], m[2], m[3]};
        FrameMarginsPlaceChild(FrameGetChild(f, 0),
                               FRAME_MARGINS_BOTTOM | FRAME_MARGINS_RIGHT | FRAME_MARGINS_CONSUME_X,
                               b, nullptr);
        FrameMarginsPlaceChild(FrameGetChild(f, 1), FRAME_MARGINS_BOTTOM | FRAME_MARGINS_RIGHT, b,
                               nullptr);
        const float size[2] = {52, 64};
        const float pos[2] = {m[0], m[3] - 64};
        FrameSetRect(FrameGetChild(f, 4), pos, size);
        float r[4] = {m[0] + 52 + HALF_LINE, m[1], m[2], m[3]};
        FrameMarginsPlaceChild(
            FrameGetChild(f, 5),
            FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_Y, r, nullptr);
        r[3] -= HALF_LINE;
        FrameMarginsPlaceChild(FrameGetChild(f, 3), FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH, r,
                               nullptr);
      });
    case FRAME_MSG_MEASURE: {
      auto* mm = static_cast<FrameMeasureMsg*>(msg);
      if (mm && mm->outDims) {
        mm->outDims[0] = std::max(mm->availWidth, 320.0f);
        mm->outDims[1] = 200;
      }
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
