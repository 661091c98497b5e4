// The page-turning book (its two sheets and the turning leaf) and the
// cipher scroll (the unrolling parchment, its slot and its text page).
#include <cmath>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/time.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlmodel.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/ui/controls/uictldivider.h"
#include "game/ui/controls/uictlobject.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/book/book.h"
#include "game/ui/game/book/bkpriv.h"
#include "game/ui/game/controls/gmctlitemimage.h"
#include "game/uimsg/uimsg.h"
#include "base/rtl/handle.h"

namespace bkbook_impl {

using namespace bkpriv;

constexpr u32 CURSOR_FILE = 134684;

enum BookChild : u32 { B_SHEET0 = 0, B_SHEET1 = 1, B_CLOSE = 2, B_CONTENTS = 3 };
// Sheet children: the page halves, the page-edge strips, the contents halves.
enum SheetChild : u32 { S_LEFT = 0, S_RIGHT = 1, S_EDGE1 = 2, S_EDGE2 = 3, S_TOC_LEFT = 4,
                        S_TOC_RIGHT = 5 };

struct SheetPlace {
  float x;
  u32 isFront;
  u32 direction;
};

struct Turning {
  BookTurn turn;
  BookSheet sheets[2] = {{1, BOOK_NO_PAGE}, {0, BOOK_NO_PAGE}};
};

u32 Host(u32 sheet, u32 child, FrameProc proc, bool hidden) {
  const u32 host = FrameCreate(sheet, hidden ? FRAME_STYLE_HIDDEN : 0, child, &BookPageHostProc,
                               nullptr, nullptr);
  if (host) {
    const BookHostChild rec = {0, proc, nullptr};
    FrameSendMessage(host, BOOK_HOST_MSG_CHILD, const_cast<BookHostChild*>(&rec), nullptr);
  }
  return host;
}

void UpdateSheets(u32 book, Turning* t) {
  u32 changed = 0;
  if (!BookTurnAssignSheets(t->sheets, t->turn.front, t->turn.back, &changed))
    return;
  for (u32 s = 0; s < 2; ++s) {
    const u32 sheet = FrameGetChild(book, s);
    if (!sheet)
      continue;
    if (changed & (1u << s))
      FrameSendMessage(sheet, 71, FrameMsgValue(t->sheets[s].page), nullptr);
    FrameSetLayer(sheet, t->sheets[s].isFront ? -1 : 0);
    const SheetPlace place = {t->turn.x, t->sheets[s].isFront, t->turn.direction};
    FrameSendMessage(sheet, 70, const_cast<SheetPlace*>(&place), nullptr);
  }
}

void Resend(u32 book, Turning* t) {
  for (u32 s = 0; s < 2; ++s)
    if (const u32 sheet = FrameGetChild(book, s))
      FrameSendMessage(sheet, 71, FrameMsgValue(t->sheets[s].page), nullptr);
}

}  // namespace bkbook_impl

