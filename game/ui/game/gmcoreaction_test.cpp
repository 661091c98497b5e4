// The core actions: which actions a target offers and in which order (a
// table over the rule's inputs), their menu texts, and the control's menu
// over real character views made through the character client.
#include "game/ui/game/gmcoreaction.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/controls/ctltext.h"
#include "engine/text/text.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avchartest_util.h"
#include "game/ui/controls/uictldropmenu.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/gamemsg.h"

namespace gmcoreaction_test {

GmCoreActionInputs Target(u32 kind, u32 allegiance = 0) {
  GmCoreActionInputs in;
  in.valid = true;
  in.kind = kind;
  in.allegiance = allegiance;
  in.mapKind = 1;
  return in;
}

TEST(GmCoreActionList, OffersTheDefaultFirstAndCallingLast) {
  struct Case {
    const char* what;
    GmCoreActionInputs in;
    std::vector<u32> list;
    u32 defaultAction;
  };
  std::vector<Case> cases;
  GmCoreActionInputs self = Target(AV_KIND_CHAR, 1);
  self.isControlled = true;
  cases.push_back({"oneself", self, {3}, 1});
  GmCoreActionInputs dead = Target(AV_KIND_CHAR, 3);
  dead.controlledDead = true;
  dead.canAttack = true;
  cases.push_back({"the controlled character dead", dead, {3}, 0});
  GmCoreActionInputs armed = Target(AV_KIND_CHAR, 3);
  armed.canAttack = true;
  cases.push_back({"hostile with a weapon", armed, {24, 25, 3}, 0});
  cases.push_back({"hostile without", Target(AV_KIND_CHAR, 3), {25, 3}, 1});
  cases.push_back({"item", Target(AV_KIND_ITEM), {27, 25, 3}, 3});
  cases.push_back({"gadget", Target(AV_KIND_GADGET), {29, 25, 3}, 5});
  GmCoreActionInputs linked = Target(AV_KIND_CHAR, 1);
  linked.linked = 7;
  cases.push_back({"linked ally in a game map", linked, {25, 28, 3}, 1});
  GmCoreActionInputs linkedHostile = Target(AV_KIND_CHAR, 3);
  linkedHostile.linked = 7;
  cases.push_back({"a linked hostile trades never", linkedHostile, {25, 3}, 1});
  GmCoreActionInputs outpostSpirit = Target(AV_KIND_CHAR, 1);
  outpostSpirit.mapKind = 0;
  outpostSpirit.spirit = true;
  cases.push_back({"a spirit ally in an outpost talks", outpostSpirit, {26, 25, 3}, 2});
  cases.push_back({"a talking NPC", Target(AV_KIND_CHAR, 6), {26, 25, 3}, 2});
  GmCoreActionInputs deadTarget = Target(AV_KIND_CHAR, 3);
  deadTarget.statusFlags = 0x10;
  deadTarget.canAttack = true;
  cases.push_back({"a dead hostile is approached", deadTarget, {25, 3}, 1});
  cases.push_back({"allegiance out of range", Target(AV_KIND_CHAR, 9), {25, 3}, 6});
  cases.push_back({"other kinds", Target(7), {25, 3}, 6});
  GmCoreActionInputs invalid = Target(AV_KIND_CHAR, 3);
  invalid.valid = false;
  cases.push_back({"an invalid target", invalid, {}, 0});
  GmCoreActionInputs observer = Target(AV_KIND_CHAR, 3);
  observer.observer = true;
  cases.push_back({"observing", observer, {}, 1});
  for (const Case& c : cases) {
    std::vector<u32> list = {99};
    GmCoreActionListFor(c.in, &list);
    EXPECT_EQ(list, c.list) << c.what;
    if (c.in.valid && !c.in.observer) {
      EXPECT_EQ(GmCoreActionDefaultFor(c.in), c.defaultAction) << c.what;
    }
  }
}

TEST(GmCoreActionList, MenuTextsAndButtonColours) {
  struct Case {
    u32 action;
    bool living;
    u32 text;
  } cases[] = {{3, true, 38888},  {24, true, 38887}, {25, true, 38890}, {25, false, 38891},
               {26, true, 38892}, {27, false, 38893}, {28, true, 38894}, {29, false, 38895}};
  for (const Case& c : cases)
    EXPECT_EQ(GmCoreActionTextId(c.action, c.living), c.text) << c.action;
  const u32 colours[] = {0, 0xFF404040, 0xFF808080, 0x80FFFFFF, 0x808080FF, 0x8080FF80, 0};
  for (u32 state = 0; state < 7; ++state)
    EXPECT_EQ(GmCoreActionStateColor(state), colours[state]) << state;
}

// The control over real views: its menu as the drop menu fills it.
class GmCoreActionTest : public CharFight::CharFightTest {
 protected:
  static constexpr u32 OWN = 1, HOSTILE = 3;
  void SetUp() override {
    CharFightTest::SetUp();
    Start({});
    Create(OWN, 1);
    Create(HOSTILE, 3);
    GameMsgWord controlled{CHARMSG_CONTROLLED, OWN};
    ICharMsgDispatch(&controlled, nullptr);
    control = FrameCreate(m_frame, 0, 1, &GmCoreActionProc, nullptr, nullptr);
    ASSERT_NE(control, 0u);
  }
  // The drop menu opened: the entries' data words and labels.
  std::vector<std::pair<u32, std::u16string>> Menu() {
    const u32 menu = FrameGetChild(control, CORE_ACTION_CHILD_MENU);
    u32 button = 0;
    FrameSendMessage(menu, UI_DROP_MENU_MSG_GET_BUTTON, nullptr, &button);
    FrameSetData(button, 0);  // as the update after a closed list does
    FrameNotify(button, 7, 0, 0);
    std::vector<std::pair<u32, std::u16string>> out;
    const u32 list = FrameGetChild(menu, UI_DROP_MENU_CHILD_LIST);
    for (u32 c = list ? FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0) : 0; c;
         c = FrameGetRelative(list, FRAME_RELATION_NEXT_SIBLING, c)) {
      TArray<char16_t> text;
      if (const u32 label = FrameGetChild(c, UI_DROP_MENU_ENTRY_LABEL))
        FrameSendMessage(label, CTLTEXT_MSG_GET_TEXT, nullptr, &text);
      out.push_back({u32(FrameGetData(c)), text.Count() ? std::u16string(text.Ptr()) : u""});
    }
    if (list)
      FrameDestroy(list);
    return out;
  }
  u32 control = 0;
};

