// The item image control. Every picture is art of the data archive cut into
// cells, drawn as quads in the control's unit square scaled by its height;
// the item's icon comes from the icon caches.
#include "game/ui/game/controls/gmctlitemimage.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctllayout.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grmaterial.h"
#include "game/composite/composite.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/item/cli/itemcli.h"
#include "game/pref/pref.h"
#include "game/ui/game/controls/gmtipitem.h"
#include "game/ui/uiicon.h"

// Named after the file: the library's files compile in batches.
namespace gmctlitemimage_impl {

constexpr u32 ART_BACKGROUND = 108152;
constexpr u32 ART_HOTKEY = 143031;
constexpr u32 ART_FRAME = 108154;
constexpr u32 ART_DIGITS = 107278;  // also mark A (cell 11)
constexpr u32 ART_MARK_B = 337391;
constexpr u32 ART_FIXED_ICON = 197730;
constexpr u32 ART_LOADING = 257172;  // one 56 x 56 cell of a 64 x 64 art
constexpr u32 MARK_A_CELL = 11;
// Words of the PvP tables' records.
constexpr u32 PVP_ITEM_FLAGS = 5;
constexpr u32 PVP_ITEM_FILE = 6;
constexpr u32 PVP_UNLOCK_FILE = 0;
constexpr u32 PVP_UNLOCK_FLAGS = 3;
// The wait child.
constexpr u32 WAIT_CHILD = 0;
constexpr u32 WAIT_STYLES = 128;
constexpr u32 WAIT_TIMER = 0;
constexpr float WAIT_POLL_SECONDS = 0.1f;
constexpr float WAIT_FADE_SECONDS = 0.75f;
constexpr u32 NOTIFY_LOADED = 6;
constexpr u32 PREF_FLAG_ITEM_COLOURS = 88;
constexpr float SCALE = 1.1111112f;

// The layer value of the art drawn over other parts: it blends by alpha.
constexpr u32 TEX_OP_BLEND = 7;

struct Quad {
  float rect[4];  // in the unit square, x right, y up
};
constexpr Quad BACKGROUND = {{0, 0, 0.734375f, 1}};
constexpr Quad HOTKEY = {{0.34375f, -0.03125f, 0.84375f, 0.46875f}};
constexpr Quad ICON = {{0, 0, 0.8125f, 1}};
constexpr Quad MARK_A = {{0.4375f, 0.0625f, 0.75f, 0.375f}};
constexpr Quad MARK_B = {{0.3125f, 0, 0.8125f, 0.5f}};
constexpr float DIGIT_X[4] = {0, 0.1875f, 0.375f, 0.5625f};

struct ItemImage {
  ItemImage() { CLayoutInit(&layout); }
  ~ItemImage() { CLayoutFree(&layout); }
  u32 frameId = 0;
  Ui::CLayout layout;
  u32 flags = 0;
  u32 hotkey = 0;
  u32 itemId = 0;
  float size[2] = {1, 1};
  u32 extra = 0;
  s32 stackOverride = GM_CTL_ITEM_NO_OVERRIDE;
  u32 type = GM_CTL_ITEM_NO_TYPE;
};

ItemImage* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<ItemImage*>(*hdr->param) : nullptr;
}

// Every layer the control draws on is rebuilt with layer 5, which starts
// the drawing.
constexpr u32 DRAWN_LAYERS = (1u << 1) | (1u << 2) | (1u << 4) | (1u << 5) | (1u << 6);
void Redraw(u32 frameId) { FrameClearContentLayers(frameId, DRAWN_LAYERS); }