u32 BookSheetProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace bkbook_impl;
  const u32 f = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      FrameSetMouseFlags(f, 0, u32(-1));
      return result;
    }
    case 71: {
      const u32 page = FrameMsgValueOf(msg);
      for (u32 c : {S_LEFT, S_RIGHT, S_EDGE1, S_EDGE2, S_TOC_LEFT, S_TOC_RIGHT})
        if (const u32 child = FrameGetChild(f, c))
          FrameDestroy(child);
      if (page == BOOK_NO_PAGE)
        return 0;
      const BookContext* ctx = BookContextGet();
      const u32 count = ctx ? ctx->bookDef.pageCount : 0;
      if (page == BOOK_PAGE_TOC) {
        for (u32 half = 0; half < 2; ++half) {
          const u32 host = Host(f, half ? S_TOC_RIGHT : S_TOC_LEFT, &BookTocPageProc, false);
          u32 range[3];
          BookTocRange(count, half, range);
          range[2] = half;
          FrameSendMessage(host, 72, range, nullptr);
        }
      } else {
        FrameSendMessage(Host(f, S_LEFT, &BookLeftPageProc, false), 72, FrameMsgValue(page),
                         nullptr);
        FrameSendMessage(Host(f, S_RIGHT, &BookRightPageProc, false), 72, FrameMsgValue(page),
                         nullptr);
      }
      for (u32 e = 0; e < 2; ++e)
        if (const u32 edge = FrameCreate(f, FRAME_STYLE_HIDDEN, S_EDGE1 + e,
                                         e ? &BookEdgeProc2 : &BookEdgeProc1, nullptr, nullptr)) {
          FrameSetLayer(edge, 1);
          FrameSetMouseFlags(edge, 0, u32(-1));
        }
      return 0;
    }
    case 70: {
      const auto* p = static_cast<const SheetPlace*>(msg);
      if (!p)
        return 0;
      u32 left = FrameGetChild(f, S_LEFT), right = FrameGetChild(f, S_RIGHT);
      if (!left && !right) {
        left = FrameGetChild(f, S_TOC_LEFT);
        right = FrameGetChild(f, S_TOC_RIGHT);
      }
      u32 edges[2] = {FrameGetChild(f, S_EDGE1), FrameGetChild(f, S_EDGE2)};
      const float h = BOOK_HEIGHT;
      if (p->isFront) {
        Place(left, 0, 0, 256, h);
        Place(right, 256, 0, 256, h);
        const float zero[2] = {0, 0};
        if (right)
          FrameSetScrollOffset(right, zero);
        for (u32 c : {left, right})
          if (c)
            FrameShow(c, true);
        for (u32 e : edges)
          if (e)
            FrameShow(e, false);
        return 0;
      }
      if (p->direction == BOOK_DIR_NONE) {
        for (u32 c : {left, right, edges[0], edges[1]})
          if (c)
            FrameShow(c, false);
        return 0;
      }
      const bool forward = p->direction == BOOK_DIR_FORWARD;
      const float c = forward ? (BOOK_WIDTH - p->x) / 2 : p->x / 2;
      const float leftX = forward ? p->x : 0;
      const float rightX = forward ? p->x + c : c;
      if (!forward)
        std::swap(edges[0], edges[1]);
      const bool shown = c > 8;
      const float offset[2] = {0, 0};
      if (left) {
        FrameShow(left, shown);
        if (shown)
          Place(left, std::round(leftX) + 0.5f, 0, std::round(c), h);
      }
      if (right) {
        FrameShow(right, shown);
        if (shown) {
          Place(right, std::round(rightX), 0, std::round(c), h);
          FrameSetScrollOffset(right, offset);
        }
      }
      float o = 1;
      if (p->x + 20 > 448)
        o = (BOOK_WIDTH - (p->x + 20)) / 64;
      else if (p->x - 20 < 64)
        o = (p->x - 20) / 64;
      o = std::clamp(o, 0.0f, 1.0f);
      const float w = std::min(c, 128.0f);
      for (u32 e = 0; e < 2; ++e) {
        if (!edges[e])
          continue;
        FrameShow(edges[e], shown);
        if (!shown)
          continue;
        Place(edges[e], e == 0 ? std::round(rightX) - w + 0.5f : std::round(rightX) - 0.5f, 0, w,
              h);
        FrameSendMessage(edges[e], 70, FrameMsgValue(forward ? 1 : 0), nullptr);
        FrameSetOpacity(edges[e], o);
      }
      return 0;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != f)
        break;
      if (n->childId == S_LEFT || n->childId == S_RIGHT) {
        if (n->notifyId == 6)
          FrameNotify(f, 9, n->value, 0);
        else if (n->notifyId == 7)
          FrameNotify(f, 6, 0, 0);
        else if (n->notifyId == 8)
          FrameNotify(f, 10, 0, 0);
        return 0;
      }
      if (n->childId == S_TOC_LEFT || n->childId == S_TOC_RIGHT) {
        if (n->notifyId == 6)
          FrameNotify(f, 12, n->value, 0);
        else if (n->notifyId == 7)
          FrameNotify(f, 13, n->value, 0);
        return 0;
      }
      break;
    }
    case FRAME_MSG_MEASURE:
      return MeasureFixed(msg, BOOK_WIDTH, BOOK_HEIGHT);
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 BookTurningProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace bkbook_impl;
  Turning* self = UiCtlObjectOf<Turning>(hdr);
  const u32 f = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<Turning>(hdr, msg, param, [&](Turning&) {
        BookArtCreate(0);
        const float size[2] = {BOOK_WIDTH, BOOK_HEIGHT};
        for (u32 s = 0; s < 2; ++s)
          if (const u32 sheet = FrameCreate(f, 0, s, &BookSheetProc, nullptr, nullptr)) {
            const float pos[2] = {0, 0};
            FrameSetRect(sheet, pos, size);
            if (s == 1)
              FrameSetLayer(sheet, -1);
          }
        const float buttonSize[2] = {64, 36};
        const struct {
          u32 child, style;
          float x, y;
        } buttons[2] = {{B_CLOSE, BOOK_BUTTON_CLOSE, 506, 380},
                        {B_CONTENTS, BOOK_BUTTON_CONTENTS, -58, 380}};
        for (const auto& b : buttons)
          if (const u32 button = FrameCreate(f, b.style, b.child, &BookButtonProc, nullptr, nullptr)) {
            const float pos[2] = {b.x, b.y};
            FrameSetRect(button, pos, buttonSize);
            FrameSetLayer(button, 1);
          }
        SetFileCursor(f, CURSOR_FILE, 7, 14);
        FrameRegisterMessage(f, FRAME_MSG_TICK);
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  BookTurn& t = self->turn;
  switch (hdr->msgId) {
    case BOOK_SHOW_MSG_OPEN:
    case BOOK_SHOW_MSG_REFRESH:
    case BOOK_SHOW_MSG_INVENTORY: {
      const BookContext* c = BookContextGet();
      t.pageCount = c ? c->bookDef.pageCount : 0;
      if (hdr->msgId == BOOK_SHOW_MSG_OPEN) {
        BookTurnShow(&t, BOOK_PAGE_TOC);
        UpdateSheets(f, self);
      }
      if (t.front >= t.pageCount && t.pageCount)
        BookTurnShow(&t, t.pageCount - 1);
      Resend(f, self);
      UpdateSheets(f, self);
      return 0;
    }
    case BOOK_TURN_MSG_FRONT:
      if (auto* out = static_cast<u32*>(param))
        *out = t.front == t.target && t.x == t.targetX ? t.front : BOOK_NO_PAGE;
      return 0;
    case FRAME_MSG_TICK: {
      const BookContext* c = BookContextGet();
      if (!c || c->book >= BOOK_NONE)
        return 0;
      const auto* tick = static_cast<const FrameTickMsg*>(msg);
      PlaySound(BookTurnTick(&t, tick ? tick->smoothed : 0));
      UpdateSheets(f, self);
      return 0;
    }
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m && m->button == 0 && BookTurnPress(&t, m->x, m->y, TimeGetMs()))
        UpdateSheets(f, self);
      break;
    }
    case FRAME_MSG_MOUSE_MOVE: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m)
        BookTurnMove(&t, m->x);
      break;
    }
    case FRAME_MSG_CLICK: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m && m->button == 0 && t.drag != BOOK_ELEMENT_NONE)
        PlaySound(BookTurnRelease(&t, m->x, m->y, TimeGetMs()));
      break;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != f)
        break;
      if (n->childId == B_CLOSE && n->notifyId == 6) {
        FrameNotify(f, BOOK_NOTIFY_CLOSE, 0, 0);
        return 0;
      }
      if (n->childId == B_CONTENTS && n->notifyId == 6) {
        PlaySound(BookTurnTo(&t, BOOK_PAGE_TOC));
        UpdateSheets(f, self);
        return 0;
      }
      if (n->childId == B_SHEET0 || n->childId == B_SHEET1) {
        const u32 page = self->sheets[n->childId].page;
        switch (n->notifyId) {
          case 6:
            FrameNotify(f, BOOK_NOTIFY_USE, 0, 0);
            break;
          case 9:
          case 12:
            FrameNotify(f, BOOK_NOTIFY_PUT_PAGE, n->value, 0);
            break;
          case 10:
            if (page != BOOK_NO_PAGE)
              FrameNotify(f, BOOK_NOTIFY_TAKE_PAGE, page, 0);
            break;
          case 13:
            PlaySound(BookTurnTo(&t, n->value));
            UpdateSheets(f, self);
            break;
        }
        return 0;
      }
      break;
    }
    case FRAME_MSG_MEASURE:
      return MeasureFixed(msg, BOOK_WIDTH, BOOK_HEIGHT);
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// ---- the cipher scroll ----

