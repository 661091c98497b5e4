// Item tooltips over the real item client (items sent on channel 0): the
// stack line, the description that is missing, the width limit, the
// refresh when the item changes, and the tooltip the item image registers.
#include "game/ui/game/controls/gmtipitem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/agent/agent.h"
#include "engine/frame/frametext.h"
#include "engine/text/strfile.h"
#include "engine/controls/ctltest_util.h"
#include "engine/controls/ctltextml.h"
#include "game/item/cli/itemtest_util.h"
#include "game/ui/game/controls/gmctlitemimage.h"

namespace {

constexpr u32 STRINGS_PER_FILE = 1024;
constexpr u32 STRING_FILES = 99;

// The frame system and text engine of the control tests with the content's
// English texts, and the item client on a channel-0 link.
class GmTipItemTest : public TextTest::CTextTest {
 protected:
  void SetUp() override {
    CTextTest::SetUp();
    m_context->notInteractive = 0;
    std::ifstream in(std::string(QV_CONTENT_DIR) + "/texts/en.txt", std::ios::binary);
    std::stringstream source;
    source << in.rdbuf();
    TextStrFileStrings strings;
    std::string error;
    ASSERT_TRUE(TextStrFileParseSource(source.str(), &strings, &error)) << error;
    TextSetDownloadFunc(nullptr, STRINGS_PER_FILE);
    for (u32 slot = 0; slot < STRING_FILES; ++slot) {
      m_files[slot] = u"/str/en/" + std::u16string(1, char16_t(u'0' + slot / 10)) +
                      std::u16string(1, char16_t(u'0' + slot % 10));
      m_filePtrs[slot] = m_files[slot].c_str();
      m_io.m_disk[m_files[slot]] =
          TextStrFileBuild(strings, slot * STRINGS_PER_FILE, STRINGS_PER_FILE);
    }
    TextSetLanguageFiles(0, STRING_FILES, m_filePtrs);
    TextSetLanguage(0);
    ctltest::Handlers().clear();
    m_recorder = std::make_unique<CGrRecorder>();
    m_device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(m_device, nullptr);
    FrameInitialize(1024, 768);
    parent = FrameCreate(0, 0, 0, &ctltest::TestProc, nullptr, nullptr);
    Place(parent, 0, 0, 400, 300);
    m_items.Open();
    ASSERT_NE(ItemTest::s_conn, nullptr);
  }
  void TearDown() override {
    m_items.Close();
    ctltest::Handlers().clear();
    FrameShutdown();
    if (m_device)
      HandleClose(m_device);
    m_recorder.reset();
    CTextTest::TearDown();
  }
  void Finish() {
    for (int i = 0; i < 4; ++i)
      Settle(200);
  }
  static void Place(u32 frameId, float x, float y, float w, float h) {
    const float pos[2] = {x, y};
    const float size[2] = {w, h};
    FrameSetRect(frameId, pos, size);
  }
  static void Redraw() {
    FrameLayoutPass();
    FrameContentTick(0);
  }
  // An item the client knows in full, with its quantity, named by a
  // text of the content.
  void Item(u32 item, u32 quantity, u32 nameText = 24) {
    ASSERT_EQ(m_link.Send(ItemTest::General(item, 3)), 1);
    ItemMsgDetails details = ItemTest::Details(item, {}, quantity);
    std::memset(details.baseName, 0, sizeof details.baseName);
    const std::u16string name = TextEncode(nameText);
    std::memcpy(details.baseName, name.data(), name.size() * 2);
    ASSERT_EQ(m_link.Send(details), 1);
  }
  u32 Tip(FrameProc proc, const void* record) {
    const u32 f = FrameCreate(parent, 0, 7, proc, const_cast<void*>(record), nullptr);
    Place(f, 0, 0, 300, 200);
    return f;
  }
  static std::u16string Coded(u32 frame, u32 child) {
    TArray<char16_t> text;
    CtlTextMlGetCodedText(FrameGetChild(frame, child), &text);
    return text.Count() ? std::u16string(text.Ptr()) : std::u16string();
  }
  static std::u16string Words(const char16_t* coded) {
    return coded ? std::u16string(coded) : std::u16string();
  }
  ItemTest::LinkedClient m_items;
  GameMsgTest::Link& m_link = m_items.link;
  std::unique_ptr<CGrRecorder> m_recorder;
  HHandle m_device = nullptr;
  u32 parent = 0;
  std::u16string m_files[STRING_FILES];
  const char16_t* m_filePtrs[STRING_FILES] = {};
};

// A text of the content long enough to need wrapping at 400 units.
constexpr u32 LONG_TEXT = 3655;

TEST_F(GmTipItemTest, StackLineCountsWholeStacks) {
  struct Case {
    u32 quantity, stackSize;
    bool whole;  // 1060 {name, stacks, size}, else 1061 {name, size}
    u32 stacks;
  };
  const std::vector<Case> cases = {
      {5, 10, false, 0}, {25, 10, true, 2}, {10, 10, true, 1}, {9, 10, false, 0}, {250, 250, true, 1}};
  u32 item = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quantity);
    Item(++item, c.quantity);
    const GmTipItemStackCreate create = {item, c.stackSize, GM_TIP_ITEM_FLAGS_ALL};
    const u32 f = Tip(&GmTipItemStackProc, &create);
    const std::u16string name = Words(ItemCliGetName(item, GM_TIP_ITEM_FLAGS_ALL, 0));
    ASSERT_FALSE(name.empty());
    const std::u16string expected =
        c.whole ? Words(TextEncodeParams(GM_TIP_TEXT_STACKS, TEXT_PARAM_CODED1, name.c_str(),
                                         TEXT_PARAM_NUM1, c.stacks, TEXT_PARAM_NUM1 + 1,
                                         c.stackSize))
                : Words(TextEncodeParams(GM_TIP_TEXT_STACK, TEXT_PARAM_CODED1, name.c_str(),
                                         TEXT_PARAM_NUM1, c.stackSize));
    EXPECT_EQ(Coded(f, GM_TIP_CHILD_STACK), expected);
    FrameDestroy(f);
  }
}

