// The pages of the book reader: the page background every page derives
// from, the page picture, the page-turning book's left and right page
// halves and the page host that carries one page.
#include "base/os/errdump/ederror.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grtexmod.h"
#include "engine/gr/grtexture.h"
#include "engine/text/text.h"
#include "game/composite/composite.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictldivider.h"
#include "game/ui/controls/uictlobject.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/book/book.h"
#include "game/ui/game/book/bkpriv.h"

namespace bkpage_impl {

using namespace bkpriv;

// Page background messages from the derived pages (70 and 71 are theirs).
constexpr u32 MSG_BACK_PLAIN = 0x7FFFFF00;
constexpr u32 MSG_BACK_SIDE = 0x7FFFFF01;
constexpr u32 SIDE_NONE = 2;
constexpr u32 TEXTURE_FLAGS = 48, TEXTURE_FLAGS_DIMMED = 112;
constexpr u32 TEX_VALUE = 402;

constexpr u32 TEXT_PAGE_NUMBER = 4;
constexpr u32 TEXT_USE = 31437;
constexpr u32 TEXT_CARRIED = 69948;
constexpr u32 TEXT_MISSING = 69949;
constexpr u32 MAP_OUTPOST = 0;

struct Back {
  u32 plain = 0;
  u32 side = SIDE_NONE;
};

void Set(u32 frame, u32 msg, u32 value) {
  FrameSendMessage(frame, msg, FrameMsgValue(value), nullptr);
}

// The left page: title, picture, take-out and use buttons.
enum LeftChild : u32 { L_TAKE = 0, L_USE = 1, L_DIVIDER = 2, L_PICTURE = 3, L_HEADING = 4 };
// The right page: caption, body and number, or the placeholder of a
// missing page.
enum RightChild : u32 {
  R_PUT = 0, R_DIVIDER = 1, R_PLACEHOLDER = 2, R_BODY = 3, R_CARRIED = 4, R_CAPTION = 5,
  R_MISSING = 6, R_NUMBER = 7
};

struct PageObject {
  u32 page = BOOK_NO_PAGE;
};

bool IsLastPage(u32 page) {
  const BookContext* c = BookContextGet();
  return c && c->bookDef.pageCount && page == c->bookDef.pageCount - 1;
}

}  // namespace bkpage_impl

