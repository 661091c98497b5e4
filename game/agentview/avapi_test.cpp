// The agent-view API: answers without a view, the character wrappers'
// fields, the views of any kind, and the character client's agent values
// reaching the wrappers through the installed driver.
#include "game/agentview/avapi.h"

#include "game/agentview/avchar.h"
#include "game/agentview/avcharviewtest_util.h"
#include "game/agentview/avmannequin.h"
#include "net/gamemsg/charmsg.h"
#include "tools/testing/qvtest.h"

namespace avapi_test {

using namespace AvTest;
using namespace IAgentView;

namespace {

class AvApiTest : public CharViewFixture {
 protected:
  // An agent value as the server sends it (type, agent, source, value).
  void Value(u32 type, u32 agent, u32 source, u32 value) {
    CharMsgAgentValue m{};
    m.id = CHARMSG_AGENT_VALUE;
    m.type = type;
    m.agent = agent;
    m.source = source;
    m.value = value;
    ICharMsgDispatch(&m, nullptr);
  }
};

TEST_F(AvApiTest, AnswersWithoutAView) {
  EXPECT_EQ(AvCharGetAllegiance(40), AV_ALLEGIANCE_NONE);
  EXPECT_EQ(AvCharGetLevel(40), 255u) << "no data either";
  EXPECT_EQ(AvCharGetPlayerId(40), 0u);
  u32 linked = 99;
  EXPECT_EQ(AvCharGetLinkedChar(40, &linked), 0u) << "no view, no link";
  EXPECT_EQ(linked, 0u);
  EXPECT_FALSE(AvCharHasLink(40));
  HModel model = nullptr;
  HComposite composite = nullptr;
  AvCharGetModels(40, &model, &composite);
  EXPECT_EQ(model, nullptr) << "no view, nothing to show";
  EXPECT_EQ(composite, nullptr);
  EXPECT_FALSE(AvCharIsSpirit(40));
  EXPECT_FALSE(AvCharIsPlayer(40));
  EXPECT_FALSE(AvCharIsKnown(40));
  EXPECT_EQ(AvGetKind(40), 0u);
  EXPECT_FALSE(AvValidate(40));
  EXPECT_FALSE(AvAgentTestFilter(40, 0xFFFFFFFF));
  EXPECT_EQ(AvCharFind(40), nullptr);
  EXPECT_EQ(AvCharSetGlow(40, 1), 0u);
  EXPECT_EQ(AvCharSetOpacity(40, 0.5f, 0), 0u);
  // Data kept for an agent without a view.
  AvCharSetLevel(40, 12);
  EXPECT_EQ(AvCharGetLevel(40), 12u);
  EXPECT_TRUE(AvCharIsKnown(40));
  u32 p = 0, s = 0;
  AvCharSetProfessions(40, 3, 4);
  AvCharGetProfessions(40, &p, &s);
  EXPECT_EQ(p, 3u);
  EXPECT_EQ(s, 4u);
  // Required views assert.
  Coord3f point;
  EXPECT_THROW(AvGetPosition(&point, 40), AssertFailure);
  EXPECT_THROW(AvCharGetTeam(40), AssertFailure);
  EXPECT_THROW(AvCharSetProfessions(0, 1, 1), AssertFailure);
}

TEST_F(AvApiTest, AViewAnswersFromItsFields) {
  Define(MONSTER, CHAR_CLASS_FLAG_SPIRIT, 7);
  Define(MONSTER + 1, 0x10, 7);  // a henchman is no spirit
  CCharData* spirit = Create(5, MONSTER, 3);
  CCharData* henchman = Create(6, MONSTER + 1, 1, 4);
  ASSERT_NE(spirit, nullptr);
  ASSERT_NE(henchman, nullptr);
  EXPECT_EQ(AvCharGetAllegiance(5), 3u);
  EXPECT_TRUE(AvCharIsSpirit(5));
  EXPECT_FALSE(AvCharIsSpirit(6));
  EXPECT_TRUE(AvCharIsPlayer(6));
  EXPECT_EQ(AvCharGetPlayerId(6), 4u);
  // The link of a view: its player, written out too; none for a monster.
  u32 linked = 99;
  EXPECT_EQ(AvCharGetLinkedChar(6, &linked), 4u);
  EXPECT_EQ(linked, 4u);
  EXPECT_EQ(AvCharGetLinkedChar(5, &linked), 0u);
  EXPECT_EQ(linked, 0u);
  EXPECT_TRUE(AvCharHasLink(6));
  EXPECT_FALSE(AvCharHasLink(5));
  EXPECT_EQ(AvCharGetLevel(5), 7u) << "the class level";
  EXPECT_EQ(AvGetKind(5), AV_KIND_CHAR);
  EXPECT_TRUE(AvValidate(5));
  EXPECT_EQ(AvCharFind(5), spirit);
  AvCharSetTeam(5, 2);
  EXPECT_EQ(AvCharGetTeam(5), 2u);
  EXPECT_EQ(AvCharGetVisualByte5(5), 2u) << "byte 5 of the visible data is the team byte";
  EXPECT_EQ(AvCharGetVisualByte5(999), 0u) << "no view: 0, no assertion";
  // The models a doll shows: copies of the view's, none without a view.
  HModel model = nullptr;
  HComposite composite = nullptr;
  AvCharGetModels(5, &model, &composite);
  EXPECT_NE(composite, nullptr);
  HandleCloseSafe(model);
  HandleCloseSafe(composite);
  AvCharGetModels(999, &model, &composite);
  EXPECT_EQ(model, nullptr);
  EXPECT_EQ(composite, nullptr);
  AvCharSetMark(5, 9);
  EXPECT_EQ(AvCharGetMark(5), 9u);
  AvCharSetMark(5, 2);
  EXPECT_EQ(AvCharGetComboState(5), 2u) << "the combo state is the mark";
  EXPECT_EQ(AvCharGetComboState(999), 0u) << "no view: no combo, no assertion";
  AvCharSetModelHidden(5, true);
  EXPECT_TRUE(spirit->m_viewFlags & CHAR_VIEW_HIDDEN);
  AvCharSetModelHidden(5, false);
  EXPECT_FALSE(spirit->m_viewFlags & CHAR_VIEW_HIDDEN);
  AvCharSetStatCurrent(5, AV_CHAR_STAT_HEALTH, 0.25f);
  CharStatReport r{};
  AvCharGetHealth(5, &r);
  EXPECT_FLOAT_EQ(r.fraction, 0.25f);
  // Dead: fraction and rate 0, the shown value 1.
  spirit->m_dataVisible.status = CHAR_STATUS_DEAD;
  spirit->m_dataVisible.stats[AV_CHAR_STAT_HEALTH].currentRate = 0.5f;
  AvCharGetHealth(5, &r);
  EXPECT_EQ(r.fraction, 0.0f);
  EXPECT_EQ(r.currentRate, 0.0f);
  EXPECT_EQ(r.value, 1.0f);
  EXPECT_EQ(AvCharGetStatusFlags(5), CHAR_STATUS_DEAD);
  EXPECT_THROW(AvCharGetHealth(5, nullptr), AssertFailure);
  Coord3f point{1, 1, 1};
  AvGetPosition(&point, 5);
  EXPECT_FLOAT_EQ(point.x, 0.0f);
  AvSetDetailLimit(5, 100);
  EXPECT_EQ(spirit->m_detailLimit, 100u);
}

TEST_F(AvApiTest, AgentValuesReachTheViewsThroughTheDriver) {
  Define(MONSTER, 0, 7);
  CCharData* view = Create(7, MONSTER, 3);
  ASSERT_NE(view, nullptr);
  Value(36, 7, 0, 21);  // level
  EXPECT_EQ(AvCharGetLevel(7), 21u);
  Value(65, 7, 0, 3);  // team
  EXPECT_EQ(AvCharGetTeam(7), 3u);
  Value(66, 7, 0, 2);  // pose
  EXPECT_EQ(view->m_dataVisible.pose, 2u);
  Value(30, 7, 0, 44);  // guild
  EXPECT_EQ(view->m_dataVisible.guildId, 44u);
  Value(29, 7, 0, 1);  // glow
  EXPECT_TRUE(view->m_viewFlags & CHAR_VIEW_GLOW);
  // Equipment from a source of 5 or more is logged and dropped by the
  // client; nothing is rebuilt.
  const u32 rebuildsBefore = view->m_bar.rebuilds;
  Value(14, 7, 5, 99);
  EXPECT_EQ(view->m_bar.rebuilds, rebuildsBefore);
}

TEST_F(AvApiTest, AMapMarkerOfTheCharacterClientTakesTheFocus) {
  FrameRegisterMessage(m_frame, UI_MSG_AGENT_INIT_REPORTING);
  CharCliMapLoaded(CHAR_MAP_GAME);
  Msgs();
  // The first marker of a map without a controlled character is watched.
  CharMsgMarker m{};
  m.id = CHARMSG_MARKER;
  m.op = 1;
  m.marker = 6;
  m.pos[0] = 300;
  m.pos[1] = -200;
  m.flags = CHAR_MARKER_SHOWN;
  ICharMsgDispatch(&m, nullptr);
  EXPECT_EQ(AvGetMarkerId(), 6u);
  EXPECT_EQ(AvGetControlledAgent(), 0u);
  EXPECT_TRUE(ManagerIsObserving());
  EXPECT_FLOAT_EQ(ManagerGetFocusPoint().x, 300.0f);
  EXPECT_FLOAT_EQ(ManagerGetFocusPoint().y, -200.0f);
  const std::vector<UiMsg> msgs = Msgs();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].id, UI_MSG_AGENT_INIT_REPORTING);
  // A marker the client does not hold is a programming error.
  EXPECT_THROW(AvSetMapMarker(99), AssertFailure);
}

TEST_F(AvApiTest, GhostsComeBeforeTheViewsInTheCollection) {
  AvFlagAdd(0, {10, 0, 0});
  AddView(4, 0, 0);
  TArray<HHandle> list;
  int first = -1, count = -1;
  AvCollectRender(0.016f, &list, &first, &count);
  EXPECT_EQ(first, 1) << "the flag's ghost";
  EXPECT_EQ(count, 0) << "the test view draws nothing";
  EXPECT_EQ(list.Count(), 1u);
}

}  // namespace

}  // namespace avapi_test
