// The gold display, its coin icons and the storage limits.
#include "game/ui/game/gmgold.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/str.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/text/text.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlobject.h"
#include "game/ui/uitip.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmgold_impl {

constexpr u32 TEXT_STYLES = 0xA8300;
constexpr u32 TEXT_LAYOUT_FLAGS = 16;
constexpr float ICON_MAX = 32;
constexpr float PLATINUM_GAP = 4;
constexpr float DRAG_SIZE = 32;
constexpr u32 ICON_LAYER = 5;
// The coins are round: their art's see-through corners are blended over
// whatever lies behind (a panel, a list row), not drawn as black squares.
constexpr u32 COINS_TEX_OP = 7;
constexpr u32 COINS_TEX_VALUE = 18;

HFrameImageList s_coins = nullptr;
u32 s_coinRefs = 0;

void SetArtCursor(u32 frame, u32 fileId, const u32* hotspot) {
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(fileId, name);
  if (hotspot)
    FrameSetCursorFileEx(frame, name, hotspot);
  else
    FrameSetCursorFile(frame, name);
}

// ---- the display ----------------------------------------------------------------

struct CGold {
  u32 frame = 0;
  u32 styles = 0;
  u32 amount = 0;

  u32 Child(u32 id) const { return FrameGetChild(frame, id); }
  bool Label() const { return (styles & GM_GOLD_STYLE_LABEL) != 0; }
  bool PlatinumShown() const {
    return !Label() &&
           (amount >= GM_GOLD_PER_PLATINUM || (styles & GM_GOLD_STYLE_ALWAYS_PLATINUM));
  }

