// The NPC interaction window over the real character client and a scripted
// game server: which buttons a dialogue gets and where, what a choice sends
// (once per page, by the dialogue's kind), links that close, web-page
// buttons waiting for their question, and server values that are left out.
#include "game/ui/game/gmnpc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/frame/framepriv.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "game/char/charcli.h"
#include "game/char/chartest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/gamemsg.h"

namespace gmnpc_test {

TEST(GmNpcIcons, ButtonTypesAndLinkValues) {
  struct Case {
    u32 type;
    GmNpcIconList list;
    u32 image;
  } icons[] = {
      {0, GmNpcIconList::LARGE, 20},  {3, GmNpcIconList::LARGE, 2},
      {11, GmNpcIconList::SMALL, 0},  {12, GmNpcIconList::NONE, 0},
      {15, GmNpcIconList::SMALL, 2},  {16, GmNpcIconList::LARGE, 0},
      {23, GmNpcIconList::LARGE, 4},  {26, GmNpcIconList::SMALL, 14},
      {27, GmNpcIconList::SKILL, 0},  {28, GmNpcIconList::SMALL, 16},
      {29, GmNpcIconList::NONE, 0},   {0xFFFFFFFF, GmNpcIconList::NONE, 0},
  };
  for (const Case& c : icons) {
    const GmNpcIcon icon = GmNpcButtonIcon(c.type);
    EXPECT_EQ(icon.list, c.list) << "type " << c.type;
    EXPECT_EQ(icon.image, c.image) << "type " << c.type;
    EXPECT_EQ(icon.image % 2, 0u) << "type " << c.type << ": the normal image is even";
  }
  const u32 links[][2] = {{127, 26}, {128, 15}, {130, 21}, {0, 11}, {129, 11}, {5, 11}};
  for (const auto& l : links)
    EXPECT_EQ(GmNpcLinkButtonType(l[0]), l[1]) << "link value " << l[0];
}

class NpcDialogTest : public CharTest::CharClientTest {
 protected:
  static constexpr u32 PLAYER = 10;
  static constexpr u32 NPC = 44;

  void SetUp() override {
    CharClientTest::SetUp();
    if (HasFatalFailure())
      return;
    if (!PrefIsInitialized()) {
      ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
      PrefInitialize();
    }
    EnterAs(PLAYER);
    if (HasFatalFailure())
      return;
    AddCharacter(NPC, CHAR_CLASS_PLAYER + 2);
    Sent();
  }
  void TearDown() override {
    if (m_dialog && FrameIsValid(m_dialog))
      FrameDestroy(m_dialog);
    CharClientTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }

