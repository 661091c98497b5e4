// The item image: stack digits, hotkey cells, cell geometry, the slot
// colours of item kinds, and the control's messages with their checks.
#include "game/ui/game/controls/gmctlitemimage.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/rtl/file.h"
#include "engine/controls/ctltest_util.h"
#include "game/const/consttest_util.h"
#include "tools/testing/qvtest.h"

namespace {

TEST(GmCtlItemImage, StackDigitsLeftToRight) {
  struct Case {
    u32 count;
    std::vector<u32> digits;
  };
  for (const Case& c : std::vector<Case>{{0, {}},
                                         {1, {}},  // a single item shows no number
                                         {2, {2}},
                                         {9, {9}},
                                         {10, {1, 0}},
                                         {99, {9, 9}},
                                         {100, {1, 0, 0}},
                                         {250, {2, 5, 0}},
                                         {1001, {1, 0, 0, 1}}})
    EXPECT_EQ(GmCtlItemImageStackDigits(c.count), c.digits) << c.count;
}

TEST(GmCtlItemImage, HotkeyCells) {
  struct Case {
    u32 hotkey;
    bool shown;
    u32 cell;
  };
  for (const Case& c : std::vector<Case>{{49, true, 0},   {57, true, 8},  {48, true, 9},
                                         {95, true, 9},   {96, true, 0},  {104, true, 8},
                                         {32, true, 10},  {43, true, 21}, {44, false, 0},
                                         {58, false, 0},  {105, false, 0}, {31, false, 0}}) {
    u32 cell = 0;
    EXPECT_EQ(GmCtlItemImageHotkeyCell(c.hotkey, &cell), c.shown) << c.hotkey;
    if (c.shown) {
      EXPECT_EQ(cell, c.cell) << c.hotkey;
    }
  }
}

TEST(GmCtlItemImage, CellGeometryAndItsBounds) {
  const u32 art[2] = {128, 64};
  const u32 cells[2] = {20, 20};  // six columns, three rows
  float uv[4];
  GmCtlItemImageCellUv(art, cells, 11, uv);  // column 5, row 1
  EXPECT_EQ(std::vector<float>(uv, uv + 4),
            (std::vector<float>{100 / 128.0f, 20 / 64.0f, 120 / 128.0f, 40 / 64.0f}));
  float inset[4];
  GmCtlItemImageCellRect(art, cells, 11, inset);
  EXPECT_FLOAT_EQ(inset[0], 100.5f / 128);
  EXPECT_FLOAT_EQ(inset[3], 39.5f / 64);
  EXPECT_ASSERT(GmCtlItemImageCellRect(art, cells, 18, inset),
                "imageIndex < (imageCounts.x * imageCounts.y)");
}

TEST(GmCtlItemImage, SlotColoursOfItemKinds) {
  struct Case {
    u32 flags, colour;
  };
  for (const Case& c : std::vector<Case>{{0x10, 0xFF00FF00},
                                         {0x10000010, 0xFFED1C24},
                                         {0x400000 | 0x20000, 0xFFAF78FF},
                                         {0x20000, 0xFFFFD232},
                                         {0x10000000, 0xFFFFFFFF},
                                         {0, 0xFFFFFFFF}})
    EXPECT_EQ(GmCtlItemImageFlagColour(c.flags), c.colour) << std::hex << c.flags;
}

class GmCtlItemImageTest : public ctltest::CtlTextFixture {
 protected:
  u32 Make(const GmCtlItemImageCreate* create) {
    const u32 f = FrameCreate(parent, 0, 1, &GmCtlItemImageProc,
                              const_cast<GmCtlItemImageCreate*>(create), nullptr);
    Place(f, 0, 0, 48, 64);
    return f;
  }
  static u32 Get(u32 f, u32 msgId) {
    u32 value = 0xDEAD;
    FrameSendMessage(f, msgId, nullptr, &value);
    return value;
  }
};

TEST_F(GmCtlItemImageTest, CreateParameterAndItemMessages) {
  const u32 empty = Make(nullptr);
  EXPECT_EQ(Get(empty, GM_CTL_ITEM_MSG_GET_ITEM), 0u);
  EXPECT_EQ(Get(empty, GM_CTL_ITEM_MSG_GET_STACK), 0u);
  FrameDestroy(empty);

  const GmCtlItemImageCreate create = {GM_CTL_ITEM_FLAG_STACK, 0, 77, 1};
  const u32 f = Make(&create);
  EXPECT_EQ(Get(f, GM_CTL_ITEM_MSG_GET_ITEM), 77u);
  // A PvP item has no quantity of its own: only the override counts.
  EXPECT_EQ(Get(f, GM_CTL_ITEM_MSG_GET_STACK), 0u);
  FrameSendMessage(f, GM_CTL_ITEM_MSG_SET_STACK, FrameMsgValue(250), nullptr);
  EXPECT_EQ(Get(f, GM_CTL_ITEM_MSG_GET_STACK), 250u);
  FrameSendMessage(f, GM_CTL_ITEM_MSG_SET_STACK, FrameMsgValue(u32(-1)), nullptr);
  EXPECT_EQ(Get(f, GM_CTL_ITEM_MSG_GET_STACK), 0u);
  const GmCtlItemImageItem item = {0, 91, 2};
  FrameSendMessage(f, GM_CTL_ITEM_MSG_SET_ITEM, const_cast<GmCtlItemImageItem*>(&item), nullptr);
  EXPECT_EQ(Get(f, GM_CTL_ITEM_MSG_GET_ITEM), 91u);
  FrameDestroy(f);
}

TEST_F(GmCtlItemImageTest, AStackAboveTheLargestIsAProgrammingError) {
  const GmCtlItemImageCreate create = {0, 0, 5, 2};
  const u32 f = Make(&create);
  FrameSendMessage(f, GM_CTL_ITEM_MSG_SET_STACK, FrameMsgValue(12), nullptr);
  EXPECT_ASSERT(FrameSendMessage(f, GM_CTL_ITEM_MSG_SET_STACK, FrameMsgValue(251), nullptr),
                "count == -1 || count <= ITEM_STACK_SIZE_MAX");
  EXPECT_EQ(Get(f, GM_CTL_ITEM_MSG_GET_STACK), 12u) << "the count before stays";
  EXPECT_ASSERT(FrameSendMessage(f, GM_CTL_ITEM_MSG_SET_ITEM, nullptr, nullptr), "data");
  FrameDestroy(f);
}

// An unlock whose model file is not in the archive yet, and a PvP item with
// and without a model, from the constant tables.
class GmCtlItemImageFileTest : public GmCtlItemImageTest {
 protected:
  static constexpr u32 MODEL_FILE = 70001;
  void SetUp() override {
    GmCtlItemImageTest::SetUp();
    ConstTablesReset();
    ConstTestLoad("pvpunlock", "row\tfile\titemType\n3\t70001\t2\n");
    ConstTestLoad("pvpitem",
                  "row\tenabled\tname\titemType\tflags\tfile\n"
                  "4\t1\t24\t2\t0\t70001\n"
                  "5\t1\t24\t2\t0\t0\n"
                  "6\t1\t24\t2\t16\t70001\n"
                  "7\t1\t24\t2\t4194304\t70001\n");
    m_archive = FileOpenArchive(u"/game/Items.dat", FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr,
                                nullptr);
    ASSERT_NE(m_archive, nullptr);
    FileSetDefaultArchive(m_archive);
  }
  void TearDown() override {
    ConstTablesReset();
    GmCtlItemImageTest::TearDown();
    m_io.RunAll();
    if (m_archive)
      HandleClose(m_archive);
    m_io.RunAll();
  }
  void StoreModelFile() {
    char16_t name[3];
    FileIdToName(MODEL_FILE, name);
    HFile file = FileOpen(name, FILE_OPEN_WRITE, nullptr);
    ASSERT_NE(file, nullptr);
    const u8 bytes[4] = {1, 2, 3, 4};
    FileWrite(file, bytes, 4);
    HandleClose(file);
    m_io.RunAll();
  }
  HArchive m_archive = nullptr;
};

TEST_F(GmCtlItemImageFileTest, TheLoadingPictureWaitsForTheModelFile) {
  const GmCtlItemImageCreate create = {0, 0, 3, 2};
  const u32 f = Make(&create);
  Redraw();
  const u32 wait = FrameGetChild(f, 0);
  ASSERT_NE(wait, 0u) << "the file is missing: the wait child shows";
  EXPECT_TRUE(FrameHasClass(wait, &GmCtlItemImageWaitProc));
  // It polls every 0.1 s while the file is missing.
  for (int i = 0; i < 3; ++i)
    FrameRunTimers(0.1f);
  EXPECT_EQ(FrameGetOpacity(wait), 1.0f);
  EXPECT_FALSE(GmCtlItemImageIsLoaded(3, 2));
  StoreModelFile();
  EXPECT_TRUE(GmCtlItemImageIsLoaded(3, 2));
  // The next poll sees the file: the picture fades out over 0.75 s and goes.
  FrameRunTimers(0.1f);
  ASSERT_TRUE(FrameIsValid(wait));
  for (int i = 0; i < 4; ++i)
    FrameContentTick(0.25f);
  EXPECT_FALSE(FrameIsValid(wait));
  Redraw();
  EXPECT_EQ(FrameGetChild(f, 0), 0u) << "the control draws the item now, no new wait child";
  FrameDestroy(f);
}

TEST_F(GmCtlItemImageFileTest, APvpItemWithoutAModelShowsNothing) {
  struct Case {
    u32 item;
    u32 shown;
  };
  for (const Case& c : std::vector<Case>{{4, 4}, {5, 0}}) {
    SCOPED_TRACE(c.item);
    const u32 f = Make(nullptr);
    const GmCtlItemImageItem item = {0, c.item, 1};
    FrameSendMessage(f, GM_CTL_ITEM_MSG_SET_ITEM, const_cast<GmCtlItemImageItem*>(&item), nullptr);
    EXPECT_EQ(Get(f, GM_CTL_ITEM_MSG_GET_ITEM), c.shown);
    FrameDestroy(f);
  }
}

// A PvP item colours its slot by the flags of its own table row, as an
// item does by its item data; an unlock has no such flags.
TEST_F(GmCtlItemImageFileTest, APvpItemTintsItsSlotByItsTableFlags) {
  struct Case {
    u32 item, type, colour;
  };
  for (const Case& c : std::vector<Case>{
           {4, 1, 0xFFFFFFFF}, {6, 1, 0xFF00FF00}, {7, 1, 0xFFAF78FF}, {6, 2, 0xFFFFFFFF}}) {
    SCOPED_TRACE(testing::Message() << c.item << " kind " << c.type);
    EXPECT_EQ(GmCtlItemImageFlagColour(GmCtlItemImageSlotFlags(c.item, c.type)), c.colour);
  }
}

TEST_F(GmCtlItemImageTest, MeasureGivesTheDesiredSize) {
  const u32 f = Make(nullptr);
  const float size[2] = {40, 52};
  FrameSendMessage(f, GM_CTL_ITEM_MSG_SET_SIZE, const_cast<float*>(size), nullptr);
  float dims[2] = {0, 0};
  FrameMeasureMsg m = {};
  m.availWidth = 400;
  m.outDims = dims;
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_MEASURE, &m, nullptr);
  EXPECT_EQ(std::vector<float>(dims, dims + 2), (std::vector<float>{40, 52}));
  FrameDestroy(f);
}

}  // namespace

