// The page collection (a dialog with a grid of page slots) and the
// single-page scroll.
#include <cmath>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grtexture.h"
#include "game/const/const.h"
#include "game/ui/controls/uictlobject.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/book/book.h"
#include "game/ui/game/book/bkpriv.h"
#include "game/ui/game/controls/gmtipitem.h"
#include "game/ui/uitip.h"

namespace bkcollect_impl {

using namespace bkpriv;

constexpr u32 ART_BACKGROUND = 332773;
constexpr u32 ART_SLOT = 332775;
constexpr u32 DLG_PARAM = 65;

enum CollectionChild : u32 { K_BACKGROUND = 0, K_GRID = 1 };
enum SlotChild : u32 { P_FRAME = 0, P_PICTURE = 3 };
enum ScrollChild : u32 { Z_CLOSE = 0, Z_FACE = 1 };

u32 Image(u32 parent, u32 child, u32 fileId, u32 value, const float size[2], const float uv[2]) {
  const u32 image = FrameCreate(parent, 0, child, &CtlImgProc, nullptr, nullptr);
  if (!image)
    return 0;
  if (HGrMaterial material = LoadMaterial(fileId, 48, value, 0)) {
    const float zero[2] = {0, 0};
    CtlImgSetArt(image, material, size, uv, zero);
    HandleClose(material);
  }
  FrameSetMouseFlags(image, 0, u32(-1));
  return image;
}

// The collection and its page slots: art over the whole frame, the child
// centred on it.
void PlaceOnBackground(u32 background, u32 child, float w, float h) {
  Place(background, 0, 0, w, h);
  PlaceCentred(child, 0, 0, w, h);
}


struct Slot {
  DragPress press;
  u32 page = u32(-1);
};

struct DragPage {
  u32 book;
  u32 pageIndex;
};

}  // namespace bkcollect_impl

bool BookCollectionPageDraggable(u32 page) {
  BookPageInfo info;
  BookGetPageInfo(page, &info);
  return page != BOOK_PAGE_TOC && info.present && info.def &&
         (info.def->flags & BOOK_PAGE_FLAG_TAKE_OUT);
}