  void CreateText(u32 id, const char16_t* coded) {
    const u32 text = FrameCreate(frame, TEXT_STYLES, id, &CtlTextProc,
                                 const_cast<char16_t*>(coded), nullptr);
    FrameSendMessage(text, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(TEXT_LAYOUT_FLAGS), nullptr);
    const u32 color = GM_GOLD_COLOR_NORMAL;
    FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&color), nullptr);
  }

  void Create() {
    styles = FrameTestStyles(frame, 0xFFFFFFFF);
    const bool carried = styles & GM_GOLD_STYLE_AFFORD;
    const bool account = styles & GM_GOLD_STYLE_AFFORD_ACCOUNT;
    ASSERTMSG(!(carried && account), "!(showAffordability && showAffordabilityWithAccount)");
    FrameSetMouseFlags(frame, 0, 0xFFFFFFFF);
    CreateText(GM_GOLD_CHILD_GOLD_TEXT, TextEncode(1));
    CreateText(GM_GOLD_CHILD_PLATINUM_TEXT, TextEncode(1));
    if (Label())
      CreateText(GM_GOLD_CHILD_LABEL, TextEncode(GM_GOLD_TEXT_LABEL));
    u32 iconStyles = 0;
    if (!(styles & GM_GOLD_STYLE_NO_DRAG)) {
      if (styles & GM_GOLD_STYLE_CARRIED)
        iconStyles = GM_GOLD_ICON_DRAG_CARRIED;
      else if (styles & GM_GOLD_STYLE_STORED)
        iconStyles = GM_GOLD_ICON_DRAG_STORED;
    }
    FrameCreate(frame, iconStyles, GM_GOLD_CHILD_GOLD_ICON, &GmGoldIconProc,
                FrameMsgValue(GM_GOLD_CELL_GOLD), nullptr);
    FrameCreate(frame, iconStyles, GM_GOLD_CHILD_PLATINUM_ICON, &GmGoldIconProc,
                FrameMsgValue(GM_GOLD_CELL_PLATINUM), nullptr);
    if (styles & GM_GOLD_STYLE_CARRIED) {
      FrameRegisterMessage(frame, UI_MSG_ITEM_GOLD_CARRIED);
      SetAmount(GmGoldCarried());
    } else if (styles & GM_GOLD_STYLE_STORED) {
      FrameRegisterMessage(frame, UI_MSG_ITEM_GOLD_STORED);
      SetAmount(GmGoldStored());
    } else {
      SetAmount(0);
    }
    if (carried)
      FrameRegisterMessage(frame, UI_MSG_ITEM_GOLD_CARRIED);
    if (account) {
      FrameRegisterMessage(frame, UI_MSG_ITEM_GOLD_CARRIED);
      FrameRegisterMessage(frame, UI_MSG_ITEM_GOLD_STORED);
    }
  }

  void SetNumber(u32 id, u32 value) {
    const std::u16string coded = TextEncodeParams(GM_GOLD_TEXT_NUMBER, TEXT_PARAM_NUM1, value);
    CtlTextSetCodedText(Child(id), coded.c_str());
  }

  void SetAmount(u32 value) {
    amount = value;
    const bool platinum = PlatinumShown();
    FrameShow(Child(GM_GOLD_CHILD_PLATINUM_TEXT), platinum);
    FrameShow(Child(GM_GOLD_CHILD_PLATINUM_ICON), platinum);
    FrameShow(Child(GM_GOLD_CHILD_GOLD_TEXT), true);
    FrameShow(Child(GM_GOLD_CHILD_GOLD_ICON), true);
    if (Label()) {
      SetNumber(GM_GOLD_CHILD_GOLD_TEXT, amount);
    } else {
      SetNumber(GM_GOLD_CHILD_GOLD_TEXT, amount % GM_GOLD_PER_PLATINUM);
      SetNumber(GM_GOLD_CHILD_PLATINUM_TEXT, amount / GM_GOLD_PER_PLATINUM);
    }
    if (styles & (GM_GOLD_STYLE_AFFORD | GM_GOLD_STYLE_AFFORD_ACCOUNT))
      Recolour();
    FrameInvalidateLayout(frame);
  }

  void Recolour() {
    u64 affordable = 0;
    if (styles & GM_GOLD_STYLE_AFFORD)
      affordable = GmGoldCarried();
    else if (styles & GM_GOLD_STYLE_AFFORD_ACCOUNT)
      affordable = u64(GmGoldCarried()) + GmGoldStored();
    const u32 color = affordable < amount ? GM_GOLD_COLOR_UNAFFORDABLE : GM_GOLD_COLOR_NORMAL;
    for (u32 id : {GM_GOLD_CHILD_GOLD_TEXT, GM_GOLD_CHILD_PLATINUM_TEXT, GM_GOLD_CHILD_LABEL})
      if (const u32 text = Child(id))
        FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&color), nullptr);
  }

  void OnGold(u32 msgId, const void* payload) {
    const bool follows = ((styles & GM_GOLD_STYLE_CARRIED) && msgId == UI_MSG_ITEM_GOLD_CARRIED) ||
                         (!(styles & GM_GOLD_STYLE_CARRIED) && (styles & GM_GOLD_STYLE_STORED) &&
                          msgId == UI_MSG_ITEM_GOLD_STORED);
    if (follows && payload) {
      u32 words[2];
      std::memcpy(words, payload, sizeof(words));
      SetAmount(words[1]);
    } else if (styles & (GM_GOLD_STYLE_AFFORD | GM_GOLD_STYLE_AFFORD_ACCOUNT)) {
      Recolour();
    }
  }

  float TextWidth(u32 id, float h) const {
    const u32 text = Child(id);
    if (!text || !FrameIsShown(text))
      return 0;
    float out[2] = {};
    const float avail[2] = {100000, h};
    FrameMeasure(out, text, avail);
    return std::max(0.0f, out[0]);
  }
  float TextHeight(u32 id, float h) const {
    const u32 text = Child(id);
    if (!text || !FrameIsShown(text))
      return 0;
    float out[2] = {};
    const float avail[2] = {100000, h};
    FrameMeasure(out, text, avail);
    return out[1];
  }

  static void Put(u32 child, float x, float y, float w, float h) {
    if (!child)
      return;
    const float pos[2] = {x, y}, size[2] = {w, h};
    FrameSetRect(child, pos, size);
  }

  void Layout(float width, float height) {
    const float h = std::min(height, ICON_MAX);
    const bool platinum = PlatinumShown();
    const float goldW = TextWidth(GM_GOLD_CHILD_GOLD_TEXT, h);
    const float platW = platinum ? TextWidth(GM_GOLD_CHILD_PLATINUM_TEXT, h) : 0;
    const float labelW = TextWidth(GM_GOLD_CHILD_LABEL, h);
    const u32 goldText = Child(GM_GOLD_CHILD_GOLD_TEXT), goldIcon = Child(GM_GOLD_CHILD_GOLD_ICON);
    const u32 platText = Child(GM_GOLD_CHILD_PLATINUM_TEXT);
    const u32 platIcon = Child(GM_GOLD_CHILD_PLATINUM_ICON), label = Child(GM_GOLD_CHILD_LABEL);
    if (styles & GM_GOLD_STYLE_LEFT) {
      float x = 0;
      if (platinum) {
        Put(platText, x, -1, platW, h);
        x += platW;
        Put(platIcon, x, 0, h, h);
        x += h + PLATINUM_GAP;
      }
      Put(goldText, x, -1, goldW, h);
      x += goldW;
      Put(goldIcon, x, 0, h, h);
      x += h;
      Put(label, x, -1, labelW, h);
      return;
    }
    float right = width - labelW;
    Put(label, right, -1, labelW, h);
    right -= h;
    Put(goldIcon, right, 0, h, h);
    right -= goldW;
    Put(goldText, right, -1, goldW, h);
    if (platinum) {
      right -= PLATINUM_GAP + h;
      Put(platIcon, right, 0, h, h);
      right -= platW;
      Put(platText, right, -1, platW, h);
    }
  }

  void Measure(float availHeight, float out[2]) const {
    const float h = std::min(availHeight > 0 ? availHeight : ICON_MAX, ICON_MAX);
    const bool platinum = PlatinumShown();
    const float goldW = TextWidth(GM_GOLD_CHILD_GOLD_TEXT, h);
    const float labelW = TextWidth(GM_GOLD_CHILD_LABEL, h);
    out[0] = h + goldW + labelW + (platinum ? h + PLATINUM_GAP +
                                                  TextWidth(GM_GOLD_CHILD_PLATINUM_TEXT, h)
                                            : 0);
    float tall = h;
    tall = std::max(tall, TextHeight(GM_GOLD_CHILD_GOLD_TEXT, h));
    tall = std::max(tall, TextHeight(GM_GOLD_CHILD_LABEL, h));
    if (platinum)
      tall = std::max(tall, TextHeight(GM_GOLD_CHILD_PLATINUM_TEXT, h));
    out[1] = tall;
  }
};