TEST_F(GmTipItemTest, AStackTooltipFollowsTheItemsQuantity) {
  Item(50, 5);
  const GmTipItemStackCreate create = {50, 10, GM_TIP_ITEM_FLAGS_ALL};
  const u32 f = Tip(&GmTipItemStackProc, &create);
  EXPECT_EQ(Coded(f, GM_TIP_CHILD_STACK), Words(GmTipStackText(50, 10, GM_TIP_ITEM_FLAGS_ALL)));
  // The server raises the quantity: the item client announces the change.
  ASSERT_EQ(m_link.Send(GameMsgTwoWords{ITEMMSG_QUANTITY, 50, 25}), 1);
  const std::u16string name = Words(ItemCliGetName(50, GM_TIP_ITEM_FLAGS_ALL, 0));
  EXPECT_EQ(Coded(f, GM_TIP_CHILD_STACK),
            Words(TextEncodeParams(GM_TIP_TEXT_STACKS, TEXT_PARAM_CODED1, name.c_str(),
                                   TEXT_PARAM_NUM1, 2, TEXT_PARAM_NUM1 + 1, 10)));
  FrameDestroy(f);
}

TEST_F(GmTipItemTest, TitleAndDescriptionOfEachKind) {
  Item(60, 1);
  Item(61, 3);
  const GmTipItemCreate item = {60, GM_TIP_ITEM_FLAGS_ALL};
  const GmTipItemExCreate ex = {61, 3, GM_TIP_ITEM_FLAGS_ALL};
  const GmTipItemCompareCreate compare = {60, 61, GM_TIP_ITEM_FLAGS_ALL};
  struct Case {
    const char* what;
    FrameProc proc;
    const void* record;
    std::vector<u32> titles;  // children with a title of the item, in pairs with
    std::vector<u32> items;   // the item it names
  };
  const std::vector<Case> cases = {
      {"item", &GmTipItemProc, &item, {GM_TIP_CHILD_TITLE}, {60}},
      {"quantity", &GmTipItemExProc, &ex, {GM_TIP_CHILD_TITLE}, {61}},
      {"comparison", &GmTipItemCompareProc, &compare,
       {GM_TIP_CHILD_TITLE, GM_TIP_CHILD_TITLE_2}, {60, 61}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const u32 f = Tip(c.proc, c.record);
    for (size_t i = 0; i < c.titles.size(); ++i) {
      const char16_t* title = nullptr;
      const char16_t* description = nullptr;
      ItemCliGetNameAndDescription(c.items[i], GM_TIP_ITEM_FLAGS_ALL, c.proc == &GmTipItemExProc ? 3 : 0,
                                   0, &title, &description);
      EXPECT_EQ(Coded(f, c.titles[i]), Words(title));
      // These items have no description: text 1 stands in.
      EXPECT_EQ(Coded(f, c.titles[i] - 1), Words(TextEncode(GM_TIP_TEXT_NO_DESCRIPTION)));
    }
    FrameDestroy(f);
  }
}

TEST_F(GmTipItemTest, NeverWiderThan400NorTallerThanOffered) {
  Item(70, 1, LONG_TEXT);
  const GmTipItemCreate create = {70, GM_TIP_ITEM_FLAGS_ALL};
  const u32 f = Tip(&GmTipItemProc, &create);
  Finish();
  struct Case {
    float width, height;
    float maxWidth, maxHeight;
  };
  for (const Case& c : std::vector<Case>{{1600, 0, 400, 1e9f}, {0, 0, 400, 1e9f},
                                         {250, 0, 250, 1e9f}, {1600, 12, 400, 12}}) {
    SCOPED_TRACE(c.width);
    float dims[2] = {0, 0};
    FrameMeasureMsg m = {c.width, c.height, dims};
    IFrame::Send(IFrame::FromId(f), FRAME_MSG_MEASURE, &m, nullptr);
    EXPECT_GT(dims[0], 0);
    EXPECT_LE(dims[0], c.maxWidth);
    EXPECT_LE(dims[1], c.maxHeight);
  }
  // The long name wraps rather than widening the tooltip.
  float wide[2] = {0, 0};
  FrameMeasureMsg m = {1600, 0, wide};
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_MEASURE, &m, nullptr);
  EXPECT_GT(wide[0], 0.75f * GM_TIP_ITEM_MAX_WIDTH);
  EXPECT_LE(wide[0], GM_TIP_ITEM_MAX_WIDTH);
  EXPECT_GT(wide[1], FrameGetLineHeight(f) * 1.5f) << "wrapped onto a second line";
  FrameDestroy(f);
}

