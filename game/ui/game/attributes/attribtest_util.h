// Shared by the character sheet's tests: the character client inside the
// real network client against the scripted game server (the rows the
// server sends build the attributes, stats and titles), the mission state
// the buttons read, and windows made under a recording parent.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "game/const/consttest_util.h"
#include "game/mission/missionint.h"
#include "game/ui/game/attributes/attributes.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/gmctltest_util.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/charmsg.h"

namespace attribtest {

using namespace gmctltest;

constexpr u32 LOCAL_PLAYER = 1;
constexpr u32 OUTPOST_MISSION = 40;
constexpr u32 GAME_MISSION = 41;
constexpr u32 NO_RAISE_MISSION = 42;

// Missions: 40 an outpost, 41 an explorable map, 42 one that forbids
// raising (flag 0x40000) and lies on world 2, where all factions show.
const char* const kMissions =
    "row\tworld\tflags\n"
    "40\t0\t0\n"
    "41\t0\t0\n"
    "42\t2\t0x40000\n";

struct Row {
  u32 attribute, base, effective, refund, cost;  // cost 255: at the maximum
};

class AttribTest : public GmCtlTest {
 protected:
  void SetUp() override {
    GmCtlTest::SetUp();
    if (HasFatalFailure())
      return;
    ConstTestLoad("mission", kMissions);
    GmContextCreate();
    EnterWithInventory();
    IMissionGetState()->player = LOCAL_PLAYER;
    Map(MISSION_MAP_OUTPOST, OUTPOST_MISSION);
    Notices().clear();
  }
  void TearDown() override {
    for (u32 f : m_made)
      if (FrameIsValid(f))
        FrameDestroy(f);
    IMissionGetState()->player = 0;
    IMissionGetState()->mapStateFlag = 0;
    GmCtlTest::TearDown();
    GmContextDestroy();
    ConstTablesReset();
  }
  static void Map(u32 kind, u32 mission, u32 stateFlag = 0) {
    IMissionGetState()->mapKind = kind;
    IMissionGetState()->mission = mission;
    IMissionGetState()->mapStateFlag = stateFlag;
  }
  // The server's attributes of the controlled character.
  void Attributes(u32 avail, std::initializer_list<Row> rows, u32 agent = PLAYER) {
    CharMsgAttributes m{};
    m.id = CHARMSG_ATTRIBUTES;
    m.agent = agent;
    m.avail = avail;
    m.total = 100;
    for (const Row& r : rows)
      m.item[m.count++] = {r.attribute, r.base, r.effective & 0xFF, r.refund, r.cost};
    ASSERT_EQ(Send(m), 1);
  }
  void Stat(u32 key, u32 value) {
    ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_CHAR_VALUE, key, value}), 1);
  }
  // A frame of `proc` under a recording parent, laid out at the size.
  u32 Make(FrameProc proc, void* createParam = nullptr, float w = 300, float h = 400,
           u32 styles = 0) {
    const u32 parent =
        FrameCreate(0, 0, 30 + u32(m_made.size()), &RecordingParentProc, nullptr, nullptr);
    const u32 f = FrameCreate(parent, styles, 1, proc, createParam, nullptr);
    const float pos[2] = {0, 0}, size[2] = {w, h};
    FrameSetRect(f, pos, size);
    FrameLayoutPass();
    m_made.push_back(parent);
    return f;
  }
  // The list page of a frame whose child `view` is a view over a frame list.
  static u32 ListOf(u32 frame, u32 view = 0) {
    return CtlViewGetPage(FrameGetChild(frame, view));
  }
  static u32 Item(u32 list, u32 code) { return CtlFrameListGetItemFrameId(list, code); }
  // The codes of a list's items in order, the shown ones only when asked.
  static std::vector<u32> Codes(u32 list, bool shownOnly = false) {
    std::vector<u32> out;
    for (u32 c = FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(list, FRAME_RELATION_NEXT_SIBLING, c))
      if (!shownOnly || FrameIsShown(c))
        out.push_back(FrameGetChildId(c));
    return out;
  }
  static u32 Colour(u32 text) {
    u32 c = 0;
    FrameSendMessage(text, 71, nullptr, &c);
    return c;
  }
  static u32 ProgressValue(u32 bar, u32 msg) {
    u32 v = 0;
    FrameSendMessage(bar, msg, nullptr, &v);
    return v;
  }

  std::vector<u32> m_made;
};

}  // namespace attribtest
