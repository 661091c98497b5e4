// The game view's UI messages: the table and its registration, records
// that are missing or carry server values out of range (logged and
// dropped, never asserted), the examine command for every 32-bit id, the
// screen-effect presets, monologues and agent texts, NPC lines that go to
// chat, the target-call query, preferences and the cinematic's registration
// of the monologue message.
#include "game/ui/game/gmviewmsg.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/gmheroslots.h"
#include "net/gamemsg/charmsg.h"

#include "game/friend/friend.h"
#include "game/ui/game/gmdialogue.h"
#include "game/ui/game/gmperson.h"
#include "game/ui/uiframequeue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/agentview/avtest_util.h"
#include "game/char/charcli.h"
#include "game/item/cli/itemint.h"
#include "game/const/consttest_util.h"
#include "game/mission/missionint.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/game/agenttext/atbase.h"
#include "game/ui/game/gmblurb.h"
#include "game/ui/game/gmcompletion.h"
#include "game/ui/game/gmnotify.h"
#include "engine/controls/ctlframelist.h"
#include "game/ui/game/gmview.h"
#include "game/ui/game/gmviewkey.h"
#include "game/ui/uiframequeue.h"
#include "game/uimsg/uimsg.h"
#include "tools/testing/qvlog.h"

namespace {

constexpr u32 MONOLOGUE = 0x10000017;

std::vector<u32>& Received() {
  static std::vector<u32> s_received;
  return s_received;
}

// A stand-in game view: records every UI message that reaches it and hands
// it to the real handlers.
u32 ViewProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId >= 0x10000000u && hdr->msgId < 0x20000000u) {
    Received().push_back(hdr->msgId);
    return GmViewOnUiMessage(hdr->frameId, hdr->msgId, msg, param);
  }
  return FrameCallBaseProc(hdr, msg, param);
}
// Records only (the registration test).
u32 RecordProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId >= 0x10000000u && hdr->msgId < 0x20000000u) {
    Received().push_back(hdr->msgId);
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

std::vector<UiMsgChatSpeech>& Speech() {
  static std::vector<UiMsgChatSpeech> s_speech;
  return s_speech;
}
u32 SpeechProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_CHAT_SPEECH && msg) {
    Speech().push_back(*static_cast<const UiMsgChatSpeech*>(msg));
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class GmViewMsgTest : public AvTest::AgentViewTest {
 protected:
  void SetUp() override {
    // The preferences the handlers read, from defaults.
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    AgentViewTest::SetUp();
    ConstTablesReset();
    GmViewState& s = *GmViewGetState();
    s.flags = 0;
    std::fill(std::begin(s.hideMask), std::end(s.hideMask), u8(0));
    Received().clear();
    Speech().clear();
    view = FrameCreate(0, 0, 6, &ViewProc, nullptr, nullptr);
  }
  void TearDown() override {
    GmViewGetState()->flags = 0;
    ConstTablesReset();
    AgentViewTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }
  u32 Send(u32 msgId, void* msg, void* param = nullptr) {
    return GmViewOnUiMessage(view, msgId, msg, param);
  }
  u32 Bare(u32 childId) { return FrameCreate(view, 0, childId, &RecordProc, nullptr, nullptr); }
  static bool Logged(QvLogCapture& log, const std::string& text) {
    for (const std::string& line : log.Take())
      if (line.find(text) != std::string::npos)
        return true;
    return false;
  }

  u32 view = 0;
};

TEST(GmViewMsgTable, OneRowPerMessageInTheUiRange) {
  std::set<u32> ids;
  for (u32 i = 0; i < GmViewUiMessageCount(); ++i) {
    const u32 id = GmViewUiMessageAt(i);
    EXPECT_TRUE(ids.insert(id).second) << std::hex << id << " twice";
    EXPECT_GE(id, 0x10000001u);
    EXPECT_LE(id, 0x100001b9u);
  }
  EXPECT_GE(ids.size(), 140u);
  EXPECT_TRUE(GmViewHandlesUiMessage(UI_MSG_GAME_SELECT));
  EXPECT_FALSE(GmViewHandlesUiMessage(0x10000000));
  EXPECT_EQ(GmViewOnUiMessage(0, 0x10000000, nullptr, nullptr), 0u);
}

TEST_F(GmViewMsgTest, RegisteredAtCreationExceptTheRunTimeMessages) {
  const u32 recorder = FrameCreate(0, 0, 7, &RecordProc, nullptr, nullptr);
  GmViewRegisterMessages(recorder);
  for (u32 i = 0; i < GmViewUiMessageCount(); ++i) {
    const u32 id = GmViewUiMessageAt(i);
    Received().clear();
    FrameBroadcastMessage(id, nullptr, nullptr);
    const bool runTime = id >= 0x10000023 && id <= 0x10000027;
    EXPECT_EQ(Received().size(), runTime ? 0u : 1u) << std::hex << id;
  }
  FrameDestroy(recorder);
}

TEST_F(GmViewMsgTest, AMessageWithoutItsRecordIsDroppedNotRead) {
  // Some messages open floating dialogs; the windows themselves need the
  // preference store this fixture does not set up, and they are not what
  // is under test here. The party's messages keep the hero commander slots
  // of the game view context, which exists while a game view does.
  GmContextCreate();
  GmFloatingDialog* dialogs = GmViewFloatingDialogs();
  std::vector<FrameProc> procs;
  for (u32 d = 0; d < GMVIEW_FLOATING_DIALOGS; ++d) {
    procs.push_back(dialogs[d].proc);
    dialogs[d].proc = nullptr;
  }
  for (u32 i = 0; i < GmViewUiMessageCount(); ++i) {
    const u32 id = GmViewUiMessageAt(i);
    if (id == 0x100001b4 || id == 0x100001b5 || id == 0x1000019b)
      continue;  // these assert the caller's own invariants
    EXPECT_EQ(Send(id, nullptr), 0u) << std::hex << id;
  }
  for (u32 d = 0; d < GMVIEW_FLOATING_DIALOGS; ++d)
    dialogs[d].proc = procs[d];
  GmContextDestroy();
}

TEST_F(GmViewMsgTest, ServerValuesOutOfRangeAreLoggedAndDropped) {
  const u32 speech = Bare(0x03000005);
  CharActiveHero badMode{1, 5, 0, 3, 0, 0, 0, 0, 0};
  CharBuffTarget badSkill{0x01000000, 1, 7, 0, 5.0f, 0};
  UiMsgEffectAdded effect{CharCliAgentGetControlled(), &badSkill};
  CharBuffTarget badBuff{1, 1, 0x01000000, 0, 5.0f, 0};
  UiMsgEffectAdded buffEffect{CharCliAgentGetControlled(), &badBuff};
  UiMsgValue badRemoved{0x01000001};
  UiMsgValue unknownEntry{4000};
  u32 badPreset[2] = {9, 0};
  const float one = 1.0f;
  std::memcpy(&badPreset[1], &one, 4);
  u32 badSkillEvent[2] = {5, 0xFFFFFFFF};
  // The item server's upgrade row with no upgrade chosen in the view.
  std::fill(std::begin(GmViewGetState()->upgrade), std::end(GmViewGetState()->upgrade), 0u);
  u32 upgradeUnchosen[5] = {1, 2, 0, 0, 0};
  struct Case {
    u32 msgId;
    void* msg;
    const char* logged;
    void* param = nullptr;
  };
  const Case cases[] = {
      {0x1000001a, nullptr, "agent 16777221", FrameMsgValue(0x01000005)},  // would reach the monologues
      {0x10000018, FrameMsgValue(0xFFFFFFFF), "agent 4294967295"},
      {0x1000000e, FrameMsgValue(0x02000000), "agent 33554432"},
      {UI_MSG_HERO_AI_MODE_CHANGED, &badMode, "hero behaviour mode 3"},
      {UI_MSG_AGENT_EFFECT_ADDED, &effect, "skill 16777216"},
      {UI_MSG_AGENT_EFFECT_ADDED, &buffEffect, "effect 16777216"},
      {UI_MSG_EFFECT_REMOVED, &badRemoved, "effect 16777217"},
      {0x10000034, badPreset, "screen-effect preset 9"},
      {0x10000025, badSkillEvent, "skill 4294967295"},
      {UI_MSG_PARTY_SEARCH_INCOMING, &unknownEntry, "party search entry 4000"},
      {UI_MSG_ITEM_361, upgradeUnchosen, "no upgrade item was chosen"},
  };
  for (const Case& c : cases) {
    QvLogCapture log;
    EXPECT_EQ(Send(c.msgId, c.msg, c.param), 0u);
    EXPECT_TRUE(Logged(log, c.logged)) << std::hex << c.msgId;
  }
  EXPECT_TRUE(FrameIsValid(speech)) << "the agent's own speech text was not touched";
  // Amount 0 only blends out, whatever the preset: nothing to check.
  QvLogCapture log;
  u32 off[2] = {99, 0};
  Send(0x10000034, off);
  EXPECT_FALSE(Logged(log, "preset"));
}

u32 DialogProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return FrameCallBaseProc(hdr, msg, param);
}