// A cell of an art file over a quad of the unit square scaled by s.
void AddCell(u32 frameId, const Quad& q, float s, u32 fileId, const u32 artDims[2],
             const u32 cellDims[2], u32 cell, u32 layer, u32 texOp, u32 colour = 0) {
  const float rect[4] = {q.rect[0] * s, q.rect[1] * s, q.rect[2] * s, q.rect[3] * s};
  const u32 columns = std::max<u32>(1, artDims[0] / cellDims[0]);
  const float pos[2] = {float((cell % columns) * cellDims[0]), float((cell / columns) * cellDims[1])};
  const float size[2] = {float(cellDims[0]), float(cellDims[1])};
  char16_t art[3];
  FileIdToName(fileId, art);
  HGrModel model = nullptr;
  FrameAddArtContent(frameId, rect, art, Coord2u{artDims[0], artDims[1]}, pos, size, texOp, 0,
                     layer, &model);
  if (model && colour)
    GrModelSetColor(model, &colour);
  HandleCloseSafe(model);
}

u32 Quantity(const ItemImage* c) {
  if (c->stackOverride != GM_CTL_ITEM_NO_OVERRIDE)
    return u32(c->stackOverride);
  return c->itemId && c->type == 0 ? ItemCliGetQuantity(c->itemId) : 0;
}

HGrTexture IconTexture(const ItemImage* c) {
  switch (c->type) {
    case 0:
      return UiIconGetItemImage(c->itemId);
    case 1:
      return UiIconGetPvpItemImage(c->itemId, c->extra);
    case 2:
      return UiIconGetUnlockImage(c->itemId);
  }
  return nullptr;
}

void AddIcon(const ItemImage* c, float s) {
  const float rect[4] = {ICON.rect[0] * s, ICON.rect[1] * s, ICON.rect[2] * s, ICON.rect[3] * s};
  const u8 alpha = (c->flags & GM_CTL_ITEM_FLAG_DIM) ? 192 : 255;
  HGrModel model = nullptr;
  if (c->flags & GM_CTL_ITEM_FLAG_FIXED_ICON) {
    char16_t art[3];
    FileIdToName(ART_FIXED_ICON, art);
    const float pos[2] = {0, 0};
    const float size[2] = {52, 64};
    FrameAddArtContent(c->frameId, rect, art, Coord2u{64, 64}, pos, size, TEX_OP_BLEND, 0, 2,
                       &model);
  } else {
    HGrTexture texture = IconTexture(c);
    ASSERTMSG(texture, "iconTexture");
    if (!texture)
      return;
    // The interface's material flags for pictures over others: the flags
    // 994 with layer value 410 draw nothing on this graphics core.
    const u32 texOp = TEX_OP_BLEND;
    HGrMaterial material = GrMaterialCreate(1, &texture, &texOp, nullptr, nullptr, nullptr,
                                            0x3E0, 0);
    HandleClose(texture);
    if (!material)
      return;
    const float uv[2] = {0, 0};
    const float uvDims[2] = {0.8125f, 1};
    FrameAddModelContent(c->frameId, rect, material, uv, uvDims, 2, &model);
    HandleClose(material);
  }
  if (model) {
    if (alpha < 255)
      GrModelSetAlpha(model, alpha);
    HandleClose(model);
  }
}

