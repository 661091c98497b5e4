// The book reader's shared resources: the art of the open book's type, the
// page corner and page edges, the book buttons and the book's text classes.
#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grtexture.h"
#include "game/ui/game/book/bkpriv.h"
#include "game/ui/game/book/book.h"

namespace bkart_impl {

struct ArtRow {
  u32 width, height, types, fileId;
};
const ArtRow ART[BOOK_ART_FILES] = {
    {256, 512, 0x2, 332762},  {128, 512, 0x2, 329763}, {64, 64, 0x2, 335309},
    {256, 512, 0x1, 329742},  {256, 512, 0x1, 329744}, {128, 128, 0x1, 329765},
    {256, 512, 0x3, 329746},  {512, 512, 0x8, 329768}, {128, 512, 0x1, 332766},
    {128, 512, 0x1, 332768},  {64, 64, 0x1, 332770},
};
constexpr u32 TEXTURE_FLAGS = 48;
constexpr u32 TEX_OP = 7;
constexpr u32 TEX_VALUE = 402;
// The page edges and the corner curl lie over the page they decorate, in
// the same content layer: they sort after it.
constexpr u32 OVER_PAGE = 1;

struct ArtManager {
  HGrMaterial materials[BOOK_ART_FILES] = {};
};
ArtManager* s_artManager = nullptr;

// The page edges: one mirror value per class, shared by its frames.
u32 s_edgeMirror[2] = {0, 0};

u32 EdgeProc(u32 which, const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case 70:
      if (s_edgeMirror[which] != FrameMsgValueOf(msg)) {
        s_edgeMirror[which] = FrameMsgValueOf(msg);
      }
      FrameClearContent(hdr->frameId);
      return 0;
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (!paint || paint->word1 != 0)
        break;
      HGrMaterial material = BookArtGetMaterial(BOOK_ART_EDGE_1 + which);
      if (!material)
        return 0;
      const bool mirror = s_edgeMirror[which] != 0;
      const float uv[2] = {mirror ? 1.f : 0.f, 0}, uvDims[2] = {mirror ? -1.f : 1.f, 1};
      FrameAddModelContent(hdr->frameId, paint->rect, material, uv, uvDims, paint->layer,
                           nullptr);
      HandleClose(material);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// The book buttons' cells: close and contents art (3 cells of 64 x 36), the
// small button (15 cells of 32 x 32).
constexpr u32 ART_CLOSE = 329767, ART_CONTENTS = 332772, ART_SMALL = 329741;
HFrameImageList s_imgListClose = nullptr;
HFrameImageList s_imgListToc = nullptr;
HFrameImageList s_imgList = nullptr;

// A button class's image list: made on FRAME_MSG_CLASS_INIT, freed on
// FRAME_MSG_CLASS_SHUTDOWN.
void MakeList(HFrameImageList& list, u32 fileId, Coord2u cell, Coord2u art, u32 count) {
  ASSERTMSG(!list, "image list made twice");
  if (list)
    return;
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(fileId, name);
  list = FrameImageListCreate(GR_FORMAT_ARGB_8888, TEX_OP, 0, cell, art, name, count);
}
void FreeList(HFrameImageList& list) {
  HandleCloseSafe(list);
  list = nullptr;
}

u32 AutoState(u32 frame) {
  if (!FrameIsEnabledTree(frame) || CtlGetMsg73(frame))
    return 2;
  return FrameIsMouseOver(frame) ? 1 : 0;
}

struct SmallButton {
  u32 state = 3;
  u32 row = 5;
};

// The text classes: the book's ink on its parchment.
constexpr u32 INK = 0xFF3A2A18;

u32 TextClass(FrameProc base, u32 style, bool noMouse, const FrameMsgHeader* hdr, void* msg,
              void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      return bkpriv::DeriveFrom(msg, base);
    case FRAME_MSG_CREATED: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      FrameSetTextStyle(hdr->frameId, style);
      const u32 ink = INK;
      if (noMouse) {
        FrameSetMouseFlags(hdr->frameId, 0, u32(-1));
        FrameSendMessage(hdr->frameId, CTL_TEXTML_MSG_SET_TEXT_COLOR, const_cast<u32*>(&ink),
                         nullptr);
      } else {
        FrameSendMessage(hdr->frameId, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&ink), nullptr);
      }
      return result;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

}  // namespace bkart_impl

void BookArtCreate(u32 bookType) {
  using namespace bkart_impl;
  BookArtFree();
  s_artManager = new ArtManager;
  for (u32 row = 0; row < BOOK_ART_FILES; ++row)
    if (bookType < 32 && (ART[row].types & (1u << bookType)))
      s_artManager->materials[row] = bkpriv::LoadMaterial(ART[row].fileId, TEXTURE_FLAGS, TEX_VALUE,
                                                          row >= BOOK_ART_EDGE_1 ? OVER_PAGE : 0);
}

void BookArtFree() {
  using namespace bkart_impl;
  if (!s_artManager)
    return;
  for (HGrMaterial& m : s_artManager->materials)
    HandleCloseSafe(m);
  delete s_artManager;
  s_artManager = nullptr;
}

bool BookArtIsLoaded(u32 row) {
  using namespace bkart_impl;
  return s_artManager && row < BOOK_ART_FILES && s_artManager->materials[row];
}

HGrMaterial BookArtGetMaterial(u32 row) {
  using namespace bkart_impl;
  if (!BookArtIsLoaded(row)) {
    LogPrintfAnsi(2, "Book: art %u not loaded for this book", row);
    return nullptr;
  }
  return HGrMaterial(HandleDuplicate(s_artManager->materials[row]));
}

void BookArtGetDims(u32 row, float out[2]) {
  using namespace bkart_impl;
  out[0] = row < BOOK_ART_FILES ? float(ART[row].width) : 0;
  out[1] = row < BOOK_ART_FILES ? float(ART[row].height) : 0;
}

void BookArtDrawCorner(u32 frame, bool left, const float rect[4], u32 layer) {
  HGrMaterial material = BookArtGetMaterial(BOOK_ART_CORNER);
  if (!material)
    return;
  // Against the right edge, or mirrored against the left one, where it
  // reaches 4 units past the page's edge.
  const float quad[4] = {left ? rect[0] - 4 : rect[2] - 64, rect[1] + 2,
                         left ? rect[0] + 60 : rect[2], rect[1] + 66};
  const float uv[2] = {left ? 1.f : 0.f, 0}, uvDims[2] = {left ? -1.f : 1.f, 1};
  FrameAddModelContent(frame, quad, material, uv, uvDims, layer, nullptr);
  HandleClose(material);
}

u32 BookEdgeProc1(const FrameMsgHeader* hdr, void* msg, void* param) {
  return bkart_impl::EdgeProc(0, hdr, msg, param);
}
u32 BookEdgeProc2(const FrameMsgHeader* hdr, void* msg, void* param) {
  return bkart_impl::EdgeProc(1, hdr, msg, param);
}

u32 BookButtonProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace bkart_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      return bkpriv::DeriveFrom(msg, &CtlBtnProc);
    case FRAME_MSG_CLASS_INIT:
      MakeList(s_imgListClose, ART_CLOSE, Coord2u{64, 36}, Coord2u{64, 128}, 3);
      MakeList(s_imgListToc, ART_CONTENTS, Coord2u{64, 36}, Coord2u{64, 128}, 3);
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      FreeList(s_imgListClose);
      FreeList(s_imgListToc);
      return 0;
    case FRAME_MSG_ENABLE:
    case FRAME_MSG_MOUSE_OVER:
      FrameClearContent(hdr->frameId);
      break;
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (!paint || paint->word1 != 0)
        break;
      HFrameImageList list = (hdr->styles & BOOK_BUTTON_CLOSE) ? s_imgListClose : s_imgListToc;
      if (list)
        FrameAddImageListContent(hdr->frameId, paint->rect, list, AutoState(hdr->frameId),
                                 paint->layer, nullptr);
      return 0;
    }
    case FRAME_MSG_MEASURE:
      return bkpriv::MeasureFixed(msg, 64, 36);
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 BookSmallButtonProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace bkart_impl;
  auto* self = hdr->param ? reinterpret_cast<SmallButton*>(hdr->param[0]) : nullptr;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      return bkpriv::DeriveFrom(msg, &CtlBtnProc);
    case FRAME_MSG_CLASS_INIT:
      MakeList(s_imgList, ART_SMALL, Coord2u{32, 32}, Coord2u{256, 64}, 15);
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      FreeList(s_imgList);
      return 0;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      hdr->param[0] = reinterpret_cast<unsigned_ptr>(new SmallButton);
      return result;
    }
    case FRAME_MSG_DESTROY: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      delete self;
      hdr->param[0] = 0;
      return result;
    }
    case BOOK_SMALL_MSG_STATE:
      if (self)
        self->state = FrameMsgValueOf(msg);
      FrameClearContent(hdr->frameId);
      return 0;
    case BOOK_SMALL_MSG_ROW:
      if (self)
        self->row = FrameMsgValueOf(msg);
      FrameClearContent(hdr->frameId);
      return 0;
    case FRAME_MSG_ENABLE:
    case FRAME_MSG_MOUSE_OVER:
      FrameClearContent(hdr->frameId);
      break;
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (!paint || paint->word1 != 0 || !self)
        break;
      const u32 state = self->state == 3 ? AutoState(hdr->frameId) : self->state;
      const u32 cell = state + 3 * self->row;
      if (cell <= 14 && s_imgList) {
        const float r[4] = {paint->rect[0] - 5, paint->rect[1] - 5, paint->rect[2] + 6,
                            paint->rect[3] + 6};
        FrameAddImageListContent(hdr->frameId, r, s_imgList, cell, paint->layer, nullptr);
      }
      return 0;
    }
    case FRAME_MSG_MEASURE:
      return bkpriv::MeasureFixed(msg, 22, 22);
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// ---- the book's scroll view and scroll bar ----