// The server may offer a tome whose item has no details yet: the tome opens
// without a title rather than with a missing name.
TEST_F(GmViewMsgTest, ASkillTomeOfAnItemWithoutDetailsOpensUntitled) {
  const GmFloatingDialog row = GmViewFloatingDialogs()[DLG_SKILL_TOME];
  GmViewFloatingDialogs()[DLG_SKILL_TOME].proc = &DialogProc;
  constexpr u32 kTome = 41;
  bool existed = false;
  IItemApplyGeneral(0, kTome, 0, 1, 0, 0, 0, 0, 0, 0, &existed);
  u32 words[3] = {kTome, 1, 0};
  Send(UI_MSG_ITEM_339, words);
  const u32 tome = DialogGetFrame(view, DLG_SKILL_TOME);
  ASSERT_NE(tome, 0u);
  EXPECT_EQ(std::u16string(FrameGetTitle(tome)), u"");
  IItemDestroy(IItemFind(kTome));
  GmViewFloatingDialogs()[DLG_SKILL_TOME] = row;
}

TEST_F(GmViewMsgTest, TemplateDialogsOpenOffGameMapsAndCodesAreRecreated) {
  GmFloatingDialog rows[7];
  for (u32 kind = 0; kind < 7; ++kind) {
    rows[kind] = GmViewFloatingDialogs()[GmViewTemplateDialog(kind)];
    GmViewFloatingDialogs()[GmViewTemplateDialog(kind)].proc = &DialogProc;
  }
  struct Case {
    u32 msgId;
    u32 words[2];
    u32 mapKind;
    u32 kind;  // the dialog's template kind
    bool opened;
  };
  const Case cases[] = {
      {0x100001b6, {0, 0}, 0, 3, true},   // load skills in an outpost
      {0x100001b6, {1, 0}, 0, 2, true},   // load equipment
      {0x100001b6, {0, 0}, 1, 3, false},  // never on a game map
      {0x100001b8, {0, 0}, 1, 6, true},   // save skills
      {0x100001b8, {1, 0}, 0, 5, true},
      {0x100001b9, {0, 0}, 1, 1, true},   // code dialog of skills
      {0x100001b9, {0, 1}, 1, 0, true},
  };
  for (const Case& c : cases) {
    IMissionGetState()->mapKind = c.mapKind;
    u32 words[2] = {c.words[0], c.words[1]};
    Send(c.msgId, words);
    const u32 dialog = DialogGetFrame(view, GmViewTemplateDialog(c.kind));
    EXPECT_EQ(dialog != 0, c.opened) << std::hex << c.msgId << " kind " << c.kind;
    if (c.msgId == 0x100001b9) {
      Send(c.msgId, words);
      const u32 again = DialogGetFrame(view, GmViewTemplateDialog(c.kind));
      EXPECT_NE(again, 0u);
      EXPECT_FALSE(FrameIsValid(dialog)) << "the code dialog is made anew";
    }
    u32 open = 0;
    Send(0x100001b5, FrameMsgValue(c.kind), &open);
    EXPECT_EQ(open, c.opened ? 1u : 0u);
    if (c.opened)
      Send(0x100001b4, FrameMsgValue(c.kind));
    EXPECT_EQ(DialogGetFrame(view, GmViewTemplateDialog(c.kind)), 0u);
  }
  for (u32 kind = 0; kind < 7; ++kind)
    GmViewFloatingDialogs()[GmViewTemplateDialog(kind)] = rows[kind];
  IMissionGetState()->mapKind = MISSION_MAPS;
}