namespace bkbook_impl {

enum CipherChild : u32 { C_CLOSE = 0, C_MODEL = 1, C_CONTENTS = 2, C_TEXT = 3, C_ROLLER = 4 };
enum TextChild : u32 { T_BUTTON = 0, T_DIVIDER = 1, T_BODY = 2, T_CAPTION = 4 };
constexpr u32 CIPHER_MODEL = 329762;
constexpr u32 ROLL_UP_ANIMATION = 0x30502BC2;

struct Cipher {
  u32 opened = 1;
  u32 placed = u32(-1);
  u32 page = 0;
  float s = 1, target = 1, smooth = 1.0f, velocity = 0;
};

void Refill(u32 scroll) {
  const u32 range[3] = {1, 9, 1};
  if (const u32 host = FrameGetChild(scroll, C_CONTENTS))
    FrameSendMessage(host, 72, const_cast<u32*>(range), nullptr);
}

void ShowText(u32 scroll, u32 page) {
  if (const u32 host = FrameGetChild(scroll, C_TEXT))
    FrameSendMessage(host, 72, FrameMsgValue(page), nullptr);
}

void RollUp(u32 scroll, Cipher* c) {
  if (const u32 model = FrameGetChild(scroll, C_MODEL))
    Ctl3dModelSendMsg74(model, ROLL_UP_ANIMATION, 4);
  c->target = 0;
  c->opened = 0;
  if (const u32 text = FrameGetChild(scroll, C_TEXT))
    FrameSendMessage(text, 73, FrameMsgValue(0), nullptr);
  if (const u32 contents = FrameGetChild(scroll, C_CONTENTS))
    FrameEnable(contents, false);
}

void Open(u32 scroll, Cipher* c, bool chooseHost) {
  const BookContext* ctx = BookContextGet();
  const u32 mask = ctx ? ctx->bookDef.pageMask : 0;
  if (mask) {
    c->page = MathHighBitPos(mask) + 1;
    ShowText(scroll, c->page);
  } else {
    c->page = 0;
    Refill(scroll);
  }
  if (chooseHost) {
    FrameShow(FrameGetChild(scroll, C_TEXT), mask != 0);
    FrameShow(FrameGetChild(scroll, C_CONTENTS), mask == 0);
  }
}

bool Matches(u32 item) {
  return BookPageMissing(BookFindPageForItem(item));
}

void Tick(u32 scroll, Cipher* c, float dt) {
  BookSpring(&c->s, &c->velocity, c->target, c->smooth, dt);
  // The spring snaps within one unit; the unroll value runs 0..1.
  const BookContext* ctx = BookContextGet();
  const u32 mask = ctx ? ctx->bookDef.pageMask : 0;
  const u32 contents = FrameGetChild(scroll, C_CONTENTS), text = FrameGetChild(scroll, C_TEXT);
  if (!c->opened && c->s < 0.1f && ((c->page == 0 && mask == 0) || (c->page != 0 && mask != 0))) {
    c->opened = 1;
    c->target = 1;
    c->s = 0.1f;
    FrameShow(contents, mask == 0);
    FrameShow(text, mask != 0);
    FrameSendMessage(text, 73, FrameMsgValue(1), nullptr);
    FrameEnable(contents, true);
  }
  float size[2];
  FrameMeasureDefault(size, scroll);
  const float W = size[0] > 0 ? size[0] : 512, H = size[1] > 0 ? size[1] : 490;
  const float t = std::max(0.0f, (c->s - 0.75f) * 4);
  const u32 roller = FrameGetChild(scroll, C_ROLLER);
  float rollerWidth = 0;
  if (roller) {
    FrameShow(roller, t >= 0.1f);
    if (t >= 0.1f) {
      rollerWidth = 0.25f * W * t;
      Place(roller, 0.25f * W, 20, rollerWidth, H - 40);
      const float offset[2] = {(1 - c->s) * -0.25f * W, 0};
      FrameSetScrollOffset(roller, offset);
    }
  }
  const u32 host = Shown(contents) ? contents : text;
  if (host) {
    const float fr = c->s <= 0.75f ? c->s * 1.3333334f : 1;
    const float x = 0.25f * W + rollerWidth - 0.5f;
    Place(host, x, 20, fr * 0.75f * W, H - 40);
    const float offset[2] = {-0.75f * W * (1 - fr), 0};
    FrameSetScrollOffset(host, offset);
    if (const u32 close = FrameGetChild(scroll, C_CLOSE)) {
      const float pos[2] = {x + fr * 0.75f * W - 139, 400};
      FrameSetPos(close, pos);
    }
  }
}

}  // namespace bkbook_impl

