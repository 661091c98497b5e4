// Test support for the character views: the agent view's fixture with the
// preferences the views read taken from defaults, and character views made
// through the character client's receive path (their class records first).
#pragma once

#include "game/agent/agent.h"
#include "game/agentview/avchar.h"
#include "game/agentview/avtest_util.h"
#include "game/char/charcli.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "net/gamemsg/charmsg.h"

int ICharMsgDispatch(const void* msg, void* param);

namespace AvTest {

class CharViewFixture : public AgentViewTest {
 protected:
  static constexpr u32 MONSTER = CHAR_CLASS_MONSTER + 4;

  void SetUp() override {
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    AgentViewTest::SetUp();
  }
  void TearDown() override {
    AgentViewTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }

  // A class record as the server sends it.
  void Define(u32 classId, u32 flags, u32 level) {
    CharMsgClassDef def{};
    def.id = CHARMSG_CLASS_DEF;
    def.classId = classId;
    def.flags = flags;
    def.level = level;
    ICharMsgDispatch(&def, nullptr);
  }
  // The view of a character agent the server announced (added to the
  // world first where it is not there yet).
  IAgentView::CCharData* Create(u32 agent, u32 classId, u32 allegiance, u32 player = 0) {
    CharMsgCharAgent m{};
    m.id = CHARMSG_CHAR_AGENT;
    m.agent = agent;
    m.classId = classId;
    m.allegiance = allegiance;
    ICharMsgDispatch(&m, nullptr);
    if (!IAgentFind(IAgentGetWorld(), agent))
      AgentTest::Add(agent, AGENT_KIND_CHARACTER, classId, {0, 0, 0});
    AvCharCreateEx(agent, classId, player);
    return IAgentView::AvCharFindView(agent);
  }
};

}  // namespace AvTest