TEST(GmViewExamine, TheCommandHoldsEveryThirtyTwoBitId) {
  struct Case {
    u32 agent;
    std::u16string text;
  };
  const Case cases[] = {
      {7, u"/.examine 7"},
      {99999, u"/.examine 99999"},
      {100000, u"/.examine 100000"},
      {4294967295u, u"/.examine 4294967295"},
  };
  for (const Case& c : cases) {
    char16_t out[GMVIEW_EXAMINE_CHARS];
    GmViewFormatExamine(out, c.agent);
    EXPECT_EQ(std::u16string(out), c.text) << c.agent;
  }
}

TEST(GmViewScreenEffect, PresetsScaleByTheAmountSquaredExceptTheFirst) {
  struct Case {
    u32 preset;
    float amount;
    float low, high, tint;
    u32 colour;
    float blur, radius1, radius2;
  };
  const Case cases[] = {
      {0, 0.5f, 0.3f, 1.005f, 0.375f, 0xFF005CFF, 0.0075f, 3.4f, 2.0f},
      {2, 0.5f, 0.15f, 1.0025f, 0.25f, 0xFF439500, 0.0025f, 2.5757f, 0.5f},
      {5, 1.0f, 0.9f, 1.04f, 0.0f, 0xFFFFFFFF, 0.04f, 0.75757f, 1.0f},
      {8, 2.0f, 2.4f, 1.04f, 4.0f, 0xFF7878FC, 0.04f, 0.75757f, 0.5f},
  };
  for (const Case& c : cases) {
    const GmScreenEffect e = GmViewScreenEffectValues(c.preset, c.amount);
    EXPECT_FLOAT_EQ(e.levels[0], c.low) << c.preset;
    EXPECT_FLOAT_EQ(e.levels[1], c.high) << c.preset;
    EXPECT_FLOAT_EQ(e.tint, c.tint) << c.preset;
    EXPECT_EQ(e.colour, c.colour) << c.preset;
    EXPECT_FLOAT_EQ(e.blur[0], c.blur) << c.preset;
    EXPECT_FLOAT_EQ(e.blur[1], c.radius1) << c.preset;
    EXPECT_FLOAT_EQ(e.blur[2], c.radius2) << c.preset;
  }
}

