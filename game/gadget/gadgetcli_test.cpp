// The gadget client: definitions, gadget agents and their views, states and
// animations, the gadget dialogue, and rows it must refuse.
#include <gtest/gtest.h>

#include "game/cinematic/gametest_util.h"
#include "game/gadget/gadgetcli.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/agentmsg.h"
#include "net/gamemsg/gadgetmsg.h"
#include "tools/testing/qvlog.h"

namespace {

using namespace GameTest;

class GadgetClientTest : public GameClientTest {
 public:
  std::map<u32, UiMsgShape> Shapes() override {
    return {
        {UI_MSG_NPC_DIALOG_BUTTON, {sizeof(UiMsgDialogButton), offsetof(UiMsgDialogButton, label)}},
        {UI_MSG_NPC_DIALOG, {sizeof(UiMsgDialog), offsetof(UiMsgDialog, text)}},
    };
  }
  void Def(u32 index, const std::u16string& name, u32 model = 20482) {
    GadgetMsgDef m{};
    m.id = GADGETMSG_DEF;
    m.index = index;
    m.modelFile = model;
    m.flags = 0x10;
    m.scale = 150;
    Put(m.name, name);
    ASSERT_EQ(Send(m), 1);
  }
  void AddGadget(u32 agent, u32 index) {
    ASSERT_EQ(Send(AgentMsgAdd{AGENT_ADD, agent, AGENT_KIND_GADGET, index, {100, 200, 0}, {1, 0},
                               0.0f, 0}),
              1);
  }
  void Dialog(u32 op, u32 agent, const std::u16string& text, u32 type = 0, u32 value = 0) {
    GadgetMsgDialog m{};
    m.id = GADGETMSG_DIALOG;
    m.op = op;
    m.agent = agent;
    m.type = type;
    m.value = value;
    m.extra = 9;
    Put(m.text, text);
    ASSERT_EQ(Send(m), 1);
  }
};

TEST_F(GadgetClientTest, GadgetAgentsGetViewsOnceTheMapIsBuilt) {
  const std::u16string chest = Literal(u"Chest");
  Def(3, chest);
  AddGadget(40, 3);
  EXPECT_TRUE(AvCalls().empty());  // no map yet
  GadgetCliMapLoaded();
  EXPECT_EQ(AvCalls(), std::vector<std::string>{"AvGadgetCreate(40, 3)"});
  AddGadget(41, 3);
  EXPECT_EQ(AvCalls(), std::vector<std::string>{"AvGadgetCreate(41, 3)"});

  const GadgetData* data = GadgetCliGetData(3);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->modelFile, 20482u);
  EXPECT_EQ(data->flags, 0x10u);
  EXPECT_EQ(data->scale, 150u);
  EXPECT_EQ(GadgetCliGetData(4), nullptr);
  ASSERT_NE(GadgetCliAgentGetName(40), nullptr);
  EXPECT_EQ(std::u16string(GadgetCliAgentGetName(40)), chest);
  EXPECT_EQ(GadgetCliAgentGetName(42), nullptr);

  ASSERT_EQ(Send(GadgetMsgState{GADGETMSG_STATE, 40, 1}), 1);
  ASSERT_EQ(Send(GadgetMsgState{GADGETMSG_ANIM, 40, 2}), 1);
  EXPECT_EQ(GadgetCliAgentGetState(40), 1u);
  EXPECT_EQ(AvCalls(),
            (std::vector<std::string>{"AvGadgetSetState(40, 1)", "AvGadgetSetAnimation(40, 2)"}));

  ASSERT_EQ(Send(AgentMsgRemove{AGENT_REMOVE, 40}), 1);
  EXPECT_EQ(AvCalls(), std::vector<std::string>{"AvGadgetDestroy(40)"});
  EXPECT_EQ(GadgetCliAgentGetName(40), nullptr);

  // A reset after the agent world emptied: nothing is left, and the next
  // map makes views afresh.
  AgentDestroyAll(0);
  GadgetCliReset();
  EXPECT_EQ(AvCalls(), std::vector<std::string>{"AvGadgetDestroy(41)"});
  EXPECT_EQ(GadgetCliGetData(3), nullptr);
  Def(3, chest);
  AddGadget(40, 3);
  EXPECT_TRUE(AvCalls().empty());
}