// ---- a coin icon ----------------------------------------------------------------

struct CGoldIcon {
  u32 frame = 0;
  u32 cell = 0;
  u32 dragKind = 0;  // 0 when not a drag source
  bool dragging = false;
  HFrameImageList coins = nullptr;

  u32 Gold() const {
    return dragKind == GM_DRAG_GOLD_CARRIED ? GmGoldCarried() : GmGoldStored();
  }
  void RefreshCursor() {
    if (dragKind && Gold()) {
      const u32 hotspot[2] = {7, 14};
      SetArtCursor(frame, GM_GOLD_CURSOR_GRAB, hotspot);
    } else {
      FrameClearCursor(frame);
    }
  }
  void BeginDrag(const FrameMouseMsg* m) {
    if (!dragKind || !Gold() || m->button != 0)
      return;
    ASSERTMSG(!dragging, "!m_dragModel");
    if (dragging)
      return;
    // The coin follows the pointer, held where it was grabbed.
    float rect[4];
    FrameGetRect(rect, frame);
    const float w = rect[2] - rect[0], h = rect[3] - rect[1];
    const float size[2] = {DRAG_SIZE, DRAG_SIZE};
    const float hotspot[2] = {w > 0 ? m->x / w * DRAG_SIZE : DRAG_SIZE / 2,
                              h > 0 ? m->y / h * DRAG_SIZE : DRAG_SIZE / 2};
    CtlImageListCell image = {coins, cell};
    FrameCreateDragFrame(0, &CtlImageListProc, coins ? &image : nullptr, size, hotspot);
    dragging = true;
    FrameDragBegin(frame, m->button, 0, dragKind, nullptr, 0);
  }
  void OnDragMove(const FrameDragMsg* d) {
    if (d && d->accept > 0) {
      SetArtCursor(frame, GM_GOLD_CURSOR_ACCEPT, nullptr);
    } else {
      SetArtCursor(frame, GM_GOLD_CURSOR_REFUSE, nullptr);
      SetArtCursor(FrameGetParent(frame), GM_GOLD_CURSOR_REFUSE_FRAME, nullptr);
    }
  }
  void EndDrag(const FrameDragMsg* d) {
    ASSERTMSG(dragging, "m_dragModel");
    RefreshCursor();
    FrameDestroyDragFrame();
    dragging = false;
    FrameNotify(frame, GM_GOLD_NOTIFY_DRAG_END, 0, reinterpret_cast<unsigned_ptr>(d));
  }
};

}  // namespace gmgold_impl

// ---- public -----------------------------------------------------------------------

u32 GmGoldCarried() {
  return ItemCliHasInventory() ? ItemCliGetGold() : 0;
}

u32 GmGoldStored() {
  return ItemCliHasInventory() ? ItemCliGetGoldStorage() : 0;
}

HFrameImageList GmGoldCoinsAddRef() {
  using namespace gmgold_impl;
  if (!s_coinRefs++) {
    char16_t art[FILE_ID_MAX_PATH];
    FileIdToName(GM_GOLD_ART_COINS, art);
    s_coins = FrameImageListCreate(GR_FORMAT_ARGB_8888, COINS_TEX_OP, COINS_TEX_VALUE,
                                   Coord2u{32, 32}, Coord2u{64, 32}, art, 2);
  }
  return s_coins;
}

void GmGoldCoinsRelease() {
  using namespace gmgold_impl;
  ASSERTMSG(s_coinRefs, "s_coinRefs");
  if (!s_coinRefs || --s_coinRefs)
    return;
  HandleCloseSafe(s_coins);
  s_coins = nullptr;
}