// Hints and notify texts join their queues (a hint already in line once),
// an empty notify text is dropped, a guild name makes its label.
TEST_F(GmViewMsgTest, NoticesJoinTheirQueuesAndLabelsAreMade) {
  UiFrameQueueParams priority{0};
  const u32 hints = FrameCreate(view, 0, CONTROL_HINT, &UiFrameQueueProc, &priority, nullptr);
  const u32 notices =
      FrameCreate(view, 0, CONTROL_NOTIFY_TEXT, &UiFrameQueueProc, &priority, nullptr);
  const std::u16string text = TextEncode(900);
  UiMsgHint hint{0x10000000, text.c_str(), 0, 15000, 18};
  Send(UI_MSG_HINT, &hint);
  Send(UI_MSG_HINT, &hint);
  const u32 first = FrameGetChild(hints, 0x10000000);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(FrameGetRelative(hints, FRAME_RELATION_NEXT_SIBLING, first), 0u) << "once";
  UiMsgText empty{u""}, line{text.c_str()};
  Send(0x100000a0, &empty);
  EXPECT_EQ(FrameGetChild(notices, 0), 0u);
  Send(0x100000a0, &line);
  EXPECT_NE(FrameGetChild(notices, 0), 0u);
  GmGuildNameLabel label{text.c_str(), u"", 0, 0, 0};
  Send(0x10000029, &label);
  EXPECT_NE(FrameGetChild(view, CONTROL_LABEL), 0u);
  GmLabelShutdown();
  // The animation monitor is made by its first row, and shown with it.
  UiMsgMonitoredAgent row{5, text.c_str(), text.c_str(), text.c_str()};
  Send(UI_MSG_MONITORED_AGENT_UPDATE, &row);
  const u32 monitor = FrameGetChild(view, CONTROL_ANIM_MONITOR);
  ASSERT_NE(monitor, 0u);
  EXPECT_TRUE(FrameIsShown(monitor));
  EXPECT_NE(CtlFrameListGetItemFrameId(GmAnimMonitorGetList(monitor), 5), 0u);
  // The completion display is made by the first completion, with its notes.
  UiMsgCompletion done{text.c_str(), 0, nullptr, 0, 0, 0};
  Send(UI_MSG_COMPLETION_REWARD, &done);
  const u32 display = FrameGetChild(view, CONTROL_QUEST_COMPLETE);
  ASSERT_NE(display, 0u);
  EXPECT_NE(FrameGetChild(display, COMPLETION_CHILD_NOTES), 0u);
}