namespace bkart_impl {
constexpr u32 ART_SCROLL_ARROWS = 329770, ART_SCROLL_TRACK = 329771, ART_SCROLL_THUMB = 329772;
HFrameImageList s_btnImage = nullptr;
}  // namespace bkart_impl

u32 BookScrollBarProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace bkart_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      return bkpriv::DeriveFrom(msg, &CtlScrollProc);
    case FRAME_MSG_CLASS_INIT:
      MakeList(s_btnImage, ART_SCROLL_ARROWS, Coord2u{16, 16}, Coord2u{64, 16}, 4);
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      FreeList(s_btnImage);
      return 0;
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (!paint || paint->word1 < 1 || paint->word1 > 4)
        break;
      auto* out = reinterpret_cast<HGrModel*>(paint->outModel);
      char16_t art[FILE_ID_MAX_PATH];
      const u32 pressed = CtlGetMsg71(hdr->frameId);
      switch (paint->word1) {
        case 1:
        case 2:
          if (s_btnImage) {
            const u32 cell = paint->word1 == 1 ? (pressed == 1 ? 3 : 1) : (pressed == 2 ? 2 : 0);
            FrameAddImageListContent(hdr->frameId, paint->rect, s_btnImage, cell, paint->layer,
                                     out);
          }
          break;
        case 3: {
          FileIdToName(ART_SCROLL_TRACK, art);
          const float pos[2] = {0, 0}, size[2] = {16, 16};
          FrameAddArtContent(hdr->frameId, paint->rect, art, Coord2u{16, 16}, pos, size, 0, 0,
                             paint->layer, out);
          break;
        }
        case 4:
          FileIdToName(ART_SCROLL_THUMB, art);
          FrameAddArtBorder(hdr->frameId, paint->rect, art, Coord2u{16, 16}, 0, 0, paint->layer,
                            out);
          break;
      }
      return 0;
    }
    case CTL_SCROLL_MSG_METRICS:
      if (auto* metrics = static_cast<CtlScrollMetrics*>(param)) {
        metrics->thickness = 16;
        metrics->arrowLength = 16;
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 BookScrollViewProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_GET_CLASS_INFO)
    return bkpriv::DeriveFrom(msg, &CtlViewProc);
  if (hdr->msgId == CTL_VIEW_MSG_BAR_CLASS && param) {
    *static_cast<FrameProc*>(param) = &BookScrollBarProc;
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 BookHeadingProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return bkart_impl::TextClass(&CtlTextProc, 13, false, hdr, msg, param);
}
u32 BookCaptionProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return bkart_impl::TextClass(&CtlTextProc, 14, false, hdr, msg, param);
}
u32 BookBodyProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return bkart_impl::TextClass(&CtlTextMlProc, 12, true, hdr, msg, param);
}
u32 BookSmallTextProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return bkart_impl::TextClass(&CtlTextProc, 12, false, hdr, msg, param);
}