u32 BookCollectionProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace bkcollect_impl;
  const u32 f = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const float size[2] = {256, 512}, uv[2] = {1, 0.5f};
      Image(f, K_BACKGROUND, ART_BACKGROUND, 402, size, uv);
      FrameCreate(f, 768, K_GRID, &BookCollectionGridProc, nullptr, nullptr);
      return result;
    }
    case FRAME_MSG_CREATED: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      FrameAddClass(f, &UiCtlDlgProc, DLG_PARAM);
      FrameSetMouseFlags(f, FRAME_MOUSE_DROP, 0);
      FrameSetClassFlags(f, &BookCollectionProc, 0x20, 0);
      return result;
    }
    case FRAME_MSG_CLOSE_QUERY:
      if (auto* veto = static_cast<u32*>(msg))
        *veto = 1;
      FrameNotify(f, BOOK_NOTIFY_CLOSE, 0, 0);
      return 0;
    case BOOK_SHOW_MSG_OPEN:
    case BOOK_SHOW_MSG_REFRESH:
    case BOOK_SHOW_MSG_INVENTORY: {
      if (hdr->msgId == BOOK_SHOW_MSG_OPEN)
        if (const char16_t* title = BookGetTitle())
          FrameSetTitle(f, title);
      const u32 grid = FrameGetChild(f, K_GRID);
      FrameEnable(grid, true);
      FrameSendMessage(grid, 70, nullptr, nullptr);
      FrameInvalidateLayout(f);
      return 0;
    }
    case FRAME_MSG_DRAG_TARGET: {
      const auto* d = static_cast<const FrameDragMsg*>(msg);
      if (d && d->kind == DRAG_ITEM && d->data) {
        const u32 page = BookFindPageForItem(*static_cast<const u32*>(d->data));
        if (page != u32(-1))
          FrameNotify(f, BOOK_NOTIFY_PUT_PAGE, page, 0);
      }
      return 0;
    }
    case FRAME_MSG_DRAG_TARGET_OVER: {
      const auto* d = static_cast<const FrameDragMsg*>(msg);
      if (!d || !d->acceptWord)
        return 0;
      s32 accept = 0;
      if (d->kind == DRAG_ITEM && d->data) {
        const u32 page = BookFindPageForItem(*static_cast<const u32*>(d->data));
        if (BookPageMissing(page))
          accept = ACCEPT_MOVE;
      }
      *d->acceptWord = accept;
      return 0;
    }
    case FRAME_MSG_LAYOUT:
      return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
        PlaceOnBackground(FrameGetChild(f, K_BACKGROUND), FrameGetChild(f, K_GRID), width, height);
      });
    case FRAME_MSG_MEASURE:
      return MeasureFixed(msg, 256, 256);
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 BookCollectionGridProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace bkcollect_impl;
  const u32 f = hdr->frameId;
  const auto cell = [&](float out[2]) {
    out[0] = out[1] = 64;
    if (const u32 first = FrameGetRelative(f, FRAME_RELATION_FIRST_CHILD, f))
      Measure(first, 0, out);
  };
  const auto count = [] {
    const BookContext* c = BookContextGet();
    return c ? c->bookDef.pageCount : 0;
  };
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      return DeriveFrom(msg, &CtlFrameListProc);
    case 70: {
      // The list's own message 70 (empty) is taken by the rebuild.
      FrameDestroyChildren(f);
      for (u32 p = 1; p < count(); ++p)
        if (const u32 slot = CtlFrameListAddItem(f, 0, p, &BookCollectionSlotProc, nullptr))
          FrameSendMessage(slot, 70, FrameMsgValue(p), nullptr);
      FrameInvalidateLayout(f);
      return 0;
    }
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      float c[2];
      cell(c);
      for (u32 p = 1; p < count(); ++p) {
        float at[2];
        BookGridCell(p - 1, count(), c, at);
        Place(FrameGetChild(f, p), at[0], at[1], c[0], c[1]);
      }
      return result;
    }
    case FRAME_MSG_MEASURE:
      return CtlMeasureWith(msg, [&](float, float, float* out) {
        float c[2];
        cell(c);
        out[0] = 3 * c[0];
        out[1] = float(BookGridRows(count())) * c[1];
      });
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 BookCollectionSlotProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace bkcollect_impl;
  Slot* self = UiCtlObjectOf<Slot>(hdr);
  const u32 f = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<Slot>(hdr, msg, param, [&](Slot&) {
        const float size[2] = {64, 64}, uv[2] = {1, 1};
        Image(f, P_FRAME, ART_SLOT, 18, size, uv);
        if (const u32 picture = FrameCreate(f, 0, P_PICTURE, &BookPagePictureProc, nullptr, nullptr)) {
          FrameSetLayer(picture, 1);
          FrameSetMouseFlags(picture, 0, u32(-1));
        }
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case 70: {
      const u32 p = FrameMsgValueOf(msg);
      self->page = p;
      BookPageInfo info;
      BookGetPageInfo(p, &info);
      const u32 picture = FrameGetChild(f, P_PICTURE);
      if (info.def && info.def->fileId) {
        SendPagePicture(picture, *info.def, 0, !info.present);
        FrameShow(picture, true);
      } else {
        FrameShow(picture, false);
      }
      FrameSetOpacity(f, info.present ? 1 : 0.5f);
      // A bound page names itself; a missing one the player carries shows
      // its item.
      const char16_t* caption = info.present ? BookPageGetCaption(info) : nullptr;
      if (caption) {
        u32 chars = 0;
        while (caption[chars])
          ++chars;
        FrameSetTooltip(f, 0, &UiTipTextProc, const_cast<char16_t*>(caption),
                        (chars + 1) * sizeof(char16_t));
      } else if (!info.present && info.held) {
        GmTipItemCreate tip = {info.held, GM_TIP_ITEM_FLAGS_ALL};
        FrameSetTooltip(f, 0, &GmTipItemProc, &tip, sizeof tip);
      } else {
        FrameClearTooltip(f);
      }
      FrameInvalidateLayout(f);
      return 0;
    }
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m && m->button == 0 && BookCollectionPageDraggable(self->page))
        self->press.Press(*m);
      break;
    }
    case FRAME_MSG_MOUSE_MOVE: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (!m || !self->press.pressed)
        break;
      const BookContext* c = BookContextGet();
      if (self->press.Away(*m) && c) {
        self->press.pressed = 0;
        const float size[2] = {64, 64}, hot[2] = {32, 32};
        if (const u32 drag = FrameCreateDragFrame(0, &BookPagePictureProc, nullptr, size, hot)) {
          BookPageInfo info;
          BookGetPageInfo(self->page, &info);
          if (info.def)
            SendPagePicture(drag, *info.def, 0, false);
        }
        const DragPage payload = {c->item, self->page - 1};
        FrameDragBegin(f, 0, 0, DRAG_PAGE, &payload, sizeof(payload));
      }
      break;
    }
    case FRAME_MSG_CLICK:
      self->press.pressed = 0;
      break;
    case FRAME_MSG_DRAG_SOURCE:
      FrameDestroyDragFrame();
      FrameClearCursor(f);
      return 0;
    case FRAME_MSG_DRAG_SOURCE_MOVE: {
      const auto* d = static_cast<const FrameDragMsg*>(msg);
      if (d)
        DragCursor(f, *d);
      return 0;
    }
    case FRAME_MSG_LAYOUT:
      return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
        PlaceOnBackground(FrameGetChild(f, P_FRAME), FrameGetChild(f, P_PICTURE), width, height);
      });
    case FRAME_MSG_MEASURE:
      return MeasureFixed(msg, 64, 64);
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// ---- the single-page scroll ----

