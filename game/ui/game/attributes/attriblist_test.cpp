// The attribute list over the real character client: which buttons show
// and may be pressed by the attribute's record, the points and the map;
// the level's number and colour; a press asks the server and the list
// follows the server's rows.
#include "engine/controls/ctlbtn.h"
#include "engine/text/text.h"
#include "game/ui/game/attributes/attribtest_util.h"

namespace attriblist_test {

using namespace attribtest;

constexpr u32 STRENGTH = 17, TACTICS = 20;

class AttribListTest : public AttribTest {
 protected:
  u32 List() {
    const u32 list = Make(&AttribListProc);
    FrameSendMessage(list, ATTRIB_LIST_MSG_SET_AGENT, FrameMsgValue(PLAYER), nullptr);
    FrameLayoutPass();
    return list;
  }
  static u32 Part(u32 list, u32 attribute, u32 child) {
    return FrameGetChild(Item(ListOf(list), attribute), child);
  }
  static u32 Button(u32 list, u32 attribute, u32 child) {
    return FrameGetChild(Part(list, attribute, child), ATTRIB_BTN_CHILD_BUTTON);
  }
  static std::u16string LevelText(u32 list, u32 attribute) {
    return StoredText(FrameGetChild(Part(list, attribute, ATTRIB_ITEM_CHILD_LEVEL),
                                    ATTRIB_LEVEL_CHILD_TEXT));
  }
  static u32 LevelColour(u32 list, u32 attribute) {
    return Colour(
        FrameGetChild(Part(list, attribute, ATTRIB_ITEM_CHILD_LEVEL), ATTRIB_LEVEL_CHILD_TEXT));
  }
};

TEST_F(AttribListTest, ButtonsFollowTheRecordThePointsAndTheMap) {
  struct Case {
    const char* what;
    Row row;
    u32 avail;
    u32 mapKind, mission, stateFlag;
    bool decShown, decEnabled, incShown, incEnabled;
    u32 level, colour;
  };
  const u32 OUT = MISSION_MAP_OUTPOST, GAME = MISSION_MAP_GAME;
  const Case cases[] = {
      {"in an outpost", {STRENGTH, 8, 8, 8, 9}, 20, OUT, OUTPOST_MISSION, 0, true, true, true, true, 8,
       ATTRIB_LEVEL_COLOR_EQUAL},
      {"base 0: nothing to lower", {STRENGTH, 0, 0, 0, 1}, 20, OUT, OUTPOST_MISSION, 0, false, false,
       true, true, 0, ATTRIB_LEVEL_COLOR_EQUAL},
      {"at the maximum: nothing to raise", {STRENGTH, 12, 12, 12, 255}, 20, OUT, OUTPOST_MISSION, 0,
       true, true, false, false, 12, ATTRIB_LEVEL_COLOR_EQUAL},
      {"explorable map: no lowering", {STRENGTH, 8, 8, 8, 9}, 20, GAME, GAME_MISSION, 0, true, false,
       true, true, 8, ATTRIB_LEVEL_COLOR_EQUAL},
      {"explorable map with the state flag", {STRENGTH, 8, 8, 8, 9}, 20, GAME, GAME_MISSION, 1, true,
       true, true, true, 8, ATTRIB_LEVEL_COLOR_EQUAL},
      {"map flag 0x40000: no raising either", {STRENGTH, 8, 8, 8, 9}, 20, GAME, NO_RAISE_MISSION, 0,
       true, false, true, false, 8, ATTRIB_LEVEL_COLOR_EQUAL},
      {"map flag 0x40000 in an outpost", {STRENGTH, 8, 8, 8, 9}, 20, OUT, NO_RAISE_MISSION, 0, true,
       true, true, true, 8, ATTRIB_LEVEL_COLOR_EQUAL},
      {"3 points, cost 4", {STRENGTH, 3, 3, 3, 4}, 3, OUT, OUTPOST_MISSION, 0, true, true, true, false,
       3, ATTRIB_LEVEL_COLOR_EQUAL},
      {"effective -2: 0 in red", {STRENGTH, 1, u32(-2), 1, 2}, 20, OUT, OUTPOST_MISSION, 0, true, true,
       true, true, 0, ATTRIB_LEVEL_COLOR_BELOW},
      {"bonus: blue", {STRENGTH, 8, 10, 8, 9}, 20, OUT, OUTPOST_MISSION, 0, true, true, true, true, 10,
       ATTRIB_LEVEL_COLOR_ABOVE},
  };
  for (const Case& c : cases) {
    Map(c.mapKind, c.mission, c.stateFlag);
    Attributes(c.avail, {c.row});
    const u32 list = List();
    const u32 dec = Part(list, STRENGTH, ATTRIB_ITEM_CHILD_DEC);
    const u32 inc = Part(list, STRENGTH, ATTRIB_ITEM_CHILD_INC);
    ASSERT_NE(dec, 0u) << c.what;
    EXPECT_EQ(FrameIsShown(dec), c.decShown) << c.what;
    if (c.decShown) {
      EXPECT_EQ(FrameIsEnabled(Button(list, STRENGTH, ATTRIB_ITEM_CHILD_DEC)), c.decEnabled)
          << c.what;
    }
    EXPECT_EQ(FrameIsShown(inc), c.incShown) << c.what;
    if (c.incShown) {
      EXPECT_EQ(FrameIsEnabled(Button(list, STRENGTH, ATTRIB_ITEM_CHILD_INC)), c.incEnabled)
          << c.what;
    }
    EXPECT_EQ(LevelText(list, STRENGTH), std::u16string(TextEncodeParams(4, TEXT_PARAM_NUM1, c.level)))
        << c.what;
    EXPECT_EQ(LevelColour(list, STRENGTH), c.colour) << c.what;
    FrameDestroy(FrameGetParent(list));
    Attributes(0, {});
  }
}

TEST_F(AttribListTest, ARaiseAsksTheServerAndTheListFollowsItsRows) {
  Attributes(20, {{STRENGTH, 8, 8, 8, 9}, {TACTICS, 8, 8, 8, 9}});
  const u32 list = List();
  EXPECT_EQ(Codes(ListOf(list)), (std::vector<u32>{STRENGTH, TACTICS}));
  SentWords();
  FrameNotify(Button(list, STRENGTH, ATTRIB_ITEM_CHILD_INC), CTLBTN_NOTIFY_CLICK, 0, 0);
  EXPECT_EQ(SentWords(), (std::vector<std::vector<u32>>{{CHARMSG_SEND_ATTRIB_STEP, PLAYER, STRENGTH, 1}}));
  EXPECT_EQ(LevelText(list, STRENGTH), std::u16string(TextEncodeParams(4, TEXT_PARAM_NUM1, 9)))
      << "at once";
  // 11 points are left: the other attribute's raise (9) still affords it.
  EXPECT_TRUE(FrameIsEnabled(Button(list, TACTICS, ATTRIB_ITEM_CHILD_INC)));
  FrameNotify(Button(list, TACTICS, ATTRIB_ITEM_CHILD_INC), CTLBTN_NOTIFY_CLICK, 0, 0);
  EXPECT_FALSE(FrameIsEnabled(Button(list, STRENGTH, ATTRIB_ITEM_CHILD_INC)))
      << "2 points left: the other raise follows at once";
  SentWords();
  // The server agrees: 2 points left, the next levels cost 10.
  Attributes(2, {{STRENGTH, 9, 9, 9, 10}, {TACTICS, 9, 9, 9, 10}});
  EXPECT_FALSE(FrameIsEnabled(Button(list, STRENGTH, ATTRIB_ITEM_CHILD_INC)));
  EXPECT_FALSE(FrameIsEnabled(Button(list, TACTICS, ATTRIB_ITEM_CHILD_INC)));
  FrameNotify(Button(list, STRENGTH, ATTRIB_ITEM_CHILD_DEC), CTLBTN_NOTIFY_CLICK, 0, 0);
  EXPECT_EQ(SentWords(), (std::vector<std::vector<u32>>{{CHARMSG_SEND_ATTRIB_STEP, PLAYER, STRENGTH, 0}}));
  // An attribute the server drops leaves the list; a new one joins it.
  Attributes(2, {{TACTICS, 8, 8, 8, 9}, {22, 1, 1, 1, 2}});
  EXPECT_EQ(Codes(ListOf(list)), (std::vector<u32>{TACTICS, 22}));
}

TEST_F(AttribListTest, AnotherAgentsRowsAndANewAgent) {
  Attributes(20, {{STRENGTH, 8, 8, 8, 9}});
  Attributes(20, {{TACTICS, 3, 3, 3, 4}}, 555);
  const u32 list = List();
  EXPECT_EQ(Codes(ListOf(list)), (std::vector<u32>{STRENGTH})) << "another agent's rows stay out";
  FrameSendMessage(list, ATTRIB_LIST_MSG_SET_AGENT, FrameMsgValue(555), nullptr);
  EXPECT_EQ(Codes(ListOf(list)), (std::vector<u32>{TACTICS}));
  FrameSendMessage(list, ATTRIB_LIST_MSG_SET_AGENT, FrameMsgValue(0), nullptr);
  EXPECT_TRUE(Codes(ListOf(list)).empty());
}

}  // namespace attriblist_test
