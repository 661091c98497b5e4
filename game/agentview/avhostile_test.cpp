// Server rows that reached the agent view's assertions: definitions and
// items naming file 0, agent ids the server uses again while a view of the
// old agent lives (a carried item's view outlives its agent on purpose),
// gadget rows for an id whose view is of another kind. Each is logged and
// refused; no assertion fires, and no view is lost from the manager's lists.
#include <string>
#include <vector>

#include "game/agentview/avapi.h"
#include "game/agentview/avchar.h"
#include "game/agentview/avgadget.h"
#include "game/agentview/avtest_util.h"
#include "game/char/charcli.h"
#include "game/item/cli/itemint.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/gadgetmsg.h"
#include "net/gamemsg/itemmsg.h"
#include "tools/testing/qvlog.h"
#include "tools/testing/qvtest.h"

int IGadgetMsgDispatch(const void* msg, void* param);
int ICharMsgDispatch(const void* msg, void* param);

using namespace IAgentView;
using namespace AvTest;

namespace {

constexpr u32 MONSTER = CHAR_CLASS_MONSTER + 4;
constexpr u32 CHEST = 1, BARE_GADGET = 2;  // gadget definitions
constexpr u32 GEM = 3, BARE_ITEM = 4;      // item records
constexpr u32 CARRIER = 20, AGENT = 30;

class HostileViewTest : public AgentViewTest {
 protected:
  void SetUp() override {
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    AgentViewTest::SetUp();
    CharMsgClassDef def{};
    def.id = CHARMSG_CLASS_DEF;
    def.classId = MONSTER;
    def.level = 3;
    ICharMsgDispatch(&def, nullptr);
    DefineGadget(CHEST, 20482);
    Item(GEM, 20483);
  }
  void TearDown() override {
    AgentViewTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }
  static void DefineGadget(u32 index, u32 modelFile) {
    GadgetMsgDef m{};
    m.id = GADGETMSG_DEF;
    m.index = index;
    m.modelFile = modelFile;
    m.flags = 0x2;
    m.scale = 100;
    IGadgetMsgDispatch(&m, nullptr);
  }
  static void Item(u32 item, u32 fileId) {
    bool existed = false;
    IItemApplyGeneral(ITEMMSG_GENERAL, item, fileId, 2, 0, 0, 0, 0, 0, 0, &existed);
  }
  static void Character(u32 agent) {
    CharMsgCharAgent m{};
    m.id = CHARMSG_CHAR_AGENT;
    m.agent = agent;
    m.classId = MONSTER;
    m.allegiance = 3;
    ICharMsgDispatch(&m, nullptr);
    if (!IAgentFind(IAgentGetWorld(), agent))
      AgentTest::Add(agent, AGENT_KIND_CHARACTER, MONSTER, {0, 0, 0});
    AvCharCreateEx(agent, MONSTER, 0);
  }
  // An item view picked up by a character: its agent goes, the view stays
  // until the character's pick-up ends.
  static void CarriedItem(u32 agent) {
    if (!AvCharFindView(CARRIER))
      Character(CARRIER);
    AvItemCreate(agent, GEM);
    AvItemLinkToChar(agent, CARRIER);
    AvItemDestroy(agent);
  }
  // The lines logged but those of the fixture's missing model files.
  static std::vector<std::string> Refusals(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
      if (line.rfind("Model: ", 0) != 0 && line.rfind("Monster class ", 0) != 0)
        out.push_back(line);
    return out;
  }
  // Every view the id table holds sits in the manager's lists once.
  static void ExpectNothingLost() {
    u32 held = 0;
    for (u32 agent = 0; agent < ManagerGetArrayCount(); ++agent)
      held += ManagerFindAgent(agent) ? 1 : 0;
    EXPECT_EQ(ManagerGetListedCount(), held);
  }
};

TEST_F(HostileViewTest, RowsThatReachedAssertionsAreLoggedAndRefused) {
  struct Case {
    const char* what;
    void (*rows)();
    u32 kind;      // the view the agent has after the rows (0: none)
    bool model;    // whether that view has a model
    std::vector<std::string> logged;  // the lines the rows log
  };
  const Case cases[] = {
      {"a gadget definition naming model file 0",
       [] {
         DefineGadget(BARE_GADGET, 0);
         AvGadgetCreate(AGENT, BARE_GADGET);
       },
       AV_KIND_GADGET, false,
       {"Gadget message 262: gadget 2 names no model file, its gadgets show none",
        "Gadget 30 of definition 2 names no model file, shown without one"}},
      {"a world item naming file 0",
       [] {
         Item(BARE_ITEM, 0);
         AvItemCreate(AGENT, BARE_ITEM);
       },
       AV_KIND_ITEM, false,
       {"Item message 349: FileId=0, type=2",
        "Item 4 on agent 30 has no model file, shown without one"}},
      {"a gadget on the id of a gadget that still has its view",
       [] {
         AvGadgetCreate(AGENT, CHEST);
         AvGadgetCreate(AGENT, CHEST);
       },
       AV_KIND_GADGET, true, {"Agent 30: its view of kind 512 is replaced by one of kind 512"}},
      {"a gadget on the id of a carried item",
       [] {
         CarriedItem(AGENT);
         AvGadgetCreate(AGENT, CHEST);
       },
       AV_KIND_GADGET, true, {"Agent 30: its view of kind 1024 is replaced by one of kind 512"}},
      {"a character on the id of a carried item",
       [] {
         CarriedItem(AGENT);
         Character(AGENT);
       },
       AV_KIND_CHAR, true, {"Agent 30: its view of kind 1024 is replaced by one of kind 219"}},
      {"an item on the id of a character",
       [] {
         Character(AGENT);
         AvItemCreate(AGENT, GEM);
       },
       AV_KIND_ITEM, true, {"Agent 30: its view of kind 219 is replaced by one of kind 1024"}},
      {"gadget rows for an id that became an item",
       [] {
         AvGadgetCreate(AGENT, CHEST);
         AvItemCreate(AGENT, GEM);
         AvGadgetSetState(AGENT, 0);
         AvGadgetSetAnimation(AGENT, 0);
         AvGadgetSetColor(AGENT, 1);
         AvGadgetSetTeam(AGENT, 1);
         AvGadgetSetUnselectable(AGENT, true);
         AvGadgetDestroy(AGENT);
       },
       AV_KIND_ITEM, true,
       {"Agent 30: its view of kind 512 is replaced by one of kind 1024",
        "AvGadgetSetState: agent 30 has no gadget view",
        "AvGadgetSetAnimation: agent 30 has no gadget view",
        "AvGadgetSetColor: agent 30 has no gadget view",
        "AvGadgetSetTeam: agent 30 has no gadget view",
        "AvGadgetSetUnselectable: agent 30 has no gadget view",
        "AvGadgetDestroy: agent 30 has no gadget view"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AgentTest::Add(AGENT, AGENT_KIND_GADGET, 0, {0, 0, 0});
    {
      QvLogCapture log;
      c.rows();
      EXPECT_EQ(Refusals(log.Take()), c.logged);
    }
    EXPECT_EQ(AvGetKind(AGENT), c.kind);
    CAgentData* view = ManagerFindAgent(AGENT);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_model != nullptr, c.model);
    ExpectNothingLost();
    AvUpdate(0.01f);
    // The next case starts from an empty id.
    if (view->m_kind == AV_KIND_CHAR)
      AvCharDestroy(AGENT);
    else
      ManagerDestroyAgent(view);
    ExpectNothingLost();
    AgentTest::Remove(AGENT);
  }
}

// The server may hand an item to one source after another: it waits for
// the last one named only, so the lists hold one pair per item agent
// however many sources a server names.
TEST_F(HostileViewTest, AnItemWaitsOnlyForTheLastSourceNamed) {
  struct Case {
    const char* what;
    void (*make)(u32 agent);
    void (*release)(u32 agent);
  };
  const Case cases[] = {
      {"characters", [](u32 agent) { Character(agent); },
       [](u32 agent) { AvCharReleaseCarriedItems(agent); }},
      {"gadgets",
       [](u32 agent) {
         AgentTest::Add(agent, AGENT_KIND_GADGET, CHEST, {0, 0, 0});
         AvGadgetCreate(agent, CHEST);
       },
       [](u32 agent) { AvGadgetSetState(agent, 0); }},
  };
  constexpr u32 FIRST = 40, LAST = 41, ITEM = 42;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make(FIRST);
    c.make(LAST);
    AvItemAssign(ITEM, FIRST);
    AvItemAssign(ITEM, LAST);
    AgentTest::Add(ITEM, AGENT_KIND_ITEM, GEM, {0, 0, 0});
    AvItemCreate(ITEM, GEM);
    CItemData* item = AvItemFindView(ITEM);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->m_flags & AV_FLAG_ITEM_SHOWN);
    c.release(FIRST);
    AvUpdate(0.01f);
    EXPECT_FALSE(item->m_flags & AV_FLAG_ITEM_SHOWN) << "the first source no longer holds it";
    c.release(LAST);
    AvUpdate(0.01f);
    EXPECT_TRUE(item->m_flags & AV_FLAG_ITEM_SHOWN);
    EXPECT_EQ(IAvGadgetDropCount(), 0u);
    for (u32 agent : {FIRST, LAST, ITEM}) {
      if (AvCharFindView(agent))
        AvCharDestroy(agent);
      else if (CAgentData* view = ManagerFindAgent(agent))
        ManagerDestroyAgent(view);
      AgentTest::Remove(agent);
    }
    ExpectNothingLost();
  }
}

}  // namespace