  // Opens the dialog as the game view does, over a body text.
  void Open(u32 kind, const std::u16string& body) {
    m_body = CharTest::Literal(body);
    UiMsgDialog dialog{kind, NPC, m_body.c_str()};
    m_dialog = FrameCreate(m_frame, 0, 90, &GmNpcInteractProc, &dialog, u"NPCInteract");
    ASSERT_NE(m_dialog, 0u);
    const float pos[2] = {100, 100}, size[2] = {300, 300};
    FrameSetRect(m_dialog, pos, size);
    FrameLayoutPass();
  }
  void ServerButton(u32 type, u32 value, u32 extra = 0) {
    const std::u16string label = CharTest::Literal(u"Answer");
    UiMsgDialogButton b{type, label.c_str(), value, extra};
    FrameBroadcastMessage(UI_MSG_NPC_DIALOG_BUTTON, &b, nullptr);
    FrameLayoutPass();
  }
  u32 Page() const { return CtlViewGetPage(FrameGetChild(m_dialog, GM_NPC_CHILD_VIEW)); }
  // The page's answer buttons in child order: {child id, type, value}.
  std::vector<u32> Buttons(u32 childId) const {
    std::vector<u32> out;
    for (u32 c = FrameGetRelative(Page(), FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(Page(), FRAME_RELATION_NEXT_SIBLING, c))
      if (FrameGetChildId(c) == childId)
        out.push_back(c);
    return out;
  }
  static void Choose(u32 button) {
    u32 word = 1;
    IFrame::Send(IFrame::FromId(button), 15, &word, nullptr);
  }
  // The values of the answers sent since the last look, by row.
  std::vector<std::pair<u32, u32>> Answers() {
    std::vector<std::pair<u32, u32>> out;
    for (const GameSentMsg& m : Sent())
      out.push_back({m.id, m.As<GameMsgWord>().value});
    return out;
  }

  std::u16string m_body;
  u32 m_dialog = 0;
};

using Answer = std::pair<u32, u32>;

TEST_F(NpcDialogTest, AChoiceIsAnsweredOncePerPageByTheDialoguesKind) {
  struct Case {
    u32 kind;
    std::vector<Answer> sent;
  } cases[] = {
      {1, {{u32(CHARMSG_SEND_DIALOG_SELECT), 7}}},
      {0, {{u32(CHARMSG_SEND_GADGET_ANSWER), 7}}},
      {5, {}},  // an unknown kind sends nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Open(c.kind, u"Well met.");
    ServerButton(0, 7);
    ServerButton(3, 8);
    const std::vector<u32> buttons = Buttons(GM_NPC_PAGE_CHILD_SERVER_BUTTON);
    ASSERT_EQ(buttons.size(), 2u);
    Choose(buttons[0]);
    Choose(buttons[1]);  // a second quick click sends nothing more
    EXPECT_EQ(Answers(), c.sent);
    FrameDestroy(m_dialog);
  }
}

TEST_F(NpcDialogTest, BottomRowButtonsLeaveThePageAndAnswerThroughIt) {
  Open(1, u"Choose.");
  ServerButton(12, 31);
  ServerButton(12, 32);
  ServerButton(1, 33);
  EXPECT_EQ(Buttons(GM_NPC_PAGE_CHILD_SERVER_BUTTON).size(), 1u) << "type 12 is not in the column";
  std::vector<u32> bottom;
  for (u32 c = FrameGetRelative(m_dialog, FRAME_RELATION_FIRST_CHILD, 0); c;
       c = FrameGetRelative(Page(), FRAME_RELATION_NEXT_SIBLING, c))
    if (FrameGetChildId(c) == GM_NPC_CHILD_BOTTOM_BUTTON)
      bottom.push_back(c);
  ASSERT_EQ(bottom.size(), 2u);
  // The newer goes first in child order, and the row is placed from the
  // right edge leftwards in child order; each is at least 100 wide.
  EXPECT_EQ(FrameGetData(bottom[0]), 32u);
  EXPECT_EQ(FrameGetData(bottom[1]), 31u);
  FramePlacement newer{}, older{};
  FrameGetPosition(bottom[0], &newer);
  FrameGetPosition(bottom[1], &older);
  EXPECT_GE(newer.edges[2] - newer.edges[0], 100.0f);
  EXPECT_GE(older.edges[2] - older.edges[0], 100.0f);
  EXPECT_GT(newer.edges[0], older.edges[0]);
  FrameNotify(bottom[0], 6, 0, 0);
  FrameNotify(bottom[1], 6, 0, 0);
  EXPECT_EQ(Answers(), (std::vector<Answer>{{u32(CHARMSG_SEND_DIALOG_SELECT), 32}}));
}

TEST_F(NpcDialogTest, LinksBecomeButtonsBeforeTheServers) {
  Open(1, u"Go to the gate or say farewell.");
  ServerButton(0, 9);
  // The body text reports its links once laid out (here as the markup
  // control does, for "<a=5>gate</a>" and "<a=128>farewell</a>"); a second
  // report replaces the first's buttons.
  char16_t gate[] = u"gate", farewell[] = u"farewell", old[] = u"old";
  const CtlTextMlAnchor first[] = {{77, old}};
  const CtlTextMlAnchor anchors[] = {{5, gate}, {128, farewell}};
  const u32 text = FrameGetChild(Page(), GM_NPC_PAGE_CHILD_TEXT);
  CtlTextMlAnchorList list = {first, 1};
  FrameNotify(text, CTL_TEXTML_NOTIFY_ANCHORS, 1, reinterpret_cast<unsigned_ptr>(&list));
  list = {anchors, 2};
  FrameNotify(text, CTL_TEXTML_NOTIFY_ANCHORS, 2, reinterpret_cast<unsigned_ptr>(&list));
  FrameLayoutPass();
  const std::vector<u32> links = Buttons(GM_NPC_PAGE_CHILD_LINK_BUTTON);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(FrameGetData(links[0]), 5u);
  EXPECT_EQ(FrameGetData(links[1]), 128u);
  // Link buttons stand before the first server button in the column.
  u32 order = 0, linkAt = 0, serverAt = 0;
  for (u32 c = FrameGetRelative(Page(), FRAME_RELATION_FIRST_CHILD, 0); c;
       c = FrameGetRelative(Page(), FRAME_RELATION_NEXT_SIBLING, c), ++order) {
    if (c == links[1])
      linkAt = order;
    if (FrameGetChildId(c) == GM_NPC_PAGE_CHILD_SERVER_BUTTON)
      serverAt = order;
  }
  EXPECT_LT(linkAt, serverAt);
  // The value-128 link closes the dialog and sends nothing.
  Choose(links[1]);
  EXPECT_FALSE(FrameIsValid(m_dialog));
  EXPECT_EQ(Answers(), std::vector<Answer>{});
}

TEST_F(NpcDialogTest, AWebPageButtonAnswersOnceItsQuestionIsSettled) {
  struct Case {
    u32 urlId;
    bool waits;  // for the question's answer before sending
    u32 settle;  // the UI message that settles it
  } cases[] = {
      {5, true, UI_MSG_URL_LAUNCH_DECLINED},
      {5, true, UI_MSG_URL_LAUNCHED},
      {0, false, 0},   // no page: an ordinary answer
      {52, false, 0},  // a page the client does not know: logged, an ordinary answer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.urlId);
    Open(1, u"Read more?");
    ServerButton(GM_NPC_TYPE_URL, 61, c.urlId);
    ServerButton(0, 62);
    const std::vector<u32> buttons = Buttons(GM_NPC_PAGE_CHILD_SERVER_BUTTON);
    ASSERT_EQ(buttons.size(), 2u);
    Choose(buttons[0]);
    if (c.waits) {
      EXPECT_EQ(Answers(), std::vector<Answer>{}) << "the question is still open";
      const char url[] = "https://example.invalid/";
      FrameBroadcastMessage(c.settle, const_cast<char*>(url), nullptr);
      FrameBroadcastMessage(c.settle, const_cast<char*>(url), nullptr);
    }
    Choose(buttons[1]);
    EXPECT_EQ(Answers(), (std::vector<Answer>{{u32(CHARMSG_SEND_DIALOG_SELECT), 61}}));
    FrameDestroy(m_dialog);
  }
}

// An answer button's size: its icon (a type without one still keeps a row
// 16 high), 4 before the label, the label, and a border of 4 all round.
TEST_F(NpcDialogTest, AnswerButtonSizesByIcon) {
  struct Case {
    u32 type;
    float iconWidth, iconHeight;
  } cases[] = {{0, 32, 32}, {11, 16, 16}, {27, 32, 32}, {29, 0, 16}};
  const std::u16string label = CharTest::Literal(u"Answer");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    UiMsgDialogButton record{c.type, label.c_str(), 1, 0};
    const u32 button = FrameCreate(m_frame, 0, 91, &GmNpcChoiceButtonProc, &record, nullptr);
    ASSERT_NE(button, 0u);
    float size[2] = {0, 0}, text[2] = {0, 0};
    const float avail[2] = {250, 1000}, textAvail[2] = {250 - 8 - c.iconWidth - 4, 1000 - 8};
    FrameMeasure(size, button, avail);
    FrameMeasure(text, FrameGetChild(button, GM_NPC_CHOICE_CHILD_LABEL), textAvail);
    const float lead = c.iconWidth > 0 ? c.iconWidth + 4 : 0;
    EXPECT_FLOAT_EQ(size[0], 8 + lead + text[0]);
    EXPECT_FLOAT_EQ(size[1], 8 + std::max(c.iconHeight, text[1]));
    FrameDestroy(button);
  }
}

TEST_F(NpcDialogTest, AnEmptyDialogueIsNarrow) {
  Open(1, u"Hello.");
  float dims[2] = {0, 0};
  const float avail[2] = {1000, 1000};
  FrameMeasure(dims, m_dialog, avail);
  EXPECT_FLOAT_EQ(dims[0], 272);
  FrameDestroy(m_dialog);
  // A speaker that is not an agent shows no name; an empty body opens
  // without an assertion.
  UiMsgDialog nobody{1, 999, u""};
  m_dialog = FrameCreate(m_frame, 0, 90, &GmNpcInteractProc, &nobody, nullptr);
  ASSERT_NE(m_dialog, 0u);
  EXPECT_EQ(FrameGetChild(m_dialog, GM_NPC_CHILD_NAME), 0u);
}

}  // namespace gmnpc_test