#include "game/ui/controls/uictltest_util.h"

namespace {

// Generated art in colours that tell the parts apart; the digit art's six
// columns each have their own colour.
std::vector<uictltest::ArtPicture> ItemArt() {
  return {
      {108152, 128, 128, {0xFF506070, 0xFF705060}, {0xFF303840, 0xFF403038}, 52},  // slot
      {108154, 128, 128, {0xFFC0A060, 0xFF60A0C0}, {0x00000000, 0x00000000}, 52},  // frame
      {197730, 64, 64, {0xFF40C040}, {0xFF208020}},                                // fixed icon
      {107278, 128, 64,
       {0xFFFFFFFF, 0xFFFF8080, 0xFF80FF80, 0xFF8080FF, 0xFFFFFF80, 0xFFFF80FF, 0xFF80FFFF},
       {0xFFE0E0E0, 0xFFE06060, 0xFF60E060, 0xFF6060E0, 0xFFE0E060, 0xFFE060E0, 0xFF60E0E0},
       20},                                                                          // digits
      {337391, 32, 32, {0xFFFF4000}, {0xFFFF8000}},                                  // mark B
      {143031, 128, 128, {0xFFFFFFFF}, {0xFF8080FF}, 24},                            // hotkeys
  };
}

class GmCtlItemImageGoldenTest : public ctltest::CtlGoldenTest {
 protected:
  void SetUp() override {
    m_art = std::make_unique<uictltest::ArtArchive>(m_io, ItemArt());
    ASSERT_TRUE(m_art->Open());
    ctltest::CtlGoldenTest::SetUp();
  }
  void TearDown() override {
    ctltest::CtlGoldenTest::TearDown();
    m_art.reset();
    m_io.RunAll();
  }
  u32 Image(u32 id, float x, u32 flags, s32 stack) {
    const GmCtlItemImageCreate create = {flags | GM_CTL_ITEM_FLAG_FIXED_ICON, 0, 5, 2};
    const u32 f = FrameCreate(desk, 0, id, &GmCtlItemImageProc,
                              const_cast<GmCtlItemImageCreate*>(&create), nullptr);
    Place(f, x, 4, 36, 45);
    FrameSendMessage(f, GM_CTL_ITEM_MSG_SET_STACK, FrameMsgValue(u32(stack)), nullptr);
    return f;
  }
  void Settle() {
    for (int i = 0; i < 4; ++i) {
      m_io.RunAll();
      FrameLayoutPass();
      IFrame::SysDrawFrame(0.016f);
    }
  }
  ExeIoTest::CTestIo m_io;
  std::unique_ptr<uictltest::ArtArchive> m_art;
};

TEST_F(GmCtlItemImageGoldenTest, StackDigitsAndMarks) {
  if (IsSkipped())
    return;
  // One item (no number), 10 with mark A, 250 with mark B, and a slot
  // without background showing frame and icon.
  Image(1, 0, GM_CTL_ITEM_FLAG_STACK, 1);
  Image(2, 40, GM_CTL_ITEM_FLAG_STACK | GM_CTL_ITEM_FLAG_MARK_A, 10);
  Image(3, 80, GM_CTL_ITEM_FLAG_STACK | GM_CTL_ITEM_FLAG_MARK_B, 250);
  Image(4, 120, GM_CTL_ITEM_FLAG_NO_BACKGROUND, -1);
  Settle();
  ExpectPicture("item_images", 160, 56);
}

}  // namespace
