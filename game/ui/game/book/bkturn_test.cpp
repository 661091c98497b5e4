// The page-turning book's turn state on its own: presses on the page
// elements, releases that turn or fall back, turns over many pages with
// their sounds, the spring, the sheets, and the contents' and collection's
// page arithmetic.
#include <vector>

#include "game/ui/game/book/book.h"
#include "tools/testing/qvtest.h"

namespace bkturn_test {

BookTurn Resting(u32 pageCount, u32 page) {
  BookTurn t;
  t.pageCount = pageCount;
  BookTurnShow(&t, page);
  return t;
}

// Ticks until the book rests on its target page; the sounds on the way.
std::vector<u32> Settle(BookTurn* t) {
  std::vector<u32> sounds;
  for (u32 i = 0; i < 10000 && (t->x != t->targetX || t->front != t->target); ++i)
    if (const u32 s = BookTurnTick(t, 1.0f / 60))
      sounds.push_back(s);
  return sounds;
}

TEST(BookTurn, PressesStartATurnOnlyWhereThereIsAPage) {
  struct Case {
    u32 pageCount, front;
    float x, y;
    bool starts;
    u32 direction;
    const char* what;
  } cases[] = {
      {5, 4, 500, 10, false, BOOK_DIR_NONE, "forward corner on the last page"},
      {5, 4, 300, 200, false, BOOK_DIR_NONE, "forward page on the last page"},
      {5, 0, 10, 10, false, BOOK_DIR_NONE, "backward corner on the contents"},
      {5, 0, 10, 440, false, BOOK_DIR_NONE, "upper backward corner on the contents"},
      {5, 0, 500, 440, true, BOOK_DIR_FORWARD, "upper forward corner"},
      {5, 2, 100, 200, true, BOOK_DIR_BACKWARD, "backward page"},
      {5, 2, 520, 200, false, BOOK_DIR_NONE, "outside the book"},
      {1, 0, 500, 10, false, BOOK_DIR_NONE, "a book with only its contents"},
  };
  for (const Case& c : cases) {
    BookTurn t = Resting(c.pageCount, c.front);
    EXPECT_EQ(BookTurnPress(&t, c.x, c.y, 0), c.starts) << c.what;
    EXPECT_EQ(t.direction, c.direction) << c.what;
    if (c.starts) {
      EXPECT_EQ(t.back, c.direction == BOOK_DIR_FORWARD ? c.front + 1 : c.front - 1) << c.what;
      EXPECT_EQ(t.x, c.direction == BOOK_DIR_FORWARD ? 512.f : 0.f) << c.what;
    }
  }
  // While a turn animates, presses are ignored.
  BookTurn t = Resting(5, 1);
  BookTurnTo(&t, 2);
  EXPECT_FALSE(BookTurnPress(&t, 500, 10, 0));
}

TEST(BookTurn, ReleasesTurnPastTheirThresholdOrFallBack) {
  struct Case {
    float pressX, pressY, releaseX, releaseY;
    u32 ms;
    u32 target;  // from page 2
    float targetX;
    u32 sound;
    const char* what;
  } cases[] = {
      {100, 200, 180, 200, 500, 1, 512, BOOK_SOUND_PAGE, "backward drag released at 180"},
      {100, 200, 179, 200, 500, 2, 0, BOOK_SOUND_SLOW, "backward drag released at 179"},
      {400, 200, 332, 200, 500, 3, 0, BOOK_SOUND_PAGE, "forward drag released at 332"},
      {400, 200, 333, 200, 500, 2, 512, BOOK_SOUND_SLOW, "forward drag released at 333"},
      {500, 10, 500, 12, 500, 3, 0, BOOK_SOUND_PAGE, "a click on a forward corner"},
      {10, 440, 12, 440, 500, 1, 512, BOOK_SOUND_PAGE, "a click on a backward corner"},
      {100, 200, 300, 200, 1500, 1, 512, BOOK_SOUND_SLOW, "a slow backward turn"},
      {400, 200, 100, 600, 500, 3, 0, BOOK_SOUND_PAGE, "released outside, left of the middle"},
      {500, 10, 500, 440, 500, 2, 512, BOOK_SOUND_SLOW, "pressed and released on two corners"},
  };
  for (const Case& c : cases) {
    BookTurn t = Resting(5, 2);
    ASSERT_TRUE(BookTurnPress(&t, c.pressX, c.pressY, 1000)) << c.what;
    BookTurnMove(&t, c.releaseX);
    EXPECT_EQ(BookTurnRelease(&t, c.releaseX, c.releaseY, 1000 + c.ms), c.sound) << c.what;
    EXPECT_EQ(t.target, c.target) << c.what;
    EXPECT_EQ(t.targetX, c.targetX) << c.what;
    EXPECT_EQ(t.drag, BOOK_ELEMENT_NONE) << c.what;
    Settle(&t);
    EXPECT_EQ(t.front, c.target) << c.what;
    if (c.target != 2)
      EXPECT_EQ(t.back, BOOK_NO_PAGE) << c.what;
    else
      EXPECT_EQ(t.x, t.targetX) << "the leaf lies back on its edge: " << c.what;
  }
}

TEST(BookTurn, TurnsOverManyPagesJumpAndRiffle) {
  struct Case {
    u32 from, to;
    u32 frontAfterJump;
    std::vector<u32> sounds;  // at the start, then on the way
    const char* what;
  } cases[] = {
      {1, 17, 14, {BOOK_SOUND_RIFFLE}, "sixteen pages: a jump and one riffle"},
      {1, 3, 1, {BOOK_SOUND_PAGE, BOOK_SOUND_PAGE}, "two pages: the page sound twice"},
      {1, 2, 1, {BOOK_SOUND_PAGE}, "one page"},
      {1, 4, 1, {BOOK_SOUND_RIFFLE}, "three pages: a riffle, no jump"},
      {1, 5, 2, {BOOK_SOUND_RIFFLE}, "four pages: a jump to three away"},
      {17, 0, 3, {BOOK_SOUND_RIFFLE}, "back to the contents"},
      {3, 1, 3, {BOOK_SOUND_PAGE, BOOK_SOUND_PAGE}, "two pages back"},
  };
  for (const Case& c : cases) {
    BookTurn t = Resting(19, c.from);
    std::vector<u32> sounds = {BookTurnTo(&t, c.to)};
    EXPECT_EQ(t.front, c.frontAfterJump) << c.what;
    EXPECT_EQ(t.target, c.to) << c.what;
    for (u32 s : Settle(&t))
      sounds.push_back(s);
    EXPECT_EQ(sounds, c.sounds) << c.what;
    EXPECT_EQ(t.front, c.to) << c.what;
  }
  BookTurn t = Resting(5, 1);
  EXPECT_EQ(BookTurnTo(&t, 5), 0u) << "a page beyond the book";
  EXPECT_EQ(t.target, 1u);
}

TEST(BookTurn, TheSpringIsCriticallyDampedAndSnaps) {
  float x = 512, v = 0;
  BookSpring(&x, &v, 0, 0.1f, 0.01f);
  // omega 20, k 0.2, f = 1 / 1.2213333.
  EXPECT_NEAR(x, 503.0568f, 1e-3f);
  EXPECT_NEAR(v, -1676.863f, 1e-2f);
  float near = 0.9f, nv = 0;
  BookSpring(&near, &nv, 0, 0.1f, 0.001f);
  EXPECT_EQ(near, 0.f) << "within one unit it snaps";
}

TEST(BookTurn, TheSheetsKeepWhatTheyShow) {
  BookSheet sheets[2] = {{1, BOOK_NO_PAGE}, {0, BOOK_NO_PAGE}};
  u32 changed = 0;
  ASSERT_TRUE(BookTurnAssignSheets(sheets, 0, BOOK_NO_PAGE, &changed));
  EXPECT_EQ(sheets[1].page, 0u);
  EXPECT_EQ(sheets[1].isFront, 1u);
  EXPECT_EQ(changed, 0x2u);
  // A forward turn: the leaf goes to the free sheet, the open page stays.
  ASSERT_TRUE(BookTurnAssignSheets(sheets, 0, 1, &changed));
  EXPECT_EQ(sheets[0].page, 1u);
  EXPECT_EQ(sheets[0].isFront, 0u);
  EXPECT_EQ(sheets[1].page, 0u);
  EXPECT_EQ(changed, 0x1u);
  // The leaf lies down: its sheet becomes the front without a new page.
  ASSERT_TRUE(BookTurnAssignSheets(sheets, 1, BOOK_NO_PAGE, &changed));
  EXPECT_EQ(sheets[0].page, 1u);
  EXPECT_EQ(sheets[0].isFront, 1u);
  EXPECT_EQ(sheets[1].page, BOOK_NO_PAGE);
  EXPECT_EQ(changed, 0x2u);
}

TEST(BookTurn, ContentsRangesAndCollectionRows) {
  struct Range {
    u32 pageCount, half, min, max;
  } ranges[] = {{10, 0, 1, 10}, {10, 1, 10, 10}, {19, 0, 1, 10}, {19, 1, 10, 19},
                {25, 1, 10, 19}, {1, 0, 1, 1},   {1, 1, 1, 1}};
  for (const Range& r : ranges) {
    u32 out[2];
    BookTocRange(r.pageCount, r.half, out);
    EXPECT_EQ(out[0], r.min) << r.pageCount << "/" << r.half;
    EXPECT_EQ(out[1], r.max) << r.pageCount << "/" << r.half;
  }
  // Seven pages (page count 8): rows of 3, 3 and 1 from the top down.
  EXPECT_EQ(BookGridRows(8), 3u);
  const float cell[2] = {64, 64};
  std::vector<u32> perRow(3, 0);
  for (u32 i = 0; i < 7; ++i) {
    float at[2];
    BookGridCell(i, 8, cell, at);
    EXPECT_EQ(at[0], float(i % 3) * 64);
    perRow[u32(2 - at[1] / 64)]++;
  }
  EXPECT_EQ(perRow, (std::vector<u32>{3, 3, 1}));
  EXPECT_EQ(BookGridRows(1), 0u);
}

}  // namespace bkturn_test