TEST_F(GadgetClientTest, DialogueButtonsThenTheJoinedText) {
  Def(3, Literal(u"Chest"));
  AddGadget(40, 3);
  const std::u16string first = Literal(u"A chest, ");
  const std::u16string second = Literal(u"locked.");
  Dialog(0, 40, first);
  Dialog(0, 40, second);
  Dialog(1, 40, Literal(u"Open"), 2, 1);
  Dialog(1, 40, Literal(u"Leave"), 2, 0);
  EXPECT_TRUE(UiMsgs().size() == 2);  // the buttons; the text waits for "show"
  Dialog(0, 40, first);
  Dialog(1, 40, Literal(u"Open"), 2, 1);
  Dialog(1, 40, Literal(u"Leave"), 2, 0);
  Dialog(2, 40, u"");
  const std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[0].id, UI_MSG_NPC_DIALOG_BUTTON);
  EXPECT_EQ(msgs[0].As<UiMsgDialogButton>().type, 2u);
  EXPECT_EQ(msgs[0].As<UiMsgDialogButton>().value, 1u);
  EXPECT_EQ(msgs[0].As<UiMsgDialogButton>().extra, 9u);
  EXPECT_EQ(msgs[0].text, Literal(u"Open"));
  EXPECT_EQ(msgs[1].id, UI_MSG_NPC_DIALOG_BUTTON);
  EXPECT_EQ(msgs[1].As<UiMsgDialogButton>().value, 0u);
  EXPECT_EQ(msgs[2].id, UI_MSG_NPC_DIALOG);
  EXPECT_EQ(msgs[2].As<UiMsgDialog>().kind, 0u);
  EXPECT_EQ(msgs[2].As<UiMsgDialog>().agent, 40u);
  EXPECT_EQ(msgs[2].text, first + second + first);
  // The buffer is empty after "show".
  Dialog(2, 40, u"");
  const std::vector<UiMsg> again = UiMsgs();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].text, u"");
}

TEST_F(GadgetClientTest, RefusedRowsChangeNothing) {
  Def(3, Literal(u"Chest"));
  AddGadget(40, 3);
  GadgetCliMapLoaded();
  AvCalls();
  struct Case {
    const char* what;
    void (*row)(GadgetClientTest* t);
  };
  const Case cases[] = {
      {"index past the definitions",
       [](GadgetClientTest* t) { t->Def(GADGET_DEFS_MAX, Literal(u"Far")); }},
      {"state of an agent that is no gadget",
       [](GadgetClientTest* t) { ASSERT_EQ(t->Send(GadgetMsgState{GADGETMSG_STATE, 99, 1}), 1); }},
      {"animation of agent 0",
       [](GadgetClientTest* t) { ASSERT_EQ(t->Send(GadgetMsgState{GADGETMSG_ANIM, 0, 1}), 1); }},
      {"unknown dialogue step", [](GadgetClientTest* t) { t->Dialog(3, 40, Literal(u"x")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QvLogCapture log;
    c.row(this);
    EXPECT_EQ(log.Take().size(), 1u);
    EXPECT_TRUE(AvCalls().empty());
    EXPECT_TRUE(UiMsgs().empty());
  }
  EXPECT_EQ(GadgetCliGetData(GADGET_DEFS_MAX), nullptr);
  EXPECT_EQ(GadgetCliAgentGetState(40), 0u);

  // A name that is not coded text is kept empty; an agent of an unknown
  // index has no name.
  GadgetMsgDef bad{};
  bad.id = GADGETMSG_DEF;
  bad.index = 5;
  bad.modelFile = 20482;
  Put(bad.name, u"\x0001\x0002 plain");
  {
    QvLogCapture log;
    ASSERT_EQ(Send(bad), 1);
    EXPECT_EQ(log.Take().size(), 1u);
  }
  AddGadget(42, 5);
  ASSERT_NE(GadgetCliAgentGetName(42), nullptr);
  EXPECT_EQ(std::u16string(GadgetCliAgentGetName(42)), u"");
  AddGadget(41, 5000);
  EXPECT_EQ(GadgetCliAgentGetIndex(41), GADGET_DEFS_MAX);
  EXPECT_EQ(GadgetCliAgentGetName(41), nullptr);

  // The dialogue text never grows past its bound.
  const std::u16string piece = Literal(std::u16string(100, u'a'));
  for (int i = 0; i < 40; ++i)
    Dialog(0, 40, piece);
  Dialog(2, 40, u"");
  const std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_LE(msgs[0].text.size(), GADGET_DIALOG_CHARS);
  EXPECT_GT(msgs[0].text.size(), GADGET_DIALOG_CHARS - piece.size() - 1);
}

}  // namespace
