// Selectable text: ordering by text, selection requests and activation,
// prefixes, decoding and the background.
#include "engine/controls/ctltextsel.h"

#include <string>
#include <vector>

#include "engine/controls/ctltest_util.h"

namespace {

using namespace ctltest;

TEST(CtlTextSelCompareTest, NumbersInsideTextsCompareByValue) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    s32 want;
  };
  const Case cases[] = {
      {u"a9", u"a10", -1},
      {u"a10", u"a9", 1},
      {u"0x1F", u"30", 1},    // hexadecimal 31
      {u"0X10", u"16", 0},
      {u"010", u"9", -1},     // octal 8
      {u"a01", u"a1", 0},
      {u"a9b", u"a10a", 1},   // the letter behind the numbers decides
      {u"item 2 x", u"item 2 y", -1},
      {u"abc", u"abc", 0},
      {u"abc", u"abd", -1},
      {u"ab", u"abc", -1},
      {u"", u"", 0},
      {u"0x", u"0", 1},       // "0x" without digits: the number 0, then an "x"
      {u"99999999999999999999999", u"1", 1},  // saturates
  };
  for (const Case& t : cases) {
    EXPECT_EQ(CtlTextSelectableCompare(t.a, t.b), t.want)
        << Narrow(t.a) << " vs " << Narrow(t.b);
  }
  EXPECT_ASSERT(CtlTextSelectableCompare(nullptr, u"a"), "str1");
  EXPECT_ASSERT(CtlTextSelectableCompare(u"a", nullptr), "str2");
}

// Records the rectangles of the text and prefix requests.
std::vector<std::pair<u32, std::vector<float>>>& Requests() {
  static std::vector<std::pair<u32, std::vector<float>>> s_requests;
  return s_requests;
}

u32 RequestSpyProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == CTL_TEXTSEL_MSG_DRAW_TEXT || hdr->msgId == CTL_TEXTSEL_MSG_DRAW_PREFIX) {
    const float* r = static_cast<const FrameTextLayoutRecord*>(msg)->rect;
    Requests().push_back({hdr->msgId, {r[0], r[1], r[2], r[3]}});
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class CtlTextSelTest : public CtlTextFixture {
 protected:
  u32 MakeItem(u32 styles, const char16_t* coded = nullptr, u32 childId = 1) {
    u32 f = FrameCreate(parent, styles, childId, &CtlTextSelectableProc,
                        const_cast<char16_t*>(coded), nullptr);
    Place(f, 0, 20 * childId, 100, 16);
    return f;
  }
  std::u16string Text(u32 f) {
    TArray<char16_t> out;
    CtlTextSelectableGetText(f, &out);
    return std::u16string(out.Ptr());
  }
  // The parent answers a selection request as a selecting list does.
  void SelectOnRequest() {
    Handlers()[FRAME_MSG_NOTIFY] = [](const FrameMsgHeader*, void* msg, void*) {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      NotifyLog().push_back({n->frameId, n->notifyId, n->value});
      if (n->notifyId == CTL_TEXTSEL_NOTIFY_SELECT_ME)
        FrameSendMessage(n->frameId, CTL_TEXTSEL_MSG_SELECT, nullptr, nullptr);
      return std::optional<u32>(0);
    };
  }
  static u32 Selected(u32 f) {
    u32 word = 0;
    FrameSendMessage(f, CTL_TEXTSEL_MSG_GET_SELECTED, nullptr, &word);
    return word;
  }
  static void Mouse(u32 f, u32 msgId, u32 over = 1) {
    FrameMouseMsg m = {0, 0, 5, 5, over, msgId == FRAME_MSG_CLICK ? 0u : 1u, 0};
    IFrame::Send(IFrame::FromId(f), msgId, &m, nullptr);
  }
  std::vector<u32> Ids() {
    std::vector<u32> ids;
    for (const Notified& n : NotifyLog()) {
      if (n.notifyId >= FRAME_NOTIFY_EX)
        ids.push_back(n.notifyId);
    }
    NotifyLog().clear();
    return ids;
  }
};

TEST_F(CtlTextSelTest, APressAsksForSelectionAndActivates) {
  SelectOnRequest();
  struct Case {
    const char* name;
    u32 styles;
    std::vector<u32> onPress;
    std::vector<u32> onRelease;
  };
  const Case cases[] = {
      {"activates on the press", 0, {7, 8}, {}},
      {"activates on the release", CTL_TEXTSEL_STYLE_ACTIVATE_ON_CLICK, {7}, {8}},
  };
  u32 id = 1;
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    u32 f = MakeItem(t.styles, nullptr, id++);
    Mouse(f, FRAME_MSG_MOUSE_DOWN);
    EXPECT_EQ(Ids(), t.onPress);
    EXPECT_EQ(Selected(f), 1u);
    Mouse(f, FRAME_MSG_CLICK);
    EXPECT_EQ(Ids(), t.onRelease);
    // Selected already: a press only activates.
    Mouse(f, FRAME_MSG_MOUSE_DOWN);
    Mouse(f, FRAME_MSG_CLICK);
    EXPECT_EQ(Ids(), std::vector<u32>{8});
  }
  u32 hover = MakeItem(CTL_TEXTSEL_STYLE_SELECT_ON_HOVER, nullptr, id++);
  Mouse(hover, FRAME_MSG_MOUSE_MOVE);
  EXPECT_EQ(Ids(), std::vector<u32>{7});
  Mouse(hover, FRAME_MSG_MOUSE_MOVE);
  EXPECT_TRUE(Ids().empty());
}