u32 BookScrollProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace bkcollect_impl;
  const u32 f = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      BookArtCreate(3);
      if (const u32 close =
              FrameCreate(f, BOOK_BUTTON_CLOSE, Z_CLOSE, &BookButtonProc, nullptr, nullptr)) {
        const float pos[2] = {391, 450}, size[2] = {64, 36};
        FrameSetRect(close, pos, size);
        FrameSetLayer(close, 1);
      }
      if (const u32 face = FrameCreate(f, 0, Z_FACE, &BookScrollFaceProc, nullptr, nullptr))
        FrameSetLayer(face, 1);
      return result;
    }
    case BOOK_SHOW_MSG_OPEN:
    case BOOK_SHOW_MSG_REFRESH:
      FrameSendMessage(FrameGetChild(f, Z_FACE), 72, FrameMsgValue(1), nullptr);
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && FrameGetParent(n->frameId) == f && n->childId == Z_CLOSE && n->notifyId == 6) {
        FrameNotify(f, BOOK_NOTIFY_CLOSE, 0, 0);
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT:
      return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
        Place(FrameGetChild(f, Z_FACE), 0, 0, width, height);
      });
    case FRAME_MSG_MEASURE:
      return MeasureFixed(msg, 400, 500);
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 BookScrollFaceProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace bkcollect_impl;
  const u32 f = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      BodyView(f, 0);
      return result;
    }
    case 72: {
      BookPageInfo info;
      BookGetPageInfo(FrameMsgValueOf(msg), &info);
      SetBody(FrameGetChild(f, 0), info.texts[BOOK_TEXT_BODY], false);
      return 0;
    }
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (paint && paint->word1 == 0)
        if (HGrMaterial material = BookArtGetMaterial(BOOK_ART_SCROLL)) {
          const float uv[2] = {0, 0}, uvDims[2] = {400.f / 512, 500.f / 512};
          FrameAddModelContent(f, paint->rect, material, uv, uvDims, paint->layer, nullptr);
          HandleClose(material);
        }
      break;
    }
    case FRAME_MSG_LAYOUT:
      return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
        Place(FrameGetChild(f, 0), 30, 80, width - 60, height - 160);
      });
  }
  return FrameCallBaseProc(hdr, msg, param);
}