TEST_F(GmViewMsgTest, SpeechLinesReplaceTheAgentsMonologue) {
  struct Case {
    u32 kind;
    u32 suppress;
    bool quietMap;
    bool replaced;
  };
  const Case cases[] = {
      {1, 0, false, true},
      {11, 0, false, true},
      {2, 0, false, false},
      {1, 1, false, false},
      {1, 0, true, false},  // a game map whose flags have 0x40000
  };
  ConstTestLoad("mission", "row\tflags\n5\t0x40000\n");
  for (const Case& c : cases) {
    MissionState* mission = IMissionGetState();
    mission->mission = c.quietMap ? 5 : MISSIONS;
    mission->mapKind = c.quietMap ? 1 : 0;
    const u32 old = Bare(0x02000009);
    UiMsgChatSpeech line{c.kind, u"", 0, 9, c.suppress};
    Send(UI_MSG_CHAT_SPEECH, &line);
    EXPECT_EQ(FrameIsValid(old), !c.replaced) << c.kind << " " << c.suppress << " " << c.quietMap;
    if (FrameIsValid(old))
      FrameDestroy(old);
  }
  IMissionGetState()->mission = MISSIONS;
  IMissionGetState()->mapKind = MISSION_MAPS;
}

TEST_F(GmViewMsgTest, AgentTextsAreDestroyedInTheirOwnRange) {
  struct Case {
    u32 msgId;
    u32 removed;  // child id
    u32 kept;
  };
  const Case cases[] = {
      {0x1000000e, 0x01000004, 0x02000004},
      {0x10000010, 0x01000004, 0x03000004},
      {0x10000018, 0x02000004, 0x01000004},
      {0x1000001a, 0x03000004, 0x02000004},
  };
  for (const Case& c : cases) {
    const u32 removed = Bare(c.removed), kept = Bare(c.kept);
    // The agent view names a removed plate's agent in the parameter.
    if (c.msgId == 0x1000001a)
      Send(c.msgId, nullptr, FrameMsgValue(4));
    else
      Send(c.msgId, FrameMsgValue(4));
    EXPECT_FALSE(FrameIsValid(removed)) << std::hex << c.msgId;
    EXPECT_TRUE(FrameIsValid(kept)) << std::hex << c.msgId;
    FrameDestroyChildren(view);
  }
}

TEST_F(GmViewMsgTest, AgentTextsAreMadeWithTheirProceduresInTheirRanges) {
  UiMsgAgentFloatText rising{4, 0, u"", 0xFFFFFFFF, 0, 1};
  UiMsgAgentFloatSkill number{4, 0, nullptr, 0, 0, 0, 0, 0, 0, -1234, 0};
  UiMsgAgentFloatNotice notice{4, 0, u"", 0xFFFFFFFF, 0, {}};
  UiMsgAgentNameplate plate{4, 1, 1, u"", -3, 0, 0, 0, nullptr, 0, 0};
  UiMsgChatSpeech line{1, u"", 0, 4, 0};
  struct Case {
    u32 msgId;
    void* msg;
    u32 childId;
    FrameProc proc;
  };
  const Case cases[] = {
      {UI_MSG_AGENT_FLOAT_TEXT, &rising, 0x01000004, &AtFloatProc},
      {UI_MSG_AGENT_FLOAT_SKILL, &number, 0x01000004, &AtModelNumberProc},
      {UI_MSG_AGENT_FLOAT_NOTICE, &notice, 0x01000004, &AtModelTextProc},
      {UI_MSG_AGENT_NAMEPLATE_ADDED, &plate, 0x03000004, &AtNameProc},
      {UI_MSG_CHAT_SPEECH, &line, 0x02000004, &AtMonologProc},
  };
  for (const Case& c : cases) {
    Send(c.msgId, c.msg);
    const u32 child = FrameGetChild(view, c.childId);
    ASSERT_TRUE(child) << std::hex << c.msgId;
    EXPECT_TRUE(FrameHasClass(child, c.proc)) << std::hex << c.msgId;
    FrameDestroyChildren(view);
  }
  // A plate announced again (the agent targeted once more) replaces the
  // agent's plate; it used to stack a new one over the old.
  for (int i = 0; i < 3; ++i)
    Send(UI_MSG_AGENT_NAMEPLATE_ADDED, &plate);
  u32 plates = 0;
  for (u32 child; plates < 8 && (child = FrameGetChild(view, 0x03000004)); ++plates)
    FrameDestroy(child);
  EXPECT_EQ(plates, 1u);
  FrameDestroyChildren(view);
  // An agent id past the range makes nothing.
  QvLogCapture log;
  rising.agent = 0x01000000;
  Send(UI_MSG_AGENT_FLOAT_TEXT, &rising);
  EXPECT_TRUE(Logged(log, "agent 16777216"));
  EXPECT_FALSE(FrameGetChild(view, 0x01000000 + 0x01000000));
}

struct NpcLine {
  const char16_t* text;
  u32 word;
  u32 agent;
  u32 word3;
  u32 speakerKind;
};