TEST_F(CtlTextSelTest, LosingTheRightToBeSelectedIsReported) {
  u32 f = MakeItem(0);
  FrameSendMessage(f, CTL_TEXTSEL_MSG_SELECT, nullptr, nullptr);
  FrameEnable(f, false);
  EXPECT_EQ(Ids(), std::vector<u32>{6});
  FrameEnable(f, true);
  FrameSendMessage(f, CTL_TEXTSEL_MSG_SET_SELECTABLE, FrameMsgValue(0), nullptr);
  EXPECT_EQ(Ids(), std::vector<u32>{6});
  // An unselectable item ignores presses.
  Mouse(f, FRAME_MSG_MOUSE_DOWN);
  EXPECT_TRUE(Ids().empty());
  FrameSendMessage(f, CTL_TEXTSEL_MSG_DESELECT, nullptr, nullptr);
  EXPECT_ASSERT(FrameSendMessage(f, CTL_TEXTSEL_MSG_DESELECT, nullptr, nullptr), "m_selected");
  EXPECT_ASSERT(FrameSendMessage(f, CTL_TEXTSEL_MSG_SELECT, nullptr, nullptr), "m_selectable");
  FrameSendMessage(f, CTL_TEXTSEL_MSG_SET_SELECTABLE, FrameMsgValue(1), nullptr);
  FrameSendMessage(f, CTL_TEXTSEL_MSG_SELECT, nullptr, nullptr);
  EXPECT_ASSERT(FrameSendMessage(f, CTL_TEXTSEL_MSG_SELECT, nullptr, nullptr), "!m_selected");
  EXPECT_ASSERT(FrameSendMessage(f, CTL_TEXTSEL_MSG_GET_SELECTED, nullptr, nullptr), "param");
}

TEST_F(CtlTextSelTest, ACodedTextReadsEmptyUntilDecoded) {
  FilesStillToCome();
  const std::u16string coded = Coded(2);
  u32 f = MakeItem(0, coded.c_str());
  EXPECT_EQ(Text(f), u"");
  Finish();
  EXPECT_EQ(Text(f), u"Bye");
  EXPECT_EQ(Ids(), std::vector<u32>{CTL_TEXTSEL_NOTIFY_DECODED});
  // The same coded text again changes nothing; a plain text replaces it.
  FrameSendMessage(f, CTL_TEXTSEL_MSG_SET_CODED_TEXT, const_cast<char16_t*>(coded.c_str()),
                   nullptr);
  EXPECT_EQ(Text(f), u"Bye");
  FrameSendMessage(f, CTL_TEXTSEL_MSG_SET_TEXT, const_cast<char16_t*>(u"Plain"), nullptr);
  EXPECT_EQ(Text(f), u"Plain");
  FrameSendMessage(f, CTL_TEXTSEL_MSG_SET_TEXT, nullptr, nullptr);
  EXPECT_EQ(Text(f), u"");
}

TEST_F(CtlTextSelTest, APrefixWiderThanTheItemTakesItAll) {
  u32 f = MakeItem(0);
  Place(f, 0, 0, 12, 16);  // borders 1 left and right: 10 of content
  FrameSendMessage(f, CTL_TEXTSEL_MSG_SET_TEXT, const_cast<char16_t*>(u"Text"), nullptr);
  CtlTextSelectableSetPrefix(f, 3, 20);
  FrameAddClass(f, &RequestSpyProc, 0);
  Requests().clear();
  Redraw();
  ASSERT_EQ(Requests().size(), 2u);
  EXPECT_EQ(Requests()[0].first, CTL_TEXTSEL_MSG_DRAW_PREFIX);
  EXPECT_EQ(Requests()[0].second[2], 10);
  EXPECT_EQ(Requests()[1].first, CTL_TEXTSEL_MSG_DRAW_TEXT);
  EXPECT_EQ(Requests()[1].second[0], 10);
  EXPECT_EQ(Requests()[1].second[2], 10);
  CtlTextSelPrefix prefix = {};
  FrameSendMessage(f, CTL_TEXTSEL_MSG_GET_PREFIX, nullptr, &prefix);
  EXPECT_EQ(prefix.number, 3);
  EXPECT_EQ(prefix.width, 20);
}

TEST_F(CtlTextSelTest, TheBackgroundShowsTheSelection) {
  u32 f = MakeItem(0);
  Redraw();
  const HGrModel* models = nullptr;
  EXPECT_EQ(FrameGetContentModels(f, 0, &models), 0u);
  FrameSendMessage(f, CTL_TEXTSEL_MSG_SELECT, nullptr, nullptr);
  Redraw();
  EXPECT_EQ(FrameGetContentModels(f, 0, &models), 1u);
  FrameSendMessage(f, CTL_TEXTSEL_MSG_SET_SELECTABLE, FrameMsgValue(0), nullptr);
  Redraw();
  EXPECT_EQ(FrameGetContentModels(f, 0, &models), 0u);
}

TEST_F(CtlTextSelTest, ListsSortItemsByTheirText) {
  const char16_t* texts[] = {u"a10", u"a9", u"0x1F", u"30"};
  std::vector<u32> items;
  for (u32 i = 0; i < 4; ++i) {
    items.push_back(MakeItem(0, nullptr, i + 1));
    FrameSendMessage(items[i], CTL_TEXTSEL_MSG_SET_TEXT, const_cast<char16_t*>(texts[i]), nullptr);
  }
  EXPECT_EQ(CtlTextSelectableSortByText(items[0], items[1]), 1u);
  EXPECT_EQ(CtlTextSelectableSortByText(items[1], items[0]), 0u);
  EXPECT_EQ(CtlTextSelectableSortByText(items[2], items[3]), 1u);
  EXPECT_EQ(CtlTextSelectableSortByText(items[0], items[0]), 0u);
}

}  // namespace