void Render(ItemImage* c, float height) {
  const u32 f = c->frameId;
  const float s = height * SCALE;
  const u32 slotArt[2] = {128, 128};
  const u32 slotCell[2] = {52, 64};
  if (!(c->flags & GM_CTL_ITEM_FLAG_NO_BACKGROUND)) {
    const u32 cell = (c->flags & GM_CTL_ITEM_FLAG_BACKGROUND_2) ? 2
                     : (c->flags & GM_CTL_ITEM_FLAG_CELL_3)     ? 3
                                                                : 0;
    // With the preference on, an item's kind tints the plain slot.
    const u32 colour = c->itemId && cell == 0 && PrefIsInitialized() &&
                               PrefGetFlag(PREF_FLAG_ITEM_COLOURS)
                           ? GmCtlItemImageFlagColour(GmCtlItemImageSlotFlags(c->itemId, c->type))
                           : 0;
    AddCell(f, BACKGROUND, s, ART_BACKGROUND, slotArt, slotCell, cell, 1, 0, colour);
  }
  const u32 frameCell = (c->flags & GM_CTL_ITEM_FLAG_CELL_3)    ? 3
                        : (c->flags & GM_CTL_ITEM_FLAG_DIM)     ? 2
                        : (c->flags & GM_CTL_ITEM_FLAG_FRAME_1) ? 1
                                                                : 0;
  AddCell(f, BACKGROUND, s, ART_FRAME, slotArt, slotCell, frameCell, 4, TEX_OP_BLEND);
  if (!c->itemId)
    return;
  AddIcon(c, s);
  const u32 markArt[2] = {128, 64};
  const u32 digitCell[2] = {20, 20};
  if (c->flags & GM_CTL_ITEM_FLAG_MARK_B) {
    const u32 whole[2] = {32, 32};
    AddCell(f, MARK_B, s, ART_MARK_B, whole, whole, 0, 5, TEX_OP_BLEND);
  } else if (c->flags & GM_CTL_ITEM_FLAG_MARK_A) {
    AddCell(f, MARK_A, s, ART_DIGITS, markArt, digitCell, MARK_A_CELL, 5, TEX_OP_BLEND);
  }
  u32 hotkeyCell = 0;
  if (c->hotkey && GmCtlItemImageHotkeyCell(c->hotkey, &hotkeyCell)) {
    const u32 cells[2] = {24, 24};
    AddCell(f, HOTKEY, s, ART_HOTKEY, slotArt, cells, hotkeyCell, 5, TEX_OP_BLEND);
  }
  if (c->flags & GM_CTL_ITEM_FLAG_STACK) {
    ASSERTMSG(c->itemId, "m_itemId");
    const std::vector<u32> digits = GmCtlItemImageStackDigits(Quantity(c));
    for (size_t i = 0; i < digits.size() && i < 4; ++i) {
      const Quad q = {{DIGIT_X[i], 0.625f, DIGIT_X[i] + 0.3125f, 0.9375f}};
      AddCell(f, q, s, ART_DIGITS, markArt, digitCell, digits[i], 6, TEX_OP_BLEND);
    }
  }
  // The item's model is not in the archive yet: the wait child shows the
  // loading picture until it arrives.
  if (c->type < GM_CTL_ITEM_TYPES && !GmCtlItemImageIsLoaded(c->itemId, c->type) &&
      !FrameGetChild(f, WAIT_CHILD)) {
    GmCtlItemImageWait wait = {c->itemId, c->type};
    const u32 child = FrameCreate(f, WAIT_STYLES, WAIT_CHILD, &GmCtlItemImageWaitProc, &wait,
                                  nullptr);
    if (child) {
      FrameSetLayer(child, 1);
      FrameSetMouseFlags(child, 0, u32(-1));
    }
  }
}

void SetTooltip(const ItemImage* c) {
  GmItemImageSetTooltip(c->frameId, c->flags, c->itemId, c->stackOverride, c->type);
}

// A PvP item without a model shows nothing.
bool PvpItemHasModel(u32 item) {
  if (item >= ITEM_PVP_ITEM_COUNT)
    return false;
  const u32* row = ConstItemPvpGetItem(item);
  if (!row)
    return false;
  const u32 file = row[PVP_ITEM_FILE];
  if (row[PVP_ITEM_FLAGS] & ITEM_FLAG_COMPOSITE)
    return file && CompositeGetGeometry(file) != 0;
  return file != 0;
}

struct WaitObject {
  u32 frameId = 0;
  u32 itemId = 0;
  u32 type = 0;
};

WaitObject* WaitOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<WaitObject*>(*hdr->param) : nullptr;
}

HFrameImageList& WaitImages() {
  static HFrameImageList s_imageList = nullptr;
  return s_imageList;
}

void Create(const FrameMsgHeader* hdr, const void* createParam) {
  ASSERTMSG(hdr->param && !*hdr->param, "!obj");
  if (!hdr->param || *hdr->param)
    return;
  auto* c = new ItemImage();
  c->frameId = hdr->frameId;
  if (const auto* p = static_cast<const GmCtlItemImageCreate*>(createParam)) {
    c->flags = p->flags;
    c->extra = p->extra;
    c->itemId = p->itemId;
    c->type = p->type;
  }
  *hdr->param = reinterpret_cast<unsigned_ptr>(c);
  // The layout object: the wait child covers the control.
  CLayoutSetFrame(&c->layout, c->frameId);
  CLayoutBeginGroup(&c->layout, Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_FILL, true);
  CLayoutAddControl(&c->layout, WAIT_CHILD, Ui::CLayout::PLACE_FILL, Ui::CLayout::PLACE_FILL,
                    true);
  CLayoutEndGroup(&c->layout);
  SetTooltip(c);
}

}  // namespace gmctlitemimage_impl

