// The page-turning book's turn state: the spring that moves the turning
// leaf, the steps of a turn over several pages, the mouse on the page
// elements and the turns the contents ask for; the contents' page ranges and
// the collection's grid.
#include <algorithm>
#include <cmath>

#include "base/rtl/log.h"
#include "game/ui/game/book/book.h"

namespace bkturn_impl {

// Hit rectangles {x0, y0, x1, y1} of the page elements: the four corners,
// then the two pages.
const float ELEMENTS[6][4] = {{0, 0, 64, 64},    {448, 0, 512, 64}, {0, 386, 64, 450},
                              {448, 386, 512, 450}, {0, 0, 256, 450}, {256, 0, 512, 450}};
constexpr float SMOOTH_DRAG = 0.15f;
constexpr float SMOOTH_TURN = 0.1f;
constexpr float BACKWARD_TURNS_PAST = 179.2f;  // 35 % of the width
constexpr float FORWARD_TURNS_BELOW = 332.8f;  // 65 %
constexpr u32 QUICK_MS = 1000;
constexpr u32 JUMP_PAGES = 4;
constexpr u32 JUMP_KEEP = 3;
constexpr u32 FLAG_PAGE_SOUNDS = 0x1;

bool Forward(u32 element) {
  return element & 1;
}
bool Corner(u32 element) {
  return element < 4;
}
float Clamp(float x) {
  return std::clamp(x, 0.0f, float(BOOK_WIDTH));
}

}  // namespace bkturn_impl

u32 BookTurnElement(float x, float y) {
  for (u32 e = 0; e < 6; ++e) {
    const float* r = bkturn_impl::ELEMENTS[e];
    if (r[0] <= x && x < r[2] && r[1] <= y && y < r[3])
      return e;
  }
  return BOOK_ELEMENT_NONE;
}

void BookSpring(float* value, float* velocity, float target, float smooth, float dt) {
  if (*value == target)
    return;
  const float omega = 2 / smooth;
  const float k = omega * dt;
  const float f = 1 / (1 + k + 0.5f * k * k + 0.16666667f * k * k * k);
  const float d = *value - target;
  const float g = dt * (*velocity + omega * d);
  *value = target + f * (d + g);
  *velocity = f * (*velocity - omega * g);
  if (std::fabs(*value - target) < 1)
    *value = target;
}

u32 BookTurnTick(BookTurn* t, float dt) {
  using namespace bkturn_impl;
  BookSpring(&t->x, &t->velocity, t->targetX, t->smooth, dt);
  if (t->x != t->targetX || t->drag != BOOK_ELEMENT_NONE || t->target == t->front)
    return 0;
  if (t->front == BOOK_NO_PAGE || t->target >= t->pageCount) {
    LogPrintfAnsi(2, "Book: turn to page %u of %u from %u dropped", t->target, t->pageCount,
                  t->front);
    t->target = t->front;
    return 0;
  }
  const bool forward = t->front < t->target;
  t->front = forward ? t->front + 1 : t->front - 1;
  if (t->front == t->target) {
    t->back = BOOK_NO_PAGE;
    return 0;
  }
  t->x = forward ? float(BOOK_WIDTH) : 0;
  t->targetX = forward ? 0 : float(BOOK_WIDTH);
  t->back = forward ? t->front + 1 : t->front - 1;
  return (t->flags & FLAG_PAGE_SOUNDS) ? BOOK_SOUND_PAGE : 0;
}

bool BookTurnPress(BookTurn* t, float x, float y, u32 nowMs) {
  using namespace bkturn_impl;
  if (t->target != t->front || t->front >= t->pageCount)
    return false;
  const u32 element = BookTurnElement(x, y);
  if (element == BOOK_ELEMENT_NONE)
    return false;
  if (Forward(element)) {
    if (t->front + 1 >= t->pageCount)
      return false;
    t->x = float(BOOK_WIDTH);
    t->back = t->front + 1;
  } else {
    if (t->front == 0)
      return false;
    t->x = 0;
    t->back = t->front - 1;
  }
  t->smooth = SMOOTH_DRAG;
  t->targetX = Clamp(x);
  t->direction = Forward(element) ? BOOK_DIR_FORWARD : BOOK_DIR_BACKWARD;
  t->drag = element;
  t->press[0] = x;
  t->press[1] = y;
  t->pressMs = nowMs;
  return true;
}

void BookTurnMove(BookTurn* t, float x) {
  if (t->drag != BOOK_ELEMENT_NONE)
    t->targetX = bkturn_impl::Clamp(x);
}

