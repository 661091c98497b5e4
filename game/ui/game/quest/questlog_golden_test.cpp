// Golden picture of the quest log over the content's words, art and forms
// on the headless software device (testdata/, QV_GPU_WRITE_GOLDEN=1
// rewrites it): on mission 1's game map, the current map's group (the
// mission's objectives and a quest of the map) above a location's group of
// two quests, the active one's page with its location, two objectives (one
// done) and its description.
#include <cmath>
#include <string>

#include "game/char/charint.h"
#include "game/char/chartest_util.h"
#include "game/const/consttest_util.h"
#include "game/mission/missionint.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/quest/questlog.h"
#include "game/ui/uigolden_util.h"

namespace questlog_golden {

using CharTest::Literal;
using CharTest::Put;

class QuestLogGoldenTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (!PrefIsInitialized()) {
      ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
      PrefInitialize();
    }
    ConstTestLoad("mission", uigolden::ReadContent("const/mission.tsv"));
    CharCliReset();
    QuestGroupStatesReset();
    IMissionGetState()->mission = 1;
    IMissionGetState()->mapKind = MISSION_MAP_GAME;
  }
  void TearDown() override {
    CharCliReset();
    IMissionGetState()->mission = MISSION_NONE;
    IMissionGetState()->mapKind = MISSION_MAPS;
    ConstTablesReset();
    uigolden::UiGoldenTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }
  static void Quest(u32 quest, u32 flags, const std::u16string& name,
                    const std::u16string& location, bool marker = false) {
    CharMsgQuest m{};
    m.id = CHARMSG_QUEST;
    m.quest = quest;
    m.flags = flags;
    m.marker = {marker ? 100.0f : INFINITY, marker ? 100.0f : INFINITY, 0};
    m.markerMission = marker ? 1 : MISSIONS;
    Put(m.name, Literal(name));
    Put(m.location, Literal(location));
    ICharOnQuestRow(CHARMSG_QUEST, &m);
  }
  static void Objective(u32 entry, u32 flags, const std::u16string& name) {
    CharMsgQuestObjective m{};
    m.id = CHARMSG_QUEST_OBJECTIVE;
    m.entry = entry;
    m.flags = flags;
    Put(m.name, Literal(name));
    ICharOnQuestRow(CHARMSG_QUEST_OBJECTIVE, &m);
  }
};

TEST_F(QuestLogGoldenTest, TwoGroupsAndTheActiveQuestsPage) {
  if (IsSkipped())
    return;
  Objective(1, CHAR_OBJECTIVE_MAIN, u"Reach the north gate");
  Objective(2, CHAR_OBJECTIVE_MAIN | CHAR_OBJECTIVE_DONE, u"Open the chest");
  Quest(3, QUEST_FLAG_CURRENT_MAP, u"The Prowler", u"");
  Quest(4, 0, u"The Lost Lantern", u"Valley Road", true);
  Quest(5, QUEST_FLAG_GUIDE | QUEST_FLAG_NAME_WRAPPED, u"Warden's Errand", u"Valley Road");
  CharMsgQuestDesc d{};
  d.id = CHARMSG_QUEST_DESC;
  d.quest = 4;
  d.mission = 0;
  Put(d.description, Literal(u"The warden lost his lantern on the road. Bring it back "
                             u"before nightfall."));
  Put(d.objective, Literal(u"{sc}Talk to the warden{s}Find the lantern"));
  Put(d.place, Literal(u"Valley Road"));
  ICharOnQuestRow(CHARMSG_QUEST_DESC, &d);
  const GameMsgWord active = {CHARMSG_QUEST_ACTIVE, 4};
  ICharOnQuestRow(CHARMSG_QUEST_ACTIVE, &active);

  const u32 window = FrameCreate(root, 0x20, 90, &GmQuestLogProc, nullptr, u"Quest");
  ASSERT_NE(window, 0u);
  FrameAddClass(window, &UiCtlDlgProc, 0x59);
  FrameSetTitle(window, TextEncode(QUEST_TEXT_TITLE));
  Place(window, 40, 40, 380, 500);
  Settle();
  FrameLayoutPass();
  Settle();
  ExpectFrame(window, "quest_log");
}

}  // namespace questlog_golden
