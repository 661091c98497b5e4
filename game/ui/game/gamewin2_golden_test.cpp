// Golden pictures of the agents' windows over the content's words, art and
// forms (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites them): the agent
// commander of a hero in its dialog look, and the target frame showing a
// hostile character's view.
#include <gtest/gtest.h>

#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"
#include "game/agent/agent.h"
#include "game/agent/agentint.h"
#include "game/agent/agenttest_util.h"
#include "engine/model/mdltest_fixture.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avchardata.h"
#include "game/agentview/avselect.h"
#include "game/char/charcli.h"
#include "game/const/consttest_util.h"
#include "game/mission/missionint.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmagentdoll.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/gmagentcommander.h"
#include "game/ui/game/gmagentstatus.h"
#include "game/ui/game/gmheroslots.h"
#include "game/ui/uigolden_util.h"
#include "game/ui/uiicon.h"
#include "net/gamemsg/charmsg.h"

// The character client's receive path (game/char/charint.h).
int ICharMsgDispatch(const void* msg, void* param);

namespace gamewin2_golden {

constexpr u32 HERO = 1, HERO_AGENT = 40;

class AgentsGoldenTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    ConstTablesReset();
    ConstTestLoad("skill", uigolden::ReadContent("const/skill.tsv"));
    ConstTestLoad("profession", uigolden::ReadContent("const/profession.tsv"));
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (!PrefIsInitialized()) {
      ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
      PrefInitialize();
    }
    UiIconInitSkillOverlays();
    GmContextCreate();
    Settle();
  }
  void TearDown() override {
    if (m_window && FrameIsValid(m_window))
      FrameDestroy(m_window);
    IMissionGetState()->mapKind = MISSION_MAPS;
    uigolden::UiGoldenTest::TearDown();
    CharCliReset();
    GmContextDestroy();
    UiIconShutdown();
    ConstTablesReset();
    // Outside the test's contexts, so no flush timer is asked for.
    IPref::ResetForTests();
    ParamReset();
  }
  u32 m_window = 0;
};

TEST_F(AgentsGoldenTest, TheAgentCommanderOfAHero) {
  if (IsSkipped())
    return;
  IMissionGetState()->mapKind = 0;  // an outpost: the target button disabled
  CharMsgHeroData data{};
  data.id = CHARMSG_HERO_DATA;
  data.hero = HERO;
  data.level = 12;
  data.primary = 1;
  const std::u16string name = u"Brannoc";
  std::copy(name.begin(), name.end(), data.name);
  ICharMsgDispatch(&data, nullptr);
  CharMsgHeroActive active{};
  active.id = CHARMSG_HERO_ACTIVE;
  active.hero = HERO;
  active.agent = HERO_AGENT;
  active.inventory = HERO_AGENT;
  active.mode = 1;
  ICharMsgDispatch(&active, nullptr);
  AvCharSetProfessions(HERO_AGENT, 1, 2);
  AvCharSetLevel(HERO_AGENT, 12);
  GmHeroCommanderAdd(HERO_AGENT);
  m_window = FrameCreate(root, 0x20, 200, &GmAgentCommanderProc, nullptr, nullptr);
  FrameAddClass(m_window, &UiCtlDlgProc, 0x63);
  const float pos[2] = {100, 300}, size[2] = {330, 120};
  FrameSetRect(m_window, pos, size);
  FrameSendMessage(m_window, AGENT_COMMANDER_MSG_SET_AGENT, FrameMsgValue(HERO_AGENT), nullptr);
  for (int i = 0; i < 3; ++i)
    Settle();
  ExpectFrame(m_window, "agent_commander");
}

