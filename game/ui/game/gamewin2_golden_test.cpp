// Golden pictures of the agents' windows over the content's words, art and
// forms (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites them): the agent
// commander of a hero in its dialog look, and the target frame showing a
// hostile character's view.
#include <gtest/gtest.h>

#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"
#include "game/agent/agent.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avselect.h"
#include "game/char/charcli.h"
#include "game/const/consttest_util.h"
#include "game/mission/missionint.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/controls/uictlskin.h"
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

}  // namespace gamewin2_golden