u32 BookPageBackProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace bkpage_impl;
  Back* self = UiCtlObjectOf<Back>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<Back>(hdr, msg, param, [](Back&) {});
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
    case 70:
    case MSG_BACK_PLAIN:
      if (self && self->plain != FrameMsgValueOf(msg)) {
        self->plain = FrameMsgValueOf(msg);
        FrameClearContent(hdr->frameId);
      }
      return 0;
    case 71:
    case MSG_BACK_SIDE:
      if (self && self->side != FrameMsgValueOf(msg)) {
        self->side = FrameMsgValueOf(msg);
        FrameClearContent(hdr->frameId);
        FrameInvalidateLayout(hdr->frameId);
      }
      return 0;
    case FRAME_MSG_GET_BORDERS:
      if (auto* b = static_cast<float*>(param); b && self) {
        const BookContext* c = BookContextGet();
        const float cipher[4] = {8, 12, 16, 24}, right[4] = {8, 20, 20, 24},
                    left[4] = {20, 12, 8, 24};
        const float* use = c && c->bookDef.bookType == 1 ? cipher : self->side == 1 ? right : left;
        std::copy(use, use + 4, b);
      }
      return 0;
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (!paint || paint->word1 != 0 || !self || self->side == SIDE_NONE)
        break;
      const BookContext* c = BookContextGet();
      const u32 art = c && c->bookDef.bookType == 1 ? BOOK_ART_CIPHER_PAGE
                      : self->side == 1             ? BOOK_ART_RIGHT
                      : self->plain                 ? BOOK_ART_LEFT_PLAIN
                                                    : BOOK_ART_LEFT;
      if (HGrMaterial material = BookArtGetMaterial(art)) {
        float dims[2];
        BookArtGetDims(art, dims);
        const float uv[2] = {0, 0}, uvDims[2] = {256 / dims[0], 450 / dims[1]};
        FrameAddModelContent(hdr->frameId, paint->rect, material, uv, uvDims, paint->layer,
                             nullptr);
        HandleClose(material);
      }
      break;
    }
    case FRAME_MSG_MEASURE:
      return MeasureFixed(msg, 256, 450);
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 BookPagePictureProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace bkpage_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (const u32 image = FrameCreate(hdr->frameId, 0x380, 0, &CtlImgProc, nullptr, nullptr))
        FrameSetMouseFlags(image, 0, u32(-1));
      return result;
    }
    case 70: {
      const auto* r = static_cast<const BookPictureRecord*>(msg);
      const u32 image = FrameGetChild(hdr->frameId, 0);
      if (!r || !image)
        return 0;
      HGrTexture texture = nullptr;
      if (r->fromArchive) {
        char16_t name[FILE_ID_MAX_PATH];
        FileIdToName(r->fileId, name);
        texture = GrTextureCreateFromFile(name, r->dimmed ? TEXTURE_FLAGS_DIMMED : TEXTURE_FLAGS);
      } else {
        // A model file: its interface icon.
        texture = CompositeLoadUiTextureDefault(r->fileId);
      }
      if (texture && r->dimmed)
        GrTextureAdjustColor(texture, 0, 1, 0, 0.3f, 0.8f);
      HGrMaterial material = MaterialOf(texture, TEX_VALUE, 0);
      const float zero[2] = {0, 0};
      if (r->layout == 0) {
        const float size[2] = {64, 64}, uv[2] = {1, 1};
        CtlImgSetArt(image, material, size, uv, zero);
      } else if (r->layout == 1) {
        const float size[2] = {240, 330}, uv[2] = {0.9375f, 0.64453125f};
        CtlImgSetArt(image, material, size, uv, zero);
      } else {
        CtlImgSetArt(image, material, zero, zero, zero);
      }
      HandleCloseSafe(material);
      FrameInvalidateLayout(hdr->frameId);
      return 0;
    }
    case FRAME_MSG_LAYOUT:
      return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
        Place(FrameGetChild(hdr->frameId, 0), 0, 0, width, height);
      });
    case FRAME_MSG_MEASURE:
      return CtlMeasureWith(msg, [&](float availWidth, float availHeight, float* out) {
        const float avail[2] = {availWidth, availHeight};
        if (const u32 image = FrameGetChild(hdr->frameId, 0))
          FrameMeasure(out, image, avail);
      });
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 BookLeftPageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace bkpage_impl;
  PageObject* self = UiCtlObjectOf<PageObject>(hdr);
  const u32 f = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      return DeriveFrom(msg, &BookPageBackProc);
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<PageObject>(hdr, msg, param, [&](PageObject&) {
        Set(f, MSG_BACK_SIDE, 0);
        Text(f, L_HEADING, &BookHeadingProc, 0);
        Divider(f, L_DIVIDER);
        Button(f, L_USE, TEXT_USE);
        Button(f, L_TAKE, TEXT_TAKE_OUT);
        FrameCreate(f, 256, L_PICTURE, &BookPagePictureProc, nullptr, nullptr);
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
    case 72: {
      if (!self)
        return 0;
      const u32 p = FrameMsgValueOf(msg);
      self->page = p;
      BookPageInfo info;
      BookGetPageInfo(p, &info);
      SetText(FrameGetChild(f, L_HEADING), BookGetTitle());
      const u32 picture = FrameGetChild(f, L_PICTURE);
      if (info.present && info.def && info.def->fileId) {
        SendPagePicture(picture, *info.def, (info.def->flags & BOOK_PAGE_FLAG_ICON) ? 0u : 1u,
                        false);
        FrameShow(picture, true);
        Set(f, MSG_BACK_PLAIN, 0);
      } else {
        FrameShow(picture, false);
        Set(f, MSG_BACK_PLAIN, 1);
      }
      ShowChild(f, L_TAKE,
                info.present && info.def && (info.def->flags & BOOK_PAGE_FLAG_TAKE_OUT));
      const BookContext* c = BookContextGet();
      ShowChild(f, L_USE, c && (c->bookDef.flags & BOOK_FLAG_USE));
      FrameEnable(FrameGetChild(f, L_USE), MissionCliGetMap() == MAP_OUTPOST);
      FrameInvalidateLayout(f);
      return 0;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != f || n->notifyId != 6)
        break;
      if (n->childId == L_TAKE)
        FrameNotify(f, BOOK_NOTIFY_TAKE_PAGE, 0, 0);
      else if (n->childId == L_USE)
        FrameNotify(f, BOOK_NOTIFY_USE, 0, 0);
      return 0;
    }
    case FRAME_MSG_LAYOUT:
      return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
        Cursor c = {0, 0, width, height};
        c.Top(FrameGetChild(f, L_HEADING));
        c.Top(FrameGetChild(f, L_DIVIDER));
        c.BottomCentred(FrameGetChild(f, L_USE), 100, false);
        c.BottomCentred(FrameGetChild(f, L_TAKE), 100, true);
        c.Centre(FrameGetChild(f, L_PICTURE));
      });
    case FRAME_MSG_PAINT:
      return PaintWithCorner(hdr, msg, param, true, true);
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 BookRightPageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace bkpage_impl;
  PageObject* self = UiCtlObjectOf<PageObject>(hdr);
  const u32 f = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      return DeriveFrom(msg, &BookPageBackProc);
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<PageObject>(hdr, msg, param, [&](PageObject&) {
        Set(f, MSG_BACK_SIDE, 1);
        BodyView(f, R_BODY);
        if (const u32 caption = Text(f, R_CAPTION, &BookHeadingProc, 0))
          FrameSetTextStyle(caption, 13);
        Divider(f, R_DIVIDER);
        if (const u32 number = Text(f, R_NUMBER, &BookCaptionProc, 0))
          FrameSetTextStyle(number, 14);
        if (const u32 image = FrameCreate(f, 0, R_PLACEHOLDER, &CtlImgProc, nullptr, nullptr)) {
          if (HGrMaterial material = BookArtGetMaterial(BOOK_ART_MISSING)) {
            const float size[2] = {101, 103}, uv[2] = {101.f / 128, 103.f / 128}, zero[2] = {0, 0};
            CtlImgSetArt(image, material, size, uv, zero);
            HandleClose(material);
          }
          FrameSetMouseFlags(image, 0, u32(-1));
        }
        Text(f, R_MISSING, &BookHeadingProc, TEXT_MISSING);
        Text(f, R_CARRIED, &BookHeadingProc, TEXT_CARRIED);
        if (const u32 put =
                FrameCreate(f, 0, R_PUT, &BookSmallButtonProc, nullptr, nullptr))
          FrameSendMessage(put, BOOK_SMALL_MSG_ROW, FrameMsgValue(4), nullptr);
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
    case 72: {
      if (!self)
        return 0;
      const u32 p = FrameMsgValueOf(msg);
      BookPageInfo info;
      BookGetPageInfo(p, &info);
      SetBody(FrameGetChild(f, R_BODY), info.texts[BOOK_TEXT_BODY], p != self->page);
      self->page = p;
      if (const u32 number = FrameGetChild(f, R_NUMBER))
        CtlTextSetCodedText(number, TextEncodeParams(TEXT_PAGE_NUMBER, 1, p));
      SetText(FrameGetChild(f, R_CAPTION), BookPageGetCaption(info));
      FrameSendMessage(f, 70, FrameMsgValue(info.present ? 0 : 1), nullptr);
      FrameClearContent(f);
      return 0;
    }
    case 70: {
      if (!self)
        return 0;
      const bool missing = FrameMsgValueOf(msg) != 0;
      const bool carried = missing && BookGetPageItem(self->page) != 0;
      FrameShow(FrameGetChild(f, R_PUT), carried);
      FrameShow(FrameGetChild(f, R_CARRIED), carried);
      FrameShow(FrameGetChild(f, R_MISSING), missing);
      FrameShow(FrameGetChild(f, R_PLACEHOLDER), missing);
      FrameShow(FrameGetChild(f, R_DIVIDER), !missing);
      if (missing) {
        FrameShow(FrameGetChild(f, R_BODY), false);
        FrameShow(FrameGetChild(f, R_CAPTION), false);
      }
      FrameInvalidateLayout(f);
      return 0;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != f || n->notifyId != 6 || !self)
        break;
      if (n->childId == R_PUT)
        FrameNotify(f, 6, self->page, 0);
      return 0;
    }
    case FRAME_MSG_LAYOUT:
      return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
        Cursor c = {0, 0, width, height};
        const u32 placeholder = FrameGetChild(f, R_PLACEHOLDER);
        const float line = Line(FrameGetChild(f, R_NUMBER));
        if (!Shown(placeholder)) {
          c.Top(FrameGetChild(f, R_CAPTION));
          c.Top(FrameGetChild(f, R_DIVIDER));
          c.y1 -= line / 2;
          c.BottomCentred(FrameGetChild(f, R_NUMBER), 0, false);
          c.y0 += 32;
          c.Rest(FrameGetChild(f, R_BODY));
        } else {
          c.BottomCentred(FrameGetChild(f, R_NUMBER), 0, false);
          c.y1 -= 100;
          c.TopCentred(placeholder);
          c.y1 -= 20;
          c.TopCentred(FrameGetChild(f, R_MISSING));
          c.y1 -= 20;
          const u32 put = FrameGetChild(f, R_PUT), note = FrameGetChild(f, R_CARRIED);
          if (Shown(put) && Shown(note)) {
            float b[2], n[2];
            Measure(put, c.Width(), b);
            Measure(note, c.Width(), n);
            const float x = c.x0 + (c.Width() - (b[0] + 10 + n[0])) / 2;
            Place(put, x, c.y1 - b[1], b[0], b[1]);
            Place(note, x + b[0] + 10, c.y1 - b[1] + (b[1] - n[1]) / 2, n[0], n[1]);
          }
        }
      });
    case FRAME_MSG_PAINT:
      return PaintWithCorner(hdr, msg, param, false, self && !IsLastPage(self->page));
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 BookPageHostProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 f = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const float zero[2] = {0, 0};
      FrameSetScrollOffset(f, zero);
      FrameSetMouseFlags(f, 0, u32(-1));
      return result;
    }
    case BOOK_HOST_MSG_CHILD: {
      const auto* r = static_cast<const BookHostChild*>(msg);
      if (const u32 old = FrameGetChild(f, 0))
        FrameDestroy(old);
      if (r && r->proc)
        FrameCreate(f, r->styles, 0, r->proc, r->createParam, nullptr);
      FrameInvalidateLayout(f);
      return 0;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->notifyId > 5 && FrameGetParent(n->frameId) == f) {
        FrameNotify(f, n->notifyId, n->value, n->param);
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT:
      // A page is 256 x 450; a half of a turning leaf, narrower, lays its
      // page out in the leaf's width (the frame system cuts art at a frame's
      // edge, not text).
      return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
        bkpriv::Place(FrameGetChild(f, 0), 0, 0, std::min(width, 256.0f), std::min(height, 450.0f));
      });
  }
  if (hdr->msgId >= FRAME_MSG_EX && hdr->msgId < BOOK_HOST_MSG_CHILD) {
    const u32 child = FrameGetChild(f, 0);
    return child ? FrameSendMessage(child, hdr->msgId, msg, param) : 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