bool GmCtlItemImageIsLoaded(u32 itemId, u32 type) {
  using namespace gmctlitemimage_impl;
  ASSERTMSG(itemId && type < GM_CTL_ITEM_TYPES, "itemId && type < GM_CTL_ITEM_TYPES");
  if (!itemId || type >= GM_CTL_ITEM_TYPES)
    return true;  // nothing to wait for
  u32 file = 0, flags = 0;
  switch (type) {
    case 0:
      if (const ItemCliData* data = ItemCliGetData(itemId)) {
        file = data->fileId;
        flags = data->flags;
      }
      break;
    case 1:
      if (itemId < ITEM_PVP_ITEM_COUNT) {
        if (const u32* row = ConstItemPvpGetItem(itemId)) {
          file = row[PVP_ITEM_FILE];
          flags = row[PVP_ITEM_FLAGS];
        }
      }
      break;
    case 2:
      if (itemId < ITEM_PVP_UNLOCKS) {
        if (const u32* row = ConstItemPvpGetUnlock(itemId)) {
          file = row[PVP_UNLOCK_FILE];
          flags = row[PVP_UNLOCK_FLAGS];
        }
      }
      break;
  }
  if (flags & ITEM_FLAG_COMPOSITE)
    file = file ? CompositeGetGeometry(file) : 0;
  return file && FileIdExists(nullptr, file, 0);
}

u32 GmCtlItemImageWaitProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlitemimage_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
      if (!WaitImages()) {
        char16_t art[3];
        FileIdToName(ART_LOADING, art);
        WaitImages() = FrameImageListCreate(GR_FORMAT_ARGB_8888, TEX_OP_BLEND, 410,
                                            Coord2u{56, 56}, Coord2u{64, 64}, art, 1);
      }
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(WaitImages());
      WaitImages() = nullptr;
      return 0;
    case FRAME_MSG_CREATE: {
      ASSERTMSG(hdr->param && !*hdr->param, "!obj");
      const auto* create =
          msg ? static_cast<const GmCtlItemImageWait*>(*static_cast<void* const*>(msg)) : nullptr;
      ASSERTMSG(create, "msg.createParam");
      if (!create || !hdr->param || *hdr->param)
        return FrameCallBaseProc(hdr, msg, param);
      ASSERTMSG(create->itemId, "m_itemId");
      ASSERTMSG(create->type < GM_CTL_ITEM_TYPES, "m_type < GM_CTL_ITEM_TYPES");
      auto* w = new WaitObject{hdr->frameId, create->itemId, create->type};
      *hdr->param = reinterpret_cast<unsigned_ptr>(w);
      FrameSetTimer(hdr->frameId, WAIT_TIMER, WAIT_POLL_SECONDS);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      delete WaitOf(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && (done->invalidLayers & 1u) && WaitImages())
        FrameAddImageListContent(hdr->frameId, done->clientRect, WaitImages(), 0, 0, nullptr);
      break;
    }
    case FRAME_MSG_TIMER: {
      const auto* timer = static_cast<const FrameTimerMsg*>(msg);
      WaitObject* w = WaitOf(hdr);
      if (!w || !timer || timer->timerId != WAIT_TIMER)
        break;
      if (w->type < GM_CTL_ITEM_TYPES && w->itemId &&
          !GmCtlItemImageIsLoaded(w->itemId, w->type)) {
        FrameSetTimer(hdr->frameId, WAIT_TIMER, WAIT_POLL_SECONDS);
        return 0;
      }
      const u32 frame = hdr->frameId;
      FrameFadeOpacity(frame, 1, 0, WAIT_FADE_SECONDS, FRAME_FADE_DESTROY);
      FrameNotify(frame, NOTIFY_LOADED, 0, 0);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

void GmItemImageSetTooltip(u32 frameId, u32 stateFlags, u32 item, s32 variant, u32 type) {
  if (stateFlags & GM_CTL_ITEM_FLAG_NO_TOOLTIP)
    return;
  if (!item) {
    FrameClearTooltip(frameId);
    return;
  }
  switch (type) {
    case 0:
      if (variant == GM_CTL_ITEM_NO_OVERRIDE) {
        GmTipItemCreate create = {item, GM_TIP_ITEM_FLAGS_ALL};
        FrameSetTooltip(frameId, GM_TIP_ITEM_STYLE_LEVEL, &GmTipItemProc, &create, sizeof create);
      } else {
        GmTipItemExCreate create = {item, u32(variant), GM_TIP_ITEM_FLAGS_ALL};
        FrameSetTooltip(frameId, GM_TIP_ITEM_STYLE_LEVEL, &GmTipItemExProc, &create,
                        sizeof create);
      }
      break;
    case 1: {
      GmTipItemCreate create = {item, GM_TIP_ITEM_FLAGS_ALL};
      FrameSetTooltip(frameId, GM_TIP_ITEM_STYLE_LEVEL, &GmTipPvpItemProc, &create,
                      sizeof create);
      break;
    }
    default:
      // Unlocks get their tooltip with the account client's unlock names.
      return;
  }
  const float none[2] = {0, 0};
  if (stateFlags & GM_CTL_ITEM_FLAG_TIP_LOW)
    FrameSetTooltipRect(frameId, 10, 5, none);
  else
    FrameSetTooltipRect(frameId, 12, 3, none);
}

void GmCtlItemImageCellUv(const u32 artDims[2], const u32 cellDims[2], u32 imageIndex,
                          float out[4]) {
  const u32 columns = std::max<u32>(1, artDims[0] / std::max<u32>(1, cellDims[0]));
  const float x = float((imageIndex % columns) * cellDims[0]);
  const float y = float((imageIndex / columns) * cellDims[1]);
  out[0] = x / float(artDims[0]);
  out[1] = y / float(artDims[1]);
  out[2] = (x + float(cellDims[0])) / float(artDims[0]);
  out[3] = (y + float(cellDims[1])) / float(artDims[1]);
}

void GmCtlItemImageCellRect(const u32 artDims[2], const u32 cellDims[2], u32 imageIndex,
                            float out[4]) {
  const u32 counts[2] = {artDims[0] / std::max<u32>(1, cellDims[0]),
                         artDims[1] / std::max<u32>(1, cellDims[1])};
  ASSERTMSG(imageIndex < counts[0] * counts[1], "imageIndex < (imageCounts.x * imageCounts.y)");
  GmCtlItemImageCellUv(artDims, cellDims, imageIndex, out);
  const float hu = 0.5f / float(artDims[0]), hv = 0.5f / float(artDims[1]);
  out[0] += hu;
  out[1] += hv;
  out[2] -= hu;
  out[3] -= hv;
}

std::vector<u32> GmCtlItemImageStackDigits(u32 n) {
  std::vector<u32> digits;
  auto push = [&digits](u32 num) {
    ASSERTMSG(num <= 9, "num <= 9");
    digits.push_back(std::min<u32>(num, 9));
  };
  if (n >= 1000)
    push(n / 1000 % 10);
  if (n >= 100)
    push(n / 100 % 10);
  if (n > 9)
    push(n / 10 % 10);
  if (n > 1)
    push(n % 10);
  return digits;
}

bool GmCtlItemImageHotkeyCell(u32 h, u32* cell) {
  if (h >= 49 && h <= 57)
    *cell = h - 49;
  else if (h == 48 || h == 95)
    *cell = 9;
  else if (h >= 96 && h <= 104)
    *cell = h - 96;
  else if (h >= 32 && h <= 43)
    *cell = h - 22;
  else
    return false;
  return true;
}

u32 GmCtlItemImageSlotFlags(u32 itemId, u32 type) {
  using namespace gmctlitemimage_impl;
  if (type == 0) {
    const ItemCliData* data = ItemCliGetData(itemId);
    return data ? data->flags : 0;
  }
  if (type == 1 && itemId < ITEM_PVP_ITEM_COUNT) {
    const u32* row = ConstItemPvpGetItem(itemId);
    return row ? row[PVP_ITEM_FLAGS] : 0;
  }
  return 0;
}

u32 GmCtlItemImageFlagColour(u32 itemFlags) {
  if (itemFlags & 0x10)
    return (itemFlags & 0x10000000) ? 0xFFED1C24 : 0xFF00FF00;
  if (itemFlags & 0x400000)
    return 0xFFAF78FF;
  if (itemFlags & 0x20000)
    return 0xFFFFD232;
  return 0xFFFFFFFF;
}

u32 GmCtlItemImageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlitemimage_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlDefProc;
      return 0;
    case FRAME_MSG_CREATE:
      Create(hdr, msg ? *static_cast<void* const*>(msg) : nullptr);
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_DESTROY:
      delete Of(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  ItemImage* c = Of(hdr);
  if (!c)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && (done->invalidLayers & (1u << 5)))
        Render(c, done->height);
      break;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->childId == WAIT_CHILD && n->notifyId == NOTIFY_LOADED) {
        Redraw(c->frameId);
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT: {
      const auto* m = static_cast<const FrameLayoutMsg*>(msg);
      if (m) {
        const float rect[4] = {0, 0, m->width, m->height};
        CLayoutArrange(&c->layout, rect);
      }
      break;
    }
    case FRAME_MSG_MEASURE: {
      FrameCallBaseProc(hdr, msg, param);
      const auto* m = static_cast<const FrameMeasureMsg*>(msg);
      m->outDims[0] = c->size[0];
      m->outDims[1] = c->size[1];
      return 0;
    }
    case GM_CTL_ITEM_MSG_GET_ITEM:
      if (param)
        *static_cast<u32*>(param) = c->itemId;
      return 0;
    case GM_CTL_ITEM_MSG_GET_STACK:
      if (param)
        *static_cast<u32*>(param) = Quantity(c);
      return 0;
    case GM_CTL_ITEM_MSG_SET_STACK: {
      const s32 count = s32(FrameMsgValueOf(msg));
      const bool valid = count == GM_CTL_ITEM_NO_OVERRIDE ||
                         (count >= 0 && u32(count) <= ITEM_STACK_SIZE_MAX);
      ASSERTMSG(valid, "count == -1 || count <= ITEM_STACK_SIZE_MAX");
      if (!valid)
        return 0;
      c->stackOverride = count;
      Redraw(c->frameId);
      SetTooltip(c);
      return 0;
    }
    case GM_CTL_ITEM_MSG_SET_FLAGS:
      c->flags = FrameMsgValueOf(msg);
      Redraw(c->frameId);
      return 0;
    case GM_CTL_ITEM_MSG_SET_HOTKEY:
      c->hotkey = FrameMsgValueOf(msg);
      Redraw(c->frameId);
      return 0;
    case GM_CTL_ITEM_MSG_SET_ITEM: {
      const auto* item = static_cast<const GmCtlItemImageItem*>(msg);
      ASSERTMSG(item, "data");
      if (!item)
        return 0;
      c->extra = item->extra;
      c->itemId = item->itemId;
      c->type = item->type;
      if (c->type == 1 && !PvpItemHasModel(c->itemId))
        c->itemId = 0;
      Redraw(c->frameId);
      if (u32 wait = FrameGetChild(c->frameId, WAIT_CHILD))
        FrameDestroy(wait);
      SetTooltip(c);
      return 0;
    }
    case GM_CTL_ITEM_MSG_SET_SIZE: {
      const auto* size = static_cast<const float*>(msg);
      if (size) {
        c->size[0] = size[0];
        c->size[1] = size[1];
        FrameUpdateLayout(c->frameId);
      }
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