void GmGoldSetCoinTooltip(u32 frame, u32 cell) {
  const std::u16string tip =
      TextEncode(cell == GM_GOLD_CELL_PLATINUM ? GM_GOLD_TEXT_PLATINUM_TIP : GM_GOLD_TEXT_GOLD_TIP);
  FrameSetTooltip(frame, 0, &UiTipTextProc, const_cast<char16_t*>(tip.c_str()),
                  u32((tip.size() + 1) * sizeof(char16_t)));
}

u32 GmGoldGetDepositMax() {
  const u32 carried = GmGoldCarried(), stored = GmGoldStored();
  if (stored >= GM_GOLD_STORED_MAX)
    return 0;
  return std::min(carried, GM_GOLD_STORED_MAX - stored);
}

u32 GmGoldGetWithdrawMax() {
  const u32 carried = GmGoldCarried(), stored = GmGoldStored();
  if (carried >= GM_GOLD_CARRIED_MAX)
    return 0;
  return std::min(stored, GM_GOLD_CARRIED_MAX - carried);
}

u32 GmGoldProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmgold_impl;
  CGold* self = UiCtlObjectOf<CGold>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CGold>(hdr, msg, param, [&](CGold& o) {
        o.frame = hdr->frameId;
        o.Create();
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case GM_GOLD_MSG_SET_AMOUNT:
      self->SetAmount(FrameMsgValueOf(msg));
      return 0;
    case GM_GOLD_MSG_GET_AMOUNT:
      if (param)
        *static_cast<u32*>(param) = self->amount;
      return 0;
    case UI_MSG_ITEM_GOLD_CARRIED:
    case UI_MSG_ITEM_GOLD_STORED:
      self->OnGold(hdr->msgId, msg);
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && (n->childId == GM_GOLD_CHILD_GOLD_ICON || n->childId == GM_GOLD_CHILD_PLATINUM_ICON) &&
          n->notifyId == GM_GOLD_NOTIFY_DRAG_END) {
        FrameNotify(hdr->frameId, GM_GOLD_NOTIFY_DRAG_END, 0, n->param);
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT:
      return UiCtlObjectLayout(hdr, msg, param, self);
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (m && m->outDims)
        self->Measure(m->availHeight, m->outDims);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmGoldIconProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmgold_impl;
  CGoldIcon* self = UiCtlObjectOf<CGoldIcon>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 cellIndex = msg ? FrameMsgValueOf(*static_cast<void**>(msg)) : 0;
      HFrameImageList coins = GmGoldCoinsAddRef();
      CtlImageListCell image = {coins, std::min(cellIndex, GM_GOLD_CELL_GOLD)};
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      auto* object = new CGoldIcon;
      object->frame = hdr->frameId;
      object->cell = image.index;
      object->coins = coins;
      const u32 styles = hdr->styles;
      if (styles & GM_GOLD_ICON_DRAG_CARRIED)
        object->dragKind = GM_DRAG_GOLD_CARRIED;
      else if (styles & GM_GOLD_ICON_DRAG_STORED)
        object->dragKind = GM_DRAG_GOLD_STORED;
      *hdr->param = reinterpret_cast<unsigned_ptr>(object);
      const u32 frame = hdr->frameId;
      GmGoldSetCoinTooltip(frame, object->cell);
      if (!object->dragKind) {
        FrameEnable(frame, false);
      } else {
        FrameRegisterMessage(frame, UI_MSG_ITEM_GOLD_CARRIED);
        FrameRegisterMessage(frame, UI_MSG_ITEM_GOLD_STORED);
        object->RefreshCursor();
      }
      return result;
    }
    case FRAME_MSG_DESTROY: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (self) {
        if (self->dragging)
          FrameDestroyDragFrame();
        delete self;
        GmGoldCoinsRelease();
      }
      *hdr->param = 0;
      return result;
    }
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case UI_MSG_ITEM_GOLD_CARRIED:
    case UI_MSG_ITEM_GOLD_STORED:
      self->RefreshCursor();
      return 0;
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && self->coins && (done->invalidLayers & (1u << ICON_LAYER)))
        FrameAddImageListContent(hdr->frameId, done->clientRect, self->coins, self->cell,
                                 ICON_LAYER, nullptr);
      break;
    }
    case FRAME_MSG_MOUSE_DOWN:
      if (const auto* m = static_cast<const FrameMouseMsg*>(msg))
        self->BeginDrag(m);
      return 0;
    case FRAME_MSG_DRAG_SOURCE_MOVE:
      self->OnDragMove(static_cast<const FrameDragMsg*>(msg));
      return 0;
    case FRAME_MSG_DRAG_SOURCE:
      self->EndDrag(static_cast<const FrameDragMsg*>(msg));
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