TEST_F(GmViewMsgTest, AnNpcLineGoesToChatWhileItsControlIsSwitchedOff) {
  const u32 listener = FrameCreate(0, 0, 8, &SpeechProc, nullptr, nullptr);
  FrameRegisterMessage(listener, UI_MSG_CHAT_SPEECH);
  struct Case {
    u32 speakerKind;
    u32 hiddenControl;  // switched off in the HUD customisation, 0 none
    bool toChat;
  };
  const Case cases[] = {
      {0, CONTROL_NPC_DIALOGUE_2, true},
      {1, CONTROL_NPC_DIALOGUE_1, true},
      {0, CONTROL_NPC_DIALOGUE_1, false},  // kind 0 speaks in control 93
      {1, 0, false},
  };
  for (const Case& c : cases) {
    GmViewState& s = *GmViewGetState();
    std::fill(std::begin(s.hideMask), std::end(s.hideMask), u8(0));
    if (c.hiddenControl)
      s.hideMask[c.hiddenControl] = 1u << GMVIEW_SHOW_CUSTOMIZE;
    Speech().clear();
    NpcLine line{u"coded", 3, 12, 0, c.speakerKind};
    Send(0x1000000c, &line);
    ASSERT_EQ(Speech().size(), c.toChat ? 1u : 0u) << c.speakerKind << " " << c.hiddenControl;
    if (c.toChat) {
      const UiMsgChatSpeech& m = Speech()[0];
      EXPECT_EQ(m.kind, 11u);
      const char16_t* text = m.text;  // a packed member binds to no reference
      EXPECT_EQ(text, line.text);
      EXPECT_EQ(m.word, 3u);
      EXPECT_EQ(m.agent, 12u);
      EXPECT_EQ(m.suppress, 0u);
    }
  }
  FrameDestroy(listener);
}

// With its control on, a line becomes a dialogue bubble in that control's
// queue, named by the speaking agent; the first queue's bubbles have their
// portrait at the left, the second's at the right.
TEST_F(GmViewMsgTest, AnNpcLineQueuesADialogueBubble) {
  GmViewState& s = *GmViewGetState();
  std::fill(std::begin(s.hideMask), std::end(s.hideMask), u8(0));
  struct Case {
    u32 speakerKind, control, styles;
  };
  const Case cases[] = {{1, CONTROL_NPC_DIALOGUE_1, 0},
                        {0, CONTROL_NPC_DIALOGUE_2, GM_DIALOGUE_STYLE_PORTRAIT_RIGHT}};
  for (const Case& c : cases) {
    unsigned_ptr priority = 3;
    const u32 queue = FrameCreate(view, 0, c.control, &UiFrameQueueProc, &priority, nullptr);
    ASSERT_NE(queue, 0u) << c.control;
    NpcLine line{u"coded", 3, 12, 0, c.speakerKind};
    Send(0x1000000c, &line);
    u32 bubble = 0;
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_GET, FrameMsgValue(12), &bubble);
    ASSERT_NE(bubble, 0u) << c.control;
    EXPECT_TRUE(FrameHasClass(bubble, &GmAgentDialogueProc));
    EXPECT_EQ(FrameTestStyles(bubble, GM_DIALOGUE_STYLE_PORTRAIT_RIGHT), c.styles);
  }
}

// A friend coming online or going offline leaves a person notice of type 1
// or 0 with the record's names; other changes, other categories and the
// first status of a just-listed friend (unknown before) none.
TEST_F(GmViewMsgTest, FriendsComingAndGoingLeavePersonNotices) {
  struct Case {
    u32 category, statusBefore, statusNow;
    int type;  // -1: no notice
  };
  const Case cases[] = {
      {1, 0, 1, 1}, {1, 2, 0, 0}, {1, 1, 2, -1}, {2, 0, 1, -1}, {1, FRIEND_STATUS_UNKNOWN, 0, -1}};
  for (const Case& c : cases) {
    PersonCreate();
    FriendRecord record{};
    record.category = c.category;
    record.status = c.statusNow;
    const std::u16string friendName = u"Aria", characterName = u"Aria Vale";
    std::copy(friendName.begin(), friendName.end(), record.friendName);
    std::copy(characterName.begin(), characterName.end(), record.characterName);
    UiMsgFriendChanged change{&record, c.category, c.statusBefore};
    Send(UI_MSG_FRIEND_CHANGED, &change);
    const std::vector<PersonNotice> notices = PersonGetNotices();
    if (c.type < 0) {
      EXPECT_TRUE(notices.empty()) << c.category << " " << c.statusBefore << " " << c.statusNow;
    } else {
      ASSERT_EQ(notices.size(), 1u) << c.statusBefore << " " << c.statusNow;
      EXPECT_EQ(notices[0].type, u32(c.type));
      EXPECT_EQ(notices[0].friendName, friendName);
      EXPECT_EQ(notices[0].characterName, characterName);
    }
    PersonDestroy();
  }
}