TEST_F(GmCoreActionTest, TheMenuListsTheTargetsActions) {
  FrameSendMessage(control, CORE_ACTION_MSG_SET_AGENT, FrameMsgValue(HOSTILE), nullptr);
  auto menu = Menu();
  ASSERT_EQ(menu.size(), 2u) << "no weapon: approach, then call";
  EXPECT_EQ(menu[0].first, 25u);
  EXPECT_EQ(menu[0].second, std::u16string(TextEncode(38890)));
  EXPECT_EQ(menu[1].first, 3u);
  EXPECT_EQ(menu[1].second, std::u16string(TextEncode(38888)));
  FrameSendMessage(control, CORE_ACTION_MSG_SET_AGENT, FrameMsgValue(OWN), nullptr);
  menu = Menu();
  ASSERT_EQ(menu.size(), 1u) << "oneself: only calling";
  EXPECT_EQ(menu[0].first, 3u);
}

TEST_F(GmCoreActionTest, AnEmptyListShowsThePlaceholder) {
  // A target by name alone is no agent: nothing is offered.
  // A name past the 19 characters a target keeps (from a server row) is cut.
  FrameSendMessage(control, CORE_ACTION_MSG_SET_NAME,
                   const_cast<char16_t*>(u"Someone With A Very Long Name"), nullptr);
  const auto menu = Menu();
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0].first, CORE_ACTION_EMPTY);
  EXPECT_EQ(menu[0].second, std::u16string(TextEncode(38889)));
  EXPECT_EQ(GmCoreActionGetDefault(HOSTILE), 1u) << "the game view's default: no weapon";
}

}  // namespace gmcoreaction_test
