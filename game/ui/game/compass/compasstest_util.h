// The compass tests' fixture: the frame system, the real character and
// mission clients over a recorded game connection, the preference store, a
// graphics device on the recording back end, a game map entered, and
// helpers for heroes, flags and what the client sent.
#pragma once

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/time.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"
#include "game/char/charint.h"
#include "game/const/consttest_util.h"
#include "game/char/chartest_util.h"
#include "game/mission/missionint.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "net/gamemsg/charmsg.h"

namespace compasstest {

using namespace CharTest;

constexpr float NONE = std::numeric_limits<float>::infinity();
constexpr u32 PLAYER_AGENT = 5;

class CompassTest : public CharClientTest {
 protected:
  void SetUp() override {
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    CharClientTest::SetUp();
    if (HasFatalFailure())
      return;
    ConstTablesReset();
    device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(device, nullptr);
    EnterAs(PLAYER_AGENT);
    IMissionGetState()->mission = 1;
    IMissionGetState()->mapKind = MISSION_MAP_GAME;
    Sent();
  }
  void TearDown() override {
    ICharGetState()->heroes = CharHeroes{};
    if (device)
      HandleClose(device);
    ConstTablesReset();
    *IMissionGetState() = MissionState{};
    CharClientTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }
  // n active heroes with agents 11, 12, ... and no flags.
  static void Heroes(u32 n) {
    CharHeroes& heroes = ICharGetState()->heroes;
    heroes.active.clear();
    for (u32 i = 0; i < n; ++i) {
      CharActiveHero h{};
      h.hero = 100 + i;
      h.agent = 11 + i;
      h.flagX = NONE;
      h.flagY = NONE;
      heroes.active.push_back(h);
    }
  }
  // The compass drawings the client sent since the last look.
  std::vector<CharMsgCompassDraw> Drawings() {
    std::vector<CharMsgCompassDraw> out;
    for (const GameSentMsg& s : Sent())
      if (s.id == CHARMSG_SEND_COMPASS_DRAW)
        out.push_back(s.As<CharMsgCompassDraw>());
    return out;
  }
  // The flag positions sent since the last look: {message id, words}.
  std::vector<GameSentMsg> FlagsSent() {
    std::vector<GameSentMsg> out;
    for (const GameSentMsg& s : Sent())
      if (s.id != CHARMSG_SEND_COMPASS_DRAW)
        out.push_back(s);
    return out;
  }

  CGrRecorder recorder;
  HGrDevice device = nullptr;
};

}  // namespace compasstest