u32 BookTurnRelease(BookTurn* t, float x, float y, u32 nowMs) {
  using namespace bkturn_impl;
  if (t->drag == BOOK_ELEMENT_NONE)
    return 0;
  u32 release = BookTurnElement(x, y);
  if (release == BOOK_ELEMENT_NONE)
    release = x < BOOK_WIDTH / 2 ? 4 : 5;
  const bool forward = t->direction == BOOK_DIR_FORWARD;
  const float at = Clamp(x);
  const bool completes = (release == t->drag && Corner(release)) ||
                         (!forward && at > BACKWARD_TURNS_PAST) ||
                         (forward && at < FORWARD_TURNS_BELOW);
  if (completes) {
    t->target = forward ? t->front + 1 : t->front - 1;
    t->targetX = forward ? 0 : float(BOOK_WIDTH);
  } else {
    t->target = t->front;
    t->targetX = forward ? float(BOOK_WIDTH) : 0;
  }
  if (t->target >= t->pageCount) {
    LogPrintfAnsi(2, "Book: a turn past the last page dropped");
    t->target = t->front;
  }
  t->drag = BOOK_ELEMENT_NONE;
  return completes && nowMs - t->pressMs <= QUICK_MS ? BOOK_SOUND_PAGE : BOOK_SOUND_SLOW;
}

u32 BookTurnTo(BookTurn* t, u32 page) {
  using namespace bkturn_impl;
  if (page >= t->pageCount || t->front >= t->pageCount) {
    LogPrintfAnsi(2, "Book: turn to page %u of %u dropped", page, t->pageCount);
    return 0;
  }
  const u32 distance = page > t->front ? page - t->front : t->front - page;
  if (distance >= JUMP_PAGES) {
    const u32 from = page > t->front ? page - JUMP_KEEP : page + JUMP_KEEP;
    t->front = t->target = from;
    t->x = t->targetX = 0;
    t->back = BOOK_NO_PAGE;
    t->direction = BOOK_DIR_NONE;
    t->drag = BOOK_ELEMENT_NONE;
    t->flags &= ~FLAG_PAGE_SOUNDS;
    t->smooth = SMOOTH_TURN;
  }
  if (page == t->front) {
    t->target = page;
    return 0;
  }
  t->target = page;
  t->drag = BOOK_ELEMENT_NONE;
  const bool atRest = t->x == t->targetX;
  const bool forward = t->front < page;
  t->targetX = forward ? 0 : float(BOOK_WIDTH);
  if (atRest)
    t->x = forward ? float(BOOK_WIDTH) : 0;
  t->direction = forward ? BOOK_DIR_FORWARD : BOOK_DIR_BACKWARD;
  t->back = forward ? t->front + 1 : t->front - 1;
  const u32 remaining = forward ? page - t->front : t->front - page;
  t->smooth = SMOOTH_TURN;
  if (remaining < JUMP_KEEP) {
    t->flags |= FLAG_PAGE_SOUNDS;
    return BOOK_SOUND_PAGE;
  }
  t->flags &= ~FLAG_PAGE_SOUNDS;
  return BOOK_SOUND_RIFFLE;
}

void BookTurnShow(BookTurn* t, u32 page) {
  t->front = t->target = page;
  t->x = t->targetX = 0;
  t->back = BOOK_NO_PAGE;
  t->direction = BOOK_DIR_NONE;
  t->drag = BOOK_ELEMENT_NONE;
  t->smooth = bkturn_impl::SMOOTH_TURN;
  t->flags &= ~bkturn_impl::FLAG_PAGE_SOUNDS;
}

bool BookTurnAssignSheets(BookSheet sheets[2], u32 front, u32 back, u32* changed) {
  *changed = 0;
  u32 sheetBack = 2, sheetFront = 2;
  for (u32 s = 0; s < 2; ++s) {
    if (sheets[s].page == back && sheetBack == 2)
      sheetBack = s;
    else if (sheets[s].page == front && sheetFront == 2)
      sheetFront = s;
  }
  if (sheetBack == 2)
    sheetBack = sheetFront == 0 ? 1 : 0;
  if (sheetFront == 2)
    sheetFront = 1 - sheetBack;
  if (sheetFront == sheetBack) {
    LogPrintfAnsi(2, "Book: the open page and the turning leaf on one sheet");
    return false;
  }
  const BookSheet want[2] = {{0, back}, {1, front}};
  const u32 at[2] = {sheetBack, sheetFront};
  for (u32 i = 0; i < 2; ++i) {
    BookSheet& s = sheets[at[i]];
    if (s.page != want[i].page)
      *changed |= 1u << at[i];
    s = want[i];
  }
  return true;
}

void BookTocRange(u32 pageCount, u32 secondHalf, u32 out[2]) {
  out[0] = std::min(pageCount, secondHalf ? 10u : 1u);
  out[1] = std::min(pageCount, secondHalf ? 19u : 10u);
}

u32 BookGridRows(u32 pageCount) {
  return pageCount > 1 ? (pageCount - 1 + 2) / 3 : 0;
}

void BookGridCell(u32 index, u32 pageCount, const float cell[2], float out[2]) {
  const float height = float(BookGridRows(pageCount)) * cell[1];
  out[0] = float(index % 3) * cell[0];
  out[1] = height - float(index / 3 + 1) * cell[1];
}