u32 BookCipherScrollProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace bkbook_impl;
  Cipher* self = UiCtlObjectOf<Cipher>(hdr);
  const u32 f = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<Cipher>(hdr, msg, param, [&](Cipher&) {
        BookArtCreate(1);
        if (const u32 model = FrameCreate(f, 0x140, C_MODEL, &Ctl3dModelProc, nullptr, nullptr)) {
          FrameSetLayer(model, 3);
          const float eye[3] = {0, 39.5f, 0}, light[3] = {1, -1, -1};
          Ctl3dModelSendMsg70(model, eye);
          Ctl3dModelSetLight(model, 0xFFFFFF, 0.75f, light, 0xFFFFFF, 0.1f);
          char16_t name[FILE_ID_MAX_PATH];
          FileIdToName(CIPHER_MODEL, name);
          Ctl3dModelSendMsg73(model, name);
        }
        if (const u32 roller = FrameCreate(f, 0, C_ROLLER, &CtlImgProc, nullptr, nullptr)) {
          if (HGrMaterial material = BookArtGetMaterial(BOOK_ART_ROLLER)) {
            const float size[2] = {128, 512}, uv[2] = {1, 450.f / 512}, zero[2] = {0, 0};
            CtlImgSetArt(roller, material, size, uv, zero);
            HandleClose(material);
          }
          FrameSetLayer(roller, 1);
          FrameSetMouseFlags(roller, 0, u32(-1));
        }
        if (const u32 close =
                FrameCreate(f, BOOK_BUTTON_CLOSE, C_CLOSE, &BookButtonProc, nullptr, nullptr)) {
          FrameSetLayer(close, 2);
          const float pos[2] = {0, 400}, size[2] = {64, 36};
          FrameSetRect(close, pos, size);
        }
        Host(f, C_CONTENTS, &BookCipherContentsProc, true);
        Host(f, C_TEXT, &BookCipherTextProc, true);
        FrameRegisterMessage(f, FRAME_MSG_TICK);
        FrameRegisterMessage(f, UI_MSG_ITEM_TAKEN);
        FrameSetMouseFlags(f, FRAME_MOUSE_DROP, 0);
        FrameFadeOpacity(f, 0, 1, 0.5f, 0);
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case BOOK_SHOW_MSG_OPEN:
      Open(f, self, true);
      return 0;
    case BOOK_SHOW_MSG_REFRESH:
      Open(f, self, false);
      return 0;
    case BOOK_SHOW_MSG_INVENTORY:
      Refill(f);
      return 0;
    case UI_MSG_ITEM_TAKEN: {
      const u32* w = static_cast<const u32*>(msg);
      if (w && w[1] == self->placed)
        self->placed = u32(-1);
      Refill(f);
      return 0;
    }
    case FRAME_MSG_TICK: {
      const auto* tick = static_cast<const FrameTickMsg*>(msg);
      Tick(f, self, tick ? tick->smoothed : 0);
      return 0;
    }
    case FRAME_MSG_DRAG_TARGET: {
      const auto* d = static_cast<const FrameDragMsg*>(msg);
      if (d && d->kind == DRAG_ITEM && d->data) {
        const u32 item = *static_cast<const u32*>(d->data);
        if (item != self->placed && BookFindPageForItem(item) != u32(-1)) {
          self->placed = item;
          Refill(f);
        }
      }
      return 0;
    }
    case FRAME_MSG_DRAG_TARGET_OVER: {
      const auto* d = static_cast<const FrameDragMsg*>(msg);
      if (!d || !d->acceptWord)
        return 0;
      const BookContext* ctx = BookContextGet();
      s32 accept = 0;
      if (d->kind == DRAG_ITEM && d->data && ctx && ctx->bookDef.pageMask == 0) {
        const u32 item = *static_cast<const u32*>(d->data);
        if (item != self->placed && Matches(item))
          accept = ACCEPT_MOVE;
      }
      *d->acceptWord = accept;
      return 0;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != f)
        break;
      if (n->childId == C_CLOSE && n->notifyId == 6) {
        FrameNotify(f, BOOK_NOTIFY_CLOSE, 0, 0);
        return 0;
      }
      if (n->childId == C_CONTENTS) {
        if (n->notifyId == 6 || n->notifyId == 7) {
          RollUp(f, self);
          FrameNotify(f, BOOK_NOTIFY_PUT_PAGE, n->value, 0);
          // The notification may have closed the book.
          if (!FrameIsValid(f))
            return 0;
          self->page = n->value;
          if (self->page)
            ShowText(f, self->page);
          else
            Refill(f);
        } else if (n->notifyId == 9 && n->param) {
          *reinterpret_cast<u32*>(n->param) = self->placed;
        } else if (n->notifyId == 10) {
          self->placed = u32(-1);
        }
        return 0;
      }
      if (n->childId == C_TEXT && n->notifyId == 9) {
        RollUp(f, self);
        const u32 page = self->page;
        FrameNotify(f, BOOK_NOTIFY_TAKE_PAGE, page, 0);
        if (!FrameIsValid(f))
          return 0;
        self->placed = u32(-1);
        self->page = 0;
        Refill(f);
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT:
      return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
        Place(FrameGetChild(f, C_MODEL), 0, 0, width / 2, height);
        Tick(f, self, 0);
      });
    case FRAME_MSG_MEASURE:
      return MeasureFixed(msg, 512, 490);
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// ---- the cipher slot and the cipher text page ----

namespace bkbook_impl {

struct Slot {
  DragPress press;
};

u32 AskSlotItem(u32 slot) {
  u32 placed = u32(-1);
  FrameNotify(slot, 7, 0, reinterpret_cast<unsigned_ptr>(&placed));
  return placed;
}

}  // namespace bkbook_impl

u32 BookCipherSlotProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace bkbook_impl;
  Slot* self = UiCtlObjectOf<Slot>(hdr);
  const u32 f = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<Slot>(hdr, msg, param, [&](Slot&) {
        if (const u32 picture = FrameCreate(f, 0, 0, &BookPagePictureProc, nullptr, nullptr))
          FrameSetMouseFlags(picture, 0, u32(-1));
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case 70: {
      BookPageInfo info;
      BookGetPageInfo(FrameMsgValueOf(msg), &info);
      if (!info.def || !info.def->fileId)
        return 0;
      const u32 placed = AskSlotItem(f);
      const bool dimmed = !info.present && placed == u32(-1);
      SendPagePicture(FrameGetChild(f, 0), *info.def, 0, dimmed);
      FrameSetOpacity(f, dimmed ? 0.5f : 1);
      return 0;
    }
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (paint && paint->word1 == 0)
        if (HGrMaterial material = BookArtGetMaterial(BOOK_ART_CIPHER_SLOT)) {
          const float uv[2] = {0, 0}, uvDims[2] = {1, 1};
          FrameAddModelContent(f, paint->rect, material, uv, uvDims, paint->layer, nullptr);
          HandleClose(material);
        }
      break;
    }
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m && m->button == 0 && AskSlotItem(f) != u32(-1))
        self->press.Press(*m);
      break;
    }
    case FRAME_MSG_MOUSE_MOVE: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (!m || !self->press.pressed)
        break;
      const u32 placed = AskSlotItem(f);
      if (self->press.Away(*m) && placed != u32(-1)) {
        self->press.pressed = 0;
        GmCtlItemImageCreate record = {10, 0, placed, 0};
        const float size[2] = {39, 48}, hot[2] = {19.5f, 24};
        FrameCreateDragFrame(0, &GmCtlItemImageProc, &record, size, hot);
        FrameDragBegin(f, 0, 0, DRAG_ITEM, &placed, sizeof(placed));
      }
      break;
    }
    case FRAME_MSG_CLICK:
      self->press.pressed = 0;
      break;
    case FRAME_MSG_DRAG_SOURCE: {
      const auto* d = static_cast<const FrameDragMsg*>(msg);
      FrameDestroyDragFrame();
      FrameClearCursor(f);
      if (d && d->accept > 0)
        FrameNotify(f, 6, 0, 0);
      return 0;
    }
    case FRAME_MSG_DRAG_SOURCE_MOVE: {
      const auto* d = static_cast<const FrameDragMsg*>(msg);
      if (d && d->kind == DRAG_ITEM)
        DragCursor(f, *d);
      return 0;
    }
    case FRAME_MSG_MEASURE:
      return MeasureFixed(msg, 64, 64);
    case FRAME_MSG_LAYOUT:
      return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
        Place(FrameGetChild(f, 0), (width - 52) / 2, (height - 64) / 2, 52, 64);
      });
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 BookCipherTextProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace bkbook_impl;
  const u32 f = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      return DeriveFrom(msg, &BookPageBackProc);
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      FrameSendMessage(f, 0x7FFFFF01, FrameMsgValue(1), nullptr);
      BodyView(f, T_BODY);
      Text(f, T_CAPTION, &BookHeadingProc, 0);
      Divider(f, T_DIVIDER);
      Button(f, T_BUTTON, TEXT_TAKE_OUT);
      return result;
    }
    case 72: {
      BookPageInfo info;
      BookGetPageInfo(FrameMsgValueOf(msg), &info);
      SetBody(FrameGetChild(f, T_BODY), info.texts[BOOK_TEXT_BODY], false);
      SetText(FrameGetChild(f, T_CAPTION), BookPageGetCaption(info));
      FrameInvalidateLayout(f);
      return 0;
    }
    case 73:
      FrameEnable(FrameGetChild(f, T_BUTTON), FrameMsgValueOf(msg) != 0);
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && FrameGetParent(n->frameId) == f && n->childId == T_BUTTON && n->notifyId == 6) {
        FrameNotify(f, 9, 0, 0);
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT:
      return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
        Cursor c = {0, 0, width, height};
        const u32 caption = FrameGetChild(f, T_CAPTION);
        c.Top(caption);
        c.Top(FrameGetChild(f, T_DIVIDER));
        c.y1 -= Line(caption);
        c.BottomCentred(FrameGetChild(f, T_BUTTON), 0, false);
        c.Rest(FrameGetChild(f, T_BODY));
      });
  }
  return FrameCallBaseProc(hdr, msg, param);
}
