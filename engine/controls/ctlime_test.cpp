// The input-method windows: candidate pages, numbering, page texts, the
// choice sent back through the device's window operations, and the reading
// window's measure.
#include "engine/controls/ctlime.h"

#include <string>
#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctltest_util.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextsel.h"
#include "engine/gr/grddi.h"

namespace {

using namespace ctltest;

// Ten candidate texts, zero-separated.
const char16_t CANDIDATES[] = u"ka\0ki\0ku\0ke\0ko\0sa\0shi\0su\0se\0so\0";

class CtlImeTest : public CtlTextFixture {
 protected:
  void SetUp() override {
    CtlTextFixture::SetUp();
    cand = FrameCreate(parent, 0, 1, &CtlImeCandProc, nullptr, nullptr);
    Place(cand, 0, 0, 300, 40);
  }
  void ShowPage(u32 vertical, u32 total, s32 selected, u32 pageStart, u32 pageSize,
                u32 curPageSize) {
    CtlImeCandidates r = {vertical, total,       0, selected, pageStart,
                          pageSize, curPageSize, 1, CANDIDATES};
    FrameSendMessage(cand, CTL_IME_MSG_SHOW, &r, nullptr);
  }
  u32 Child(u32 id) const { return FrameGetChild(cand, id); }
  std::u16string PageText() {
    TArray<char16_t> out;
    CtlTextGetDecodedText(Child(CTL_IME_CHILD_PAGE_TEXT), &out);
    return std::u16string(out.Ptr());
  }
  s32 Prefix(u32 entryId) {
    CtlTextSelPrefix prefix = {};
    FrameSendMessage(Child(entryId), CTL_TEXTSEL_MSG_GET_PREFIX, nullptr, &prefix);
    return prefix.number;
  }
  u32 Word(u32 frameId, u32 msgId) {
    u32 word = 0;
    FrameSendMessage(frameId, msgId, nullptr, &word);
    return word;
  }
  // The window operations the device carried out since the last call.
  std::vector<std::pair<u32, u32>> WindowOps() {
    GrDeviceFlush(nullptr);
    std::vector<std::pair<u32, u32>> ops;
    for (const GrRecordedCommand& c : m_recorder->commands) {
      if (c.type == DDI_CMD_WINDOW)
        ops.push_back({c.As<DdiCmdWindow>().operation, c.As<DdiCmdWindow>().arg0});
    }
    m_recorder->Clear();
    return ops;
  }
  u32 cand = 0;
};

TEST_F(CtlImeTest, EntriesAreNumberedTheTenthAsZero) {
  ShowPage(0, 30, -1, 0, 10, 10);
  EXPECT_EQ(Prefix(CHILD_CANDIDATE_FIRST), 1);
  EXPECT_EQ(Prefix(CHILD_CANDIDATE_FIRST + 8), 9);
  EXPECT_EQ(Prefix(CHILD_CANDIDATE_FIRST + 9), 0);
  TArray<char16_t> text;
  CtlTextSelectableGetText(Child(CHILD_CANDIDATE_FIRST + 6), &text);
  EXPECT_EQ(std::u16string(text.Ptr()), u"shi");
}

TEST_F(CtlImeTest, ThePageTextCountsPagesOrTheSelection) {
  struct Case {
    const char* name;
    u32 total;
    s32 selected;
    u32 pageStart, pageSize, curPageSize;
    std::u16string want;
  };
  const Case cases[] = {
      {"23 candidates, pages of 9, the third page", 23, -1, 18, 9, 5, u"3/3"},
      {"the first page", 23, -1, 0, 9, 9, u"1/3"},
      {"with a selection: its number and the total", 23, 10, 9, 9, 9, u"11/23"},
      {"a page size of 0 shows one page", 23, -1, 0, 0, 0, u"1/1"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    ShowPage(0, t.total, t.selected, t.pageStart, t.pageSize, t.curPageSize);
    EXPECT_EQ(PageText(), t.want);
  }
}

TEST_F(CtlImeTest, WithoutASelectionNothingPagesOrSelects) {
  ShowPage(0, 23, -1, 0, 9, 9);
  EXPECT_FALSE(FrameIsShown(Child(CTL_IME_CHILD_NEXT)));
  EXPECT_FALSE(FrameIsShown(Child(CTL_IME_CHILD_PREV)));
  EXPECT_FALSE(FrameIsShown(Child(CTL_IME_CHILD_SCROLL)));
  EXPECT_TRUE(FrameIsShown(Child(CTL_IME_CHILD_PAGE_TEXT)));
  EXPECT_EQ(Word(Child(CHILD_CANDIDATE_FIRST), CTL_TEXTSEL_MSG_GET_SELECTABLE), 0u);
  // Entries past the page size are hidden, past the candidates disabled.
  ShowPage(0, 23, -1, 18, 9, 5);
  EXPECT_TRUE(FrameIsEnabled(Child(CHILD_CANDIDATE_FIRST + 4)));
  EXPECT_FALSE(FrameIsEnabled(Child(CHILD_CANDIDATE_FIRST + 5)));
  EXPECT_TRUE(FrameIsShown(Child(CHILD_CANDIDATE_FIRST + 8)));
  EXPECT_FALSE(FrameIsShown(Child(CHILD_CANDIDATE_FIRST + 9)));
}

TEST_F(CtlImeTest, ASelectionShowsPagingByTheListsDirection) {
  ShowPage(0, 23, 2, 0, 9, 9);
  EXPECT_TRUE(FrameIsShown(Child(CTL_IME_CHILD_NEXT)));
  EXPECT_TRUE(FrameIsEnabled(Child(CTL_IME_CHILD_NEXT)));
  EXPECT_FALSE(FrameIsEnabled(Child(CTL_IME_CHILD_PREV)));
  EXPECT_EQ(Word(Child(CHILD_CANDIDATE_FIRST + 2), CTL_TEXTSEL_MSG_GET_SELECTED), 1u);
  // The next page moves the selection off the old entry.
  ShowPage(0, 23, 12, 9, 9, 9);
  EXPECT_EQ(Word(Child(CHILD_CANDIDATE_FIRST + 2), CTL_TEXTSEL_MSG_GET_SELECTED), 0u);
  EXPECT_EQ(Word(Child(CHILD_CANDIDATE_FIRST + 3), CTL_TEXTSEL_MSG_GET_SELECTED), 1u);
  EXPECT_TRUE(FrameIsEnabled(Child(CTL_IME_CHILD_PREV)));

  ShowPage(1, 23, 12, 9, 9, 9);
  const u32 bar = Child(CTL_IME_CHILD_SCROLL);
  EXPECT_TRUE(FrameIsShown(bar));
  EXPECT_FALSE(FrameIsShown(Child(CTL_IME_CHILD_NEXT)));
  EXPECT_FALSE(FrameIsShown(Child(CTL_IME_CHILD_PAGE_TEXT)));
  s32 range[2];
  CtlScrollGetRange(range, bar);
  EXPECT_EQ(range[1], 22);
  EXPECT_EQ(CtlGetMsg72(bar), 9u);
  EXPECT_EQ(CtlGetMsg73(bar), 9u);
}

TEST_F(CtlImeTest, ChoicesGoBackThroughWindowOperations) {
  ShowPage(1, 23, 12, 9, 9, 9);
  WindowOps();
  FrameMouseMsg m = {0, 0, 2, 2, 1, 1, 0};
  IFrame::Send(IFrame::FromId(Child(CHILD_CANDIDATE_FIRST + 4)), FRAME_MSG_MOUSE_DOWN, &m, nullptr);
  EXPECT_EQ(WindowOps(), (std::vector<std::pair<u32, u32>>{{3, 13}, {2, 0}}));
  // The scroll bar's requests move it and tell the input method the page.
  FrameNotify(Child(CTL_IME_CHILD_SCROLL), CTL_SCROLL_NOTIFY_PAGE_INC, 0, 0);
  EXPECT_EQ(CtlGetMsg73(Child(CTL_IME_CHILD_SCROLL)), 14u);
  EXPECT_EQ(WindowOps(), (std::vector<std::pair<u32, u32>>{{4, 14}}));
  FrameNotify(Child(CTL_IME_CHILD_SCROLL), CTL_SCROLL_NOTIFY_POS, 3, 0);
  EXPECT_EQ(WindowOps(), (std::vector<std::pair<u32, u32>>{{4, 3}}));
}

TEST_F(CtlImeTest, ASkinStackedOnTheWindowSetsItsWidthsAndGaps) {
  // The same vertical page, with the defaults and with the test skin.
  u32 skinned = FrameCreate(parent, 0, 2, &CtlImeCandProc, nullptr, nullptr);
  Place(skinned, 0, 50, 300, 40);
  FrameAddClass(skinned, &TestSkinProc, 0);
  CtlImeCandidates r = {1, 30, 0, 2, 0, 10, 10, 1, CANDIDATES};
  FrameSendMessage(cand, CTL_IME_MSG_SHOW, &r, nullptr);
  FrameSendMessage(skinned, CTL_IME_MSG_SHOW, &r, nullptr);
  auto prefixWidth = [](u32 window) {
    CtlTextSelPrefix prefix = {};
    FrameSendMessage(FrameGetChild(window, CHILD_CANDIDATE_FIRST), CTL_TEXTSEL_MSG_GET_PREFIX,
                     nullptr, &prefix);
    return prefix.width;
  };
  EXPECT_EQ(prefixWidth(cand), 24);
  EXPECT_EQ(prefixWidth(skinned), Skin().candVerticalPrefixWidth);
  float plain[2], skin[2];
  const float avail[2] = {400, 400};
  FrameMeasure(plain, cand, avail);
  FrameMeasure(skin, skinned, avail);
  // The entries are narrower than either minimum width.
  EXPECT_FLOAT_EQ(skin[0] - plain[0], Skin().candVerticalMinWidth - 60);
  EXPECT_FLOAT_EQ(skin[1], plain[1]);
}

TEST_F(CtlImeTest, CountsAboveTheLimitsAreCut) {
  ShowPage(0, 40, -1, 0, 12, 12);
  EXPECT_TRUE(FrameIsShown(Child(CHILD_CANDIDATE_TERM - 1)));
  EXPECT_EQ(PageText(), u"1/4");
  bool logged = false;
  for (const std::u16string& line : LogLines())
    logged |= line.find(u"cut to 10") != std::u16string::npos;
  EXPECT_TRUE(logged);
}

class CtlImeReadingTest : public CtlTextFixture {};

TEST_F(CtlImeReadingTest, AColumnOfFewStringsIsFourLinesHigh) {
  u32 f = FrameCreate(parent, 0, 2, &CtlImeReadingProc, nullptr, nullptr);
  const float line = FrameGetLineHeight(f);
  struct Case {
    const char* name;
    u32 row;
    u32 count;
    const char16_t* strings;
    float height;  // with the borders of 2 above and below
  };
  const Case cases[] = {
      {"two strings in a column", 0, 2, u"ab\0cd\0", 4 * line + 6 + 4},
      {"five strings in a column", 0, 5, u"a\0b\0c\0d\0e\0", 5 * line + 4 * 2 + 4},
      {"a row", 1, 2, u"ab\0cd\0", line + 4},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    CtlImeReading r = {t.row, t.count, 0, 0, t.strings};
    FrameSendMessage(f, CTL_IME_MSG_SHOW, &r, nullptr);
    float size[2];
    FrameMeasureDefault(size, f);
    EXPECT_EQ(size[1], t.height);
  }
  // More than twenty strings: twenty are kept.
  std::u16string many;
  for (int i = 0; i < 25; ++i)
    many += u"x" + std::u16string(1, u'\0');
  CtlImeReading r = {1, 25, 0, 0, many.c_str()};
  FrameSendMessage(f, CTL_IME_MSG_SHOW, &r, nullptr);
  float size[2];
  FrameMeasureDefault(size, f);
  float one[2];
  const float rect[4] = {0, 0, 1000, 1000};
  FrameMeasureText(one, f, u"x", 1, rect, 20, FrameGetTextStyle(f), 0, nullptr);
  EXPECT_EQ(size[0], 20 * one[0] + 19 * 3 + 6);
}

}  // namespace

namespace {

using CtlImeGoldenTest = ctltest::CtlGoldenTest;

TEST_F(CtlImeGoldenTest, ACandidatePageAndAReadingColumn) {
  if (IsSkipped())
    return;
  u32 cand = FrameCreate(desk, 0, 1, &CtlImeCandProc, nullptr, nullptr);
  Place(cand, 4, 60, 150, 30);
  CtlImeCandidates r = {1, 23, 0, 1, 0, 4, 4, 1, CANDIDATES};
  FrameSendMessage(cand, CTL_IME_MSG_SHOW, &r, nullptr);
  Place(cand, 4, 4, 80, 84);
  u32 reading = FrameCreate(desk, 0, 2, &CtlImeReadingProc, nullptr, nullptr);
  Place(reading, 96, 40, 50, 48);
  CtlImeReading rr = {0, 2, 1, 0, u"ka\0ki\0"};
  FrameSendMessage(reading, CTL_IME_MSG_SHOW, &rr, nullptr);
  ExpectPicture("ime_windows");
}

}  // namespace
