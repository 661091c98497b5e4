// Helpers the book reader's files share: placing and measuring children,
// the layout cursor that takes strips off a rectangle, the answers to the
// class, measure and paint messages its pages share, art materials, a
// page's children and picture, dragging, sounds by file id.
#pragma once

#include <algorithm>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frame.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grtexture.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/ui/controls/uictldivider.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/book/book.h"
#include "game/ui/uiapi.h"

namespace bkpriv {

constexpr u32 NO_TEXT = 100298;
constexpr u32 STYLES_RELAYOUT = 0x100;  // a change of the child relays out its parent
constexpr u32 TEXT_STYLE_HEADING = 13;
constexpr u32 TEXT_TAKE_OUT = 69950;
constexpr u32 BUTTON_STYLES = 0x20100;
constexpr u32 DIVIDER_STYLES = 0x1100;
constexpr u32 VIEW_STYLES = 0x20100;
// Drags: a page out of the collection, an item of the player's.
constexpr u32 DRAG_PAGE = 1, DRAG_ITEM = 5;
constexpr s32 ACCEPT_MOVE = 3;
constexpr u32 CURSOR_ACCEPT = 9075, CURSOR_REFUSE = 8957;

inline void Place(u32 frame, float x, float y, float w, float h) {
  if (!frame)
    return;
  const float pos[2] = {x, y}, size[2] = {std::max(w, 0.0f), std::max(h, 0.0f)};
  FrameSetRect(frame, pos, size);
}

inline void Measure(u32 frame, float width, float out[2]) {
  out[0] = out[1] = 0;
  if (!frame)
    return;
  const float avail[2] = {width, 0};
  FrameMeasure(out, frame, avail);
}

// Answers FRAME_MSG_GET_CLASS_INFO: the class derives from `base`.
inline u32 DeriveFrom(void* msg, FrameProc base) {
  if (msg)
    *static_cast<FrameClassInfo*>(msg)->baseProc = base;
  return 0;
}

// Answers FRAME_MSG_MEASURE with a fixed size.
inline u32 MeasureFixed(void* msg, float w, float h) {
  return CtlMeasureWith(msg, [&](float, float, float* out) {
    out[0] = w;
    out[1] = h;
  });
}

// The child at its measured size in the middle of the rectangle (x, y, w, h).
inline void PlaceCentred(u32 child, float x, float y, float w, float h) {
  float d[2];
  Measure(child, w, d);
  Place(child, x + (w - d[0]) / 2, y + (h - d[1]) / 2, d[0], d[1]);
}

inline bool Shown(u32 frame) {
  return frame && FrameIsShown(frame);
}

inline float Line(u32 frame) {
  const float h = frame ? FrameGetLineHeight(frame) : 0;
  return h > 0 ? h : 16;
}

// A rectangle strips are taken from: y grows upward, so the top is y1.
struct Cursor {
  float x0, y0, x1, y1;
  float Width() const { return x1 - x0; }
  // A full-width strip along the top, as high as the child measures.
  void Top(u32 child) {
    if (!Shown(child))
      return;
    float d[2];
    Measure(child, Width(), d);
    Place(child, x0, y1 - d[1], Width(), d[1]);
    y1 -= d[1];
  }
  // Centred along the bottom, at least minWidth wide.
  void BottomCentred(u32 child, float minWidth, bool takeRowWhenHidden) {
    if (!child)
      return;
    float d[2];
    Measure(child, Width(), d);
    const float w = std::max(d[0], minWidth);
    if (Shown(child) || takeRowWhenHidden) {
      Place(child, x0 + (Width() - w) / 2, y0, w, d[1]);
      y0 += d[1];
    }
  }
  // Centred at the top of what remains.
  void TopCentred(u32 child) {
    if (!Shown(child))
      return;
    float d[2];
    Measure(child, Width(), d);
    Place(child, x0 + (Width() - d[0]) / 2, y1 - d[1], d[0], d[1]);
    y1 -= d[1];
  }
  // Centred in what remains.
  void Centre(u32 child) {
    if (Shown(child))
      PlaceCentred(child, x0, y0, Width(), y1 - y0);
  }
  void Rest(u32 child) {
    if (Shown(child))
      Place(child, x0, y0, Width(), y1 - y0);
  }
};

// ---- art ----

// A material of one texture blended in (operation 7) with `value`; takes
// the texture's handle.
inline HGrMaterial MaterialOf(HGrTexture texture, u32 value, u32 sortOrder) {
  if (!texture)
    return nullptr;
  const u32 op = 7;
  HGrMaterial material =
      GrMaterialCreate(1, &texture, &op, &value, nullptr, nullptr, 992, sortOrder);
  HandleClose(texture);
  return material;
}

// The same of an archive file's texture.
inline HGrMaterial LoadMaterial(u32 fileId, u32 textureFlags, u32 value, u32 sortOrder) {
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(fileId, name);
  return MaterialOf(GrTextureCreateFromFile(name, textureFlags), value, sortOrder);
}

// ---- the children of a page ----

// A button labelled with a text id.
inline u32 Button(u32 parent, u32 child, u32 text) {
  const u32 b = FrameCreate(parent, BUTTON_STYLES, child, &UiCtlBtnProc,
                            const_cast<char16_t*>(TextEncode(text)), nullptr);
  if (b)
    CtlBtnSetCodedText(b, TextEncode(text));
  return b;
}

// A text line of one of the book's text classes, with a text id unless 0.
inline u32 Text(u32 parent, u32 child, FrameProc proc, u32 text) {
  const u32 t = FrameCreate(parent, STYLES_RELAYOUT, child, proc, nullptr, nullptr);
  if (t && text)
    CtlTextSetCodedText(t, TextEncode(text));
  return t;
}

// A text line shown with a coded text, hidden without one.
inline void SetText(u32 frame, const char16_t* coded) {
  if (!frame)
    return;
  if (coded)
    CtlTextSetCodedText(frame, coded);
  FrameShow(frame, coded != nullptr);
}

inline u32 Divider(u32 parent, u32 child) {
  return FrameCreate(parent, DIVIDER_STYLES, child, &UiCtlDividerProc, nullptr, nullptr);
}

// The scroll view of a page's body text.
inline u32 BodyView(u32 parent, u32 child) {
  CtlViewChild page = {0, &BookBodyProc, nullptr};
  return FrameCreate(parent, VIEW_STYLES, child, &BookScrollViewProc, &page, nullptr);
}

// The body view shown with a coded text (back at its top when `toTop`),
// hidden without one.
inline void SetBody(u32 view, const char16_t* coded, bool toTop) {
  if (!view)
    return;
  FrameShow(view, coded != nullptr);
  if (const u32 page = CtlViewGetPage(view))
    if (coded)
      CtlTextMlSetCodedText(page, coded);
  if (toTop)
    CtlViewSetScrollPosV(view, 0);
}

// A page's picture in a page picture frame (BookPagePictureProc): an
// archive file, or a model's icon; layout 0 is the icon, 1 the
// illustration.
inline void SendPagePicture(u32 picture, const ConstBookPage& def, u32 layout, bool dimmed) {
  const BookPictureRecord r = {(def.flags & BOOK_PAGE_FLAG_MODEL) ? 0u : 1u, def.fileId, layout,
                               dimmed ? 1u : 0u};
  FrameSendMessage(picture, 70, const_cast<BookPictureRecord*>(&r), nullptr);
}

// A page's FRAME_MSG_PAINT: the page, then the corner curl on its left or
// right edge when `curl`.
inline u32 PaintWithCorner(const FrameMsgHeader* hdr, void* msg, void* param, bool left,
                           bool curl) {
  const u32 result = FrameCallBaseProc(hdr, msg, param);
  const auto* paint = static_cast<const FramePaintRecord*>(msg);
  if (paint && paint->word1 == 0 && curl)
    BookArtDrawCorner(hdr->frameId, left, paint->rect, paint->layer);
  return result;
}

// ---- dragging ----

inline void SetFileCursor(u32 frame, u32 fileId, u32 hx, u32 hy) {
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(fileId, name);
  const u32 hot[2] = {hx, hy};
  FrameSetCursorFileEx(frame, name, hot);
}

// As over the item slots: the carrying cursor where the drop is taken, the
// refused one elsewhere.
inline void DragCursor(u32 frame, const FrameDragMsg& d) {
  SetFileCursor(frame, d.accept > 0 ? CURSOR_ACCEPT : CURSOR_REFUSE, 0, 0);
}

// A left press that becomes a drag once the mouse is 3 pixels away.
struct DragPress {
  float at[2] = {0, 0};
  u32 pressed = 0;
  void Press(const FrameMouseMsg& m) {
    at[0] = m.x;
    at[1] = m.y;
    pressed = 1;
  }
  bool Away(const FrameMouseMsg& m) const {
    const float dx = m.x - at[0], dy = m.y - at[1];
    return dx * dx + dy * dy >= 9;
  }
};

inline void PlaySound(u32 fileId) {
  if (!fileId)
    return;
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(fileId, name);
  UiPlaySound(name, false);
}

inline void ShowChild(u32 parent, u32 child, bool show) {
  if (const u32 f = FrameGetChild(parent, child))
    if (FrameIsShown(f) != show) {
      FrameShow(f, show);
      FrameInvalidateLayout(parent);
    }
}

}  // namespace bkpriv