// An agent doll with both highlights drawn through the back end: the
// selection's border and the hover's, each in a content layer of the
// highlight frame's own.
TEST_F(AgentsGoldenTest, ADollsHighlightBordersDraw) {
  if (IsSkipped())
    return;
  m_window = FrameCreate(root, 0, 202, &GmAgentDollProc, nullptr, nullptr);
  const float pos[2] = {100, 100}, size[2] = {80, 120};
  FrameSetRect(m_window, pos, size);
  FrameSendMessage(m_window, AGENT_DOLL_MSG_HIGHLIGHT_0, FrameMsgValue(1), nullptr);
  FrameSendMessage(m_window, AGENT_DOLL_MSG_HIGHLIGHT_1, FrameMsgValue(1), nullptr);
  for (int i = 0; i < 3; ++i)
    Settle();
  u32 flags = 0;
  FrameSendMessage(FrameGetChild(m_window, AGENT_DOLL_CHILD_HIGHLIGHT), 72, nullptr, &flags);
  EXPECT_EQ(flags, 3u);
}

// The target frame over the agent view: a hostile's character view (a
// one-triangle body stored in the test's archive), selected by hand.
TEST_F(AgentsGoldenTest, TheTargetFrameShowsTheSelectedHostile) {
  if (IsSkipped())
    return;
  constexpr u32 BODY = 7400, CLASS = CHAR_CLASS_MONSTER + 4, HOSTILE = 3;
  IAgentWorldReset();
  AgentTest::Register();
  {
    char16_t name[FILE_ID_MAX_PATH];
    FileIdStreamToName(BODY, 2, name);
    const std::vector<u8> body = MdlTestFile(MdlTestGeometry({MdlTestTriangle()}), MdlTestSkeleton());
    HFile file = FileOpen(name, FILE_OPEN_WRITE, nullptr);
    ASSERT_NE(file, nullptr);
    FileWrite(file, body.data(), u32(body.size()));
    HandleClose(file);
    content.Store(BODY, {1});
  }
  AvInit();
  AvSetCamera({0, 0, -1000}, {0, 0, 0});
  IMissionGetState()->mapKind = 1;
  CharMsgClassDef def{};
  def.id = CHARMSG_CLASS_DEF;
  def.classId = CLASS;
  def.modelFile = BODY;
  def.profession = 1;
  def.level = 8;
  TextBuffer buffer;
  TextEncodeToBufferParams(&buffer, CONST_TEXT_TIME_LITERAL, TEXT_PARAM_STR1, u"Prowler");
  std::copy(buffer.Ptr(), buffer.Ptr() + buffer.words.size(), def.name);
  ICharMsgDispatch(&def, nullptr);
  CharMsgCharAgent agent{};
  agent.id = CHARMSG_CHAR_AGENT;
  agent.agent = HOSTILE;
  agent.classId = CLASS;
  agent.allegiance = 3;
  agent.level = 8;
  agent.primary = 1;
  ICharMsgDispatch(&agent, nullptr);
  AgentTest::Add(HOSTILE, AGENT_KIND_CHARACTER, CLASS, {0, 0, 0});
  AvCharCreateEx(HOSTILE, CLASS, 0);
  ASSERT_TRUE(AvValidate(HOSTILE));
  AvCharSetStatMax(HOSTILE, AV_CHAR_STAT_HEALTH, 480);
  AvCharSetStatCurrent(HOSTILE, AV_CHAR_STAT_HEALTH, 0.6f);
  m_window = FrameCreate(root, 0, 201, &GmAgentSelectionProc, nullptr, nullptr);
  const float pos[2] = {100, 300}, size[2] = {300, 60};
  FrameSetRect(m_window, pos, size);
  AvSelectSetManual(HOSTILE);
  FrameTick(16);
  for (int i = 0; i < 3; ++i)
    Settle();
  ExpectFrame(m_window, "target_frame");
  FrameDestroy(m_window);
  m_window = 0;
  AvShutdown();
  for (u32 kind : {AGENT_KIND_CHARACTER, AGENT_KIND_GADGET, AGENT_KIND_ITEM})
    AgentRegisterDef(kind, nullptr);
  IAgentWorldReset();
}

}  // namespace gamewin2_golden