TEST_F(GmViewMsgTest, QueriesAndPreferencesFollowTheViewsFlags) {
  u32 answer = 7;
  GmViewGetState()->flags = GMVIEW_FLAG_TARGET_CALL;
  Send(0x1000019b, nullptr, &answer);
  EXPECT_EQ(answer, 1u);
  GmViewGetState()->flags = 0;
  Send(0x1000019b, nullptr, &answer);
  EXPECT_EQ(answer, 0u);

  struct Case {
    u32 pref, value;
    u32 flag;
    bool set;
  };
  const Case cases[] = {
      {21, 0, GMVIEW_FLAG_NO_SINGLE_CLICK, true}, {21, 1, GMVIEW_FLAG_NO_SINGLE_CLICK, false},
      {23, 0, GMVIEW_FLAG_NO_CLICK_MOVE, true},   {23, 1, GMVIEW_FLAG_NO_CLICK_MOVE, false},
      {89, 1, GMVIEW_FLAG_NAMES_A, true},         {90, 0, GMVIEW_FLAG_NAMES_B, false},
  };
  for (const Case& c : cases) {
    UiMsgPref m{c.pref, c.value};
    Send(UI_MSG_PREF_FLAG_CHANGED, &m);
    EXPECT_EQ((GmViewGetState()->flags & c.flag) != 0, c.set) << c.pref << " = " << c.value;
  }
}

TEST_F(GmViewMsgTest, MonologuesAreHeardOnlyOutsideCinematics) {
  GmViewRegisterMessages(view);
  auto heard = [&] {
    Received().clear();
    FrameBroadcastMessage(MONOLOGUE, nullptr, nullptr);
    return !Received().empty();
  };
  EXPECT_TRUE(heard());
  Send(UI_MSG_CINEMATIC, nullptr);
  EXPECT_FALSE(heard());
  EXPECT_TRUE(GmViewIsHiddenBy(CONTROL_CHAT, GMVIEW_SHOW_CINEMATIC));
  Send(UI_MSG_CINE_ENDED, nullptr);
  EXPECT_TRUE(heard());
  EXPECT_FALSE(GmViewIsHiddenBy(CONTROL_CHAT, GMVIEW_SHOW_CINEMATIC));
  EXPECT_TRUE(GmViewHasFlag(GMVIEW_FLAG_MATCH_CREATED));
}

}  // namespace

// The character client's receive path (game/char/charint.h, whose
// constants the agent view's test headers define as well).
int ICharMsgDispatch(const void* msg, void* param);