TEST_F(GmTipItemTest, TheItemImageRegistersTheTooltipOfItsKind) {
  Item(80, 4);
  struct Case {
    const char* what;
    u32 flags;
    u32 item;
    s32 variant;
    u32 type;
    FrameProc proc;  // null: no tooltip
  };
  const std::vector<Case> cases = {
      {"item", 0, 80, -1, 0, &GmTipItemProc},
      {"item with a count", 0, 80, 3, 0, &GmTipItemExProc},
      {"no item", 0, 0, -1, 0, nullptr},
      {"tooltips off (0x8)", 0x8, 80, -1, 0, nullptr},
      {"tooltips off (0x400)", 0x400, 80, -1, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const u32 owner = FrameCreate(parent, 0, 9, &CtlDefProc, nullptr, nullptr);
    Place(owner, 10, 10, 40, 40);
    Redraw();
    GmItemImageSetTooltip(owner, c.flags, c.item, c.variant, c.type);
    EXPECT_EQ(FrameHasTooltip(owner), c.proc != nullptr);
    if (c.proc) {
      FrameSetActiveTooltipFrame(owner);
      const u32 tip = FrameGetChild(0, FRAME_CHILD_TOOLTIP);
      ASSERT_NE(tip, 0u);
      EXPECT_TRUE(FrameHasClass(tip, c.proc));
      FrameSetActiveTooltipFrame(0);
    }
    FrameDestroy(owner);
  }
}

}  // namespace
