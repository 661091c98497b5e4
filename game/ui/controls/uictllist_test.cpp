// The game's lists: what the skins answer the engine list, drop list and
// selectable text, the classes they put on the inner parts, and pictures
// of a list and a drop list in the game's look.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctllist.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctltextsel.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/controls/uictltest_util.h"

namespace {

using namespace ctltest;

class UiListTest : public CtlTextFixture {
 protected:
  static std::vector<float> Borders(u32 f) {
    float b[4];
    FrameGetBorderMetrics(b, f);
    return {b[0], b[1], b[2], b[3]};
  }
  u32 DropList() {
    u32 f = FrameCreate(parent, 0, 1, &UiCtlDropListProc, nullptr, nullptr);
    Place(f, 10, 150, 160, 32);
    for (u32 id = 1; id <= 2; ++id)
      CtlDropListAddEntry(f, TextEncode(id), id);
    return f;
  }
};

TEST_F(UiListTest, TheDropListOpensTheGamePopUpAtItsOffsets) {
  u32 f = DropList();
  EXPECT_EQ(Borders(f), (std::vector<float>{14, 9, 36, 11}));
  CtlDropListSettings settings = {};
  FrameSendMessage(f, CTL_DROPLIST_MSG_LIST_SETTINGS, nullptr, &settings);
  EXPECT_EQ(settings.listProc, &UiCtlDropPopupProc);
  EXPECT_EQ(settings.xOffset, 4);
  EXPECT_EQ(settings.widthAdjust, -4);
  EXPECT_EQ(settings.offsetBelow, 5);
  EXPECT_EQ(settings.offsetAbove, -5);
  CtlSendMsg79Void(f);
  Finish();
  FrameLayoutPass();
  const u32 popup = FrameGetChild(f, CTL_DROPLIST_CHILD_LIST);
  ASSERT_TRUE(popup);
  EXPECT_TRUE(FrameHasClass(popup, &UiCtlListProc));
  EXPECT_EQ(Borders(popup), (std::vector<float>{4, 4, 4, 2}));
  // The pop-up's left edge 4 units right of the field's, its right edge
  // 4 left of the field's right edge, its top 5 units into the field.
  float field[4], list[4];
  FrameGetRect(field, f);
  FrameGetRect(list, popup);
  EXPECT_EQ(list[0], field[0] + 4);
  EXPECT_EQ(list[2], field[2] - 4);
  EXPECT_EQ(list[3], field[1] + 5);
}

TEST_F(UiListTest, EnableAndHoverRedrawTheDropListFace) {
  u32 f = DropList();
  FrameAddClass(f, &RebuildSpyProc, 0);
  Finish();
  Redraw();
  Rebuilds().clear();
  FrameEnable(f, false);
  Redraw();
  FrameEnable(f, true);
  Redraw();
  unsigned_ptr word = 0;
  FrameMsgHeader hdr = {f, FRAME_MSG_MOUSE_OVER, &word, 0, 0, 2};
  UiCtlDropListProc(&hdr, FrameMsgValue(1), nullptr);
  Redraw();
  EXPECT_EQ(Rebuilds().size(), 3u);
  for (u32 layers : Rebuilds())
    EXPECT_TRUE(layers & 1u) << layers;
}

TEST_F(UiListTest, TheListAsksForTheGameScrollBarAndSpacing) {
  CtlListCreate create = {1, nullptr, nullptr};
  u32 list = FrameCreate(parent, 0, 1, &UiCtlListProc, &create, nullptr);
  Place(list, 10, 10, 120, 40);
  for (u32 id = 1; id <= 2; ++id)
    for (int repeat = 0; repeat < 4; ++repeat) {
      const std::u16string text = Coded(id);
      CtlListItem row = {};
      row.fieldMask = FIELD_TEXT;
      row.text = const_cast<char16_t*>(text.c_str());
      FrameSendMessage(list, CTL_LIST_MSG_INSERT, &row, nullptr);
    }
  CtlListMetrics m = {};
  FrameSendMessage(list, CTL_LIST_MSG_METRICS, nullptr, &m);
  EXPECT_EQ(m.scrollClass, &UiCtlScrollProc);
  EXPECT_EQ((std::vector<float>{m.leftBorder, m.bottomBorder, m.rightBorder, m.topBorder,
                                m.rowSpacing, m.columnSpacing}),
            (std::vector<float>{4, 2, 4, 2, 2, 2}));
  Finish();
  Redraw();
  const u32 bar = FrameGetChild(list, 0);
  ASSERT_TRUE(bar);
  EXPECT_TRUE(FrameHasClass(bar, &UiCtlScrollProc));
}

TEST_F(UiListTest, ASelectedRowGetsTheHighlightInLayerFour) {
  CtlListCreate create = {1, nullptr, nullptr};
  u32 list = FrameCreate(parent, 0, 1, &UiCtlListProc, &create, nullptr);
  Place(list, 10, 10, 120, 80);
  for (u32 id = 1; id <= 2; ++id) {
    const std::u16string text = Coded(id);
    CtlListItem row = {};
    row.fieldMask = FIELD_TEXT;
    row.text = const_cast<char16_t*>(text.c_str());
    FrameSendMessage(list, CTL_LIST_MSG_INSERT, &row, nullptr);
  }
  Finish();
  Redraw();
  const HGrModel* models = nullptr;
  EXPECT_EQ(FrameGetContentModels(list, CTL_LIST_LAYER_SELECTION, &models), 0u);
  FrameSendMessage(list, CTL_LIST_MSG_SELECT, FrameMsgValue(1), nullptr);
  Redraw();
  EXPECT_EQ(FrameGetContentModels(list, CTL_LIST_LAYER_SELECTION, &models), 1u);
}

TEST_F(UiListTest, SelectableRowsDrawOnlyTheirHighlight) {
  u32 row = FrameCreate(parent, 0, 1, &UiCtlSelectableTextProc, nullptr, nullptr);
  Place(row, 10, 10, 120, 20);
  EXPECT_EQ(Borders(row), (std::vector<float>{1, 0, 1, 2}));
  FrameSendMessage(row, CTL_TEXTSEL_MSG_SET_TEXT, const_cast<char16_t*>(u"Row"), nullptr);
  Redraw();
  const HGrModel* models = nullptr;
  // Neither selected nor under the mouse: no backdrop and no highlight.
  EXPECT_EQ(FrameGetContentModels(row, 0, &models), 0u);
  EXPECT_EQ(FrameGetContentModels(row, 5, &models), 0u);
  FrameSendMessage(row, CTL_TEXTSEL_MSG_SELECT, nullptr, nullptr);
  Redraw();
  EXPECT_EQ(FrameGetContentModels(row, 0, &models), 0u);
  EXPECT_EQ(FrameGetContentModels(row, 5, &models), 1u);
  EXPECT_EQ(FrameGetContentModels(row, FRAME_LAYER_TEXT, &models), 1u);
}

// Pictures and pixels of the skinned lists, with the test's own art.
class UiListGoldenTest : public uictltest::SkinGoldenTest {
 protected:
  u32 DropList(u32 childId, float y) {
    u32 f = FrameCreate(desk, 0, childId, &UiCtlDropListProc, nullptr, nullptr);
    Place(f, 4, y, 110, 32);
    for (u32 id = 1; id <= 3; ++id)
      CtlDropListAddEntry(f, TextEncode(id), id);
    CtlSendMsg81(f, 1);
    return f;
  }
};

TEST_F(UiListGoldenTest, AListWithItsSelectionAndScrollBar) {
  if (IsSkipped())
    return;
  CtlListCreate create = {1, nullptr, nullptr};
  u32 list = FrameCreate(desk, 0, 1, &UiCtlListProc, &create, nullptr);
  Place(list, 4, 4, 120, 60);
  for (u32 i = 0; i < 6; ++i) {
    const std::u16string text = TextEncode(1 + i % 3);
    CtlListItem row = {};
    row.fieldMask = FIELD_TEXT | FIELD_FLAGS;
    row.flags = i == 4 ? CTL_LIST_ITEM_UNSELECTABLE : 0;
    row.text = const_cast<char16_t*>(text.c_str());
    FrameSendMessage(list, CTL_LIST_MSG_INSERT, &row, nullptr);
  }
  FrameSendMessage(list, CTL_LIST_MSG_SELECT, FrameMsgValue(1), nullptr);
  Settle();
  ExpectPicture("skin_list", 132, 72);
}

// A scroll bar's arrows point away from its track, up at the top and down
// at the bottom; a pressed arrow shows its pressed cell.
TEST_F(UiListGoldenTest, AScrollBarsArrowsPointAwayFromItsTrack) {
  if (IsSkipped())
    return;
  u32 bar = FrameCreate(desk, 0, 1, &UiCtlScrollProc, nullptr, nullptr);
  Place(bar, 4, 4, 16, 80);
  const s32 range[2] = {0, 9};
  FrameSendMessage(bar, CTL_SCROLL_MSG_SET_RANGE, const_cast<s32*>(range), nullptr);
  FrameSendMessage(bar, CTL_SCROLL_MSG_SET_SIZE, FrameMsgValue(3), nullptr);
  // The test art's arrow cells by their fills' green and blue: down, up,
  // down pressed, up pressed. The lightest green and blue inside a drawn
  // cell are its fill's (edges and arrows are darker).
  constexpr u32 DOWN = 0xA040, UP = 0xE080, DOWN_PRESSED = 0xA0A0, UP_PRESSED = 0xE0E0;
  const auto cellAt = [&](float bottom) {
    u32 green = 0, blue = 0;
    for (float y = bottom + 1; y < bottom + 15; y += 0.5f)
      for (float x = 5; x < 19; x += 0.5f) {
        const u32 c = PixelAt(x, y);
        green = std::max(green, (c >> 8) & 0xFF);
        blue = std::max(blue, c & 0xFF);
      }
    return green << 8 | blue;
  };
  struct Case {
    const char* what;
    float press;  // along the bar from its bottom; 0: nothing pressed
    u32 top, bottom;
  } cases[] = {
      {"at rest", 0, UP, DOWN},
      {"the bottom arrow pressed", 8, UP, DOWN_PRESSED},
      {"the top arrow pressed", 76, UP_PRESSED, DOWN},
  };
  for (const Case& c : cases) {
    if (c.press) {
      FrameMouseMsg m = {0, 0, 8, c.press, 1, 1, 0};
      IFrame::Send(IFrame::FromId(bar), FRAME_MSG_MOUSE_DOWN, &m, nullptr);
    }
    Settle();
    EXPECT_EQ(cellAt(68), c.top) << c.what;
    EXPECT_EQ(cellAt(4), c.bottom) << c.what;
    if (!c.press)
      ExpectPicture("skin_scroll", 24, 88);
    if (c.press) {
      FrameMouseMsg m = {0, 0, 8, c.press, 1, 0, 0};
      IFrame::Send(IFrame::FromId(bar), FRAME_MSG_CLICK, &m, nullptr);
    }
  }
}

TEST_F(UiListGoldenTest, AnOpenDropList) {
  if (IsSkipped())
    return;
  u32 f = DropList(1, 60);
  CtlSendMsg79Void(f);
  Settle();
  ExpectPicture("skin_droplist_open", 120, 96);
}

TEST_F(UiListGoldenTest, TheFaceShowsTheOpenArtAndADisabledLabelIsGrey) {
  if (IsSkipped())
    return;
  u32 f = DropList(1, 40);
  Settle();
  float r[4];
  FrameGetRect(r, f);
  ASSERT_GT(r[2], r[0]);
  // The face's fill at its right, where no label reaches, and the client
  // rectangle where the label is.
  const float fillX = r[2] - 20, midY = (r[1] + r[3]) / 2;
  const float label[4] = {r[0] + 14, r[1] + 9, r[2] - 36, r[3] - 11};
  EXPECT_EQ(PixelAt(fillX, midY), 0xFF182030u);  // 134713
  CtlSendMsg79Void(f);
  Settle();
  EXPECT_EQ(PixelAt(fillX, midY), 0xFF302810u);  // 134715 while open
  CtlSendMsg73Void(f);
  Settle();
  EXPECT_EQ(PixelAt(fillX, midY), 0xFF182030u);
  // White letters, then grey ones (0xA0) once disabled.
  EXPECT_GT(Brightest(label), 0xC0u);
  FrameEnable(f, false);
  Settle();
  EXPECT_EQ(PixelAt(fillX, midY), 0xFF202020u);  // 300838
  EXPECT_LE(Brightest(label), 0xA0u);
  EXPECT_GT(Brightest(label), 0x60u);
}

}  // namespace