namespace {

std::vector<std::pair<u32, u32>>& CommanderLog() {
  static std::vector<std::pair<u32, u32>> s;
  return s;
}
// Stands in for the commander window: records the agent it is told.
u32 CommanderStandIn(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == 70) {
    CommanderLog().push_back({FrameGetChildId(hdr->frameId), FrameMsgValueOf(msg)});
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// The hero commander messages carry the hero id; the view opens, closes
// and toggles the dialog of its agent's commander slot.
TEST_F(GmViewMsgTest, HeroCommandersFollowTheirHerosSlot) {
  GmContextCreate();
  GmFloatingDialog* dialogs = GmViewFloatingDialogs();
  // Without their window preferences, which need the event context.
  std::vector<GmFloatingDialog> rows(dialogs, dialogs + DLG_AGENT_COMMANDERS);
  for (u32 d = 0; d < DLG_AGENT_COMMANDERS; ++d) {
    dialogs[d].proc = &CommanderStandIn;
    dialogs[d].persist = 0;
    dialogs[d].windowPref = GMVIEW_NO_WINDOW_PREF;
  }
  CommanderLog().clear();
  constexpr u32 HERO = 2, AGENT = 40;
  CharMsgHeroData data{};
  data.id = CHARMSG_HERO_DATA;
  data.hero = HERO;
  ICharMsgDispatch(&data, nullptr);
  CharMsgHeroActive active{};
  active.id = CHARMSG_HERO_ACTIVE;
  active.hero = HERO;
  active.agent = AGENT;
  active.inventory = AGENT;
  ICharMsgDispatch(&active, nullptr);
  GmHeroCommanderAdd(39);  // slot 0 is another agent's
  GmHeroCommanderAdd(AGENT);
  const u32 dialog = DLG_AGENT_COMMANDER_0 + 1;
  Send(0x10000198, FrameMsgValue(HERO));
  EXPECT_NE(DialogGetFrame(view, dialog), 0u);
  EXPECT_EQ(CommanderLog(), (std::vector<std::pair<u32, u32>>{{CONTROL_DIALOG_FIRST + dialog, AGENT}}));
  Send(0x10000199, FrameMsgValue(HERO));
  EXPECT_EQ(DialogGetFrame(view, dialog), 0u) << "the toggle closes an open commander";
  Send(0x10000199, FrameMsgValue(HERO));
  EXPECT_NE(DialogGetFrame(view, dialog), 0u) << "and opens a closed one";
  Send(0x10000197, FrameMsgValue(HERO));
  EXPECT_EQ(DialogGetFrame(view, dialog), 0u);
  QvLogCapture log;
  Send(0x10000198, FrameMsgValue(7));    // no such hero in the pool
  Send(0x10000198, FrameMsgValue(900));  // no hero id at all
  EXPECT_TRUE(Logged(log, "dropped"));
  for (u32 d = 0; d < DLG_AGENT_COMMANDER_0 + DLG_AGENT_COMMANDERS; ++d)
    EXPECT_EQ(DialogGetFrame(view, d), 0u) << d;
  for (u32 d = 0; d < DLG_AGENT_COMMANDERS; ++d)
    dialogs[d] = rows[d];
  GmContextDestroy();
}

}  // namespace

namespace {

// Stands in for the pet commander: keeps its pet and tells it (message 70).
u32 PetCommanderStandIn(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_CREATE) {
    FrameSetData(hdr->frameId, reinterpret_cast<unsigned_ptr>(*static_cast<void**>(msg)));
    return 0;
  }
  if (hdr->msgId == 70 && msg) {
    *static_cast<u32*>(msg) = u32(FrameGetData(hdr->frameId));
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// A hero's pet opens the pet commander of its owner's commander slot, and
// the close message closes every commander showing that pet.
TEST_F(GmViewMsgTest, AHerosPetHasTheCommanderOfItsOwnersSlot) {
  GmContextCreate();
  GmFloatingDialog* dialogs = GmViewFloatingDialogs();
  std::vector<GmFloatingDialog> rows(dialogs, dialogs + GMVIEW_FLOATING_DIALOGS);
  for (u32 d = DLG_PET_COMMANDER_PLAYER; d <= DLG_PET_COMMANDER_HERO_0 + 6; ++d) {
    dialogs[d].proc = &PetCommanderStandIn;
    dialogs[d].persist = 0;
    dialogs[d].windowPref = GMVIEW_NO_WINDOW_PREF;
  }
  constexpr u32 HERO_AGENT = 40, PET = 50, STRAY = 51;
  GmHeroCommanderAdd(39);
  GmHeroCommanderAdd(HERO_AGENT);  // slot 1
  for (const auto& [pet, owner] : {std::pair{PET, HERO_AGENT}, std::pair{STRAY, 77u}}) {
    CharMsgPet m{};
    m.id = CHARMSG_PET;
    m.agent = pet;
    m.owner = owner;
    ICharMsgDispatch(&m, nullptr);
  }
  Send(0x100001ad, FrameMsgValue(PET));
  const u32 dialog = DialogGetFrame(view, DLG_PET_COMMANDER_HERO_0 + 1);
  ASSERT_NE(dialog, 0u);
  EXPECT_EQ(FrameGetData(dialog), PET) << "its create parameter is the pet";
  QvLogCapture log;
  Send(0x100001ad, FrameMsgValue(STRAY));  // an owner without a slot
  EXPECT_TRUE(Logged(log, "no commander slot"));
  Send(0x100001ad, FrameMsgValue(999));  // no pet at all
  Send(0x100001aa, FrameMsgValue(PET));
  for (u32 d = DLG_PET_COMMANDER_PLAYER; d <= DLG_PET_COMMANDER_HERO_0 + 6; ++d)
    EXPECT_EQ(DialogGetFrame(view, d), 0u) << d;
  for (u32 d = 0; d < GMVIEW_FLOATING_DIALOGS; ++d)
    dialogs[d] = rows[d];
  GmContextDestroy();
}

}  // namespace
