// Fuzz target of the mission client's dispatch and the rows of the cut-scene
// and gadget clients it resets: the input is a run of steps, each a byte
// choosing a received row (mission 365..382, cut-scene 253..255, gadget
// 262..267, or an agent of kind 2) or a network event (29, 30, 31), then its
// struct image or record, with the clock moving and the camera updating
// between them. The interface makes every map it is asked for.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/propctx.h"
#include "game/agent/agent.h"
#include "game/agent/agentint.h"
#include "engine/frame/frame.h"
#include "game/char/charcli.h"
#include "game/cinematic/cinecli.h"
#include "game/cinematic/cineint.h"
#include "game/gadget/gadgetcli.h"
#include "game/gadget/gadgetint.h"
#include "game/mission/missionint.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"
#include "net/gamemsg/agentmsg.h"

namespace {

// The network client as the fuzzer sees it: every call accepted, no
// connection.
const MissionNet kNet{
    [](u32, u32, u32, s32, const char16_t*, const u8*, const u8*, u32) {},
    [] {},
    [](u32, u32, const SockAddr&, u32, u32, u32) {},
    [](bool) {},
    []() -> MsgConn* { return nullptr; },
};

u32 IFrameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_MAP_LOAD && msg) {
    UiMsgMapLoad load;
    std::memcpy(&load, msg, sizeof(load));
    load.map = 1;
    std::memcpy(msg, &load, sizeof(load));
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

struct Row {
  GameMsgRows (*rows)();
  int (*dispatch)(const void*, void*);
};
const Row kRows[] = {
    {&MissionMsgRows, &IMissionMsgDispatch},
    {&CineMsgRows, &ICineMsgDispatch},
    {&GadgetMsgRows, &IGadgetMsgDispatch},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One context for every input, current only while an input runs: the
  // process ends with the default context current.
  static PropContext* const s_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
  static const bool s_started = [] {
    // A failed assertion aborts, so the fuzzer keeps the input that raised it.
    ErrorSetAssertHook([](const char*, const char*, unsigned) { std::abort(); });
    PropContextSet(s_context);
    FrameInitialize(1024, 768);
    static u32 s_frame = FrameCreate(0, 0, 0, &IFrameProc, nullptr, nullptr);
    FrameRegisterMessage(s_frame, UI_MSG_MAP_LOAD);
    // The frame system checks at exit that no frame is left registered.
    std::atexit([] {
      PropContextSet(s_context);
      FrameDestroy(s_frame);
      PropContextSet(nullptr);
    });
    IMissionSetNet(&kNet);
    return true;
  }();
  (void)s_started;
  PropContextSet(s_context);
  // Every input starts from a fresh channel and agent world: the rows are
  // registered once per start, as the client does after NetCliInitialize.
  IAgentWorldReset();
  MsgChannelUnregister(GAMEMSG_CHANNEL, 0);
  CharCliInitialize();
  CinematicCliInitialize();
  GadgetCliInitialize();
  MissionCliInitialize();
  size_t at = 0;
  while (at < size) {
    const u8 choice = data[at++];
    std::vector<u8> msg;
    if (choice >= 240) {
      // A network event, as the network client posts it.
      static const u32 kCodes[] = {NET_EVENT_MAP_TRANSFER, NET_EVENT_GAME_CONNECT,
                                   NET_EVENT_GAME_CLOSED};
      const u32 code = kCodes[choice % 3];
      const size_t take = std::min<size_t>(size - at, 84);
      IMissionOnPost(code, data + at, u32(take));
      at += take;
    } else if (choice >= 230) {
      // A gadget agent, so gadget rows find one.
      u32 agent = 1 + choice % 8;
      AgentMsgAdd add{AGENT_ADD, agent, AGENT_KIND_GADGET, choice % 4u, {0, 0, 0}, {1, 0}, 0.0f, 0};
      IAgentMsgDispatch(&add, nullptr);
    } else {
      const Row& row = kRows[choice % 3];
      const GameMsgRows rows = row.rows();
      if (!rows.recvCount)
        continue;
      const GameMsgDesc& desc = rows.recv[(choice / 3) % rows.recvCount];
      msg.assign(desc.bytes, 0);
      std::memcpy(msg.data(), &desc.id, 4);
      const size_t take = std::min<size_t>(size - at, desc.bytes - 4);
      std::memcpy(msg.data() + 4, data + at, take);
      at += take;
      row.dispatch(msg.data(), nullptr);
    }
    AgentUpdate(at % 900);
    CineCamera camera;
    CinematicCliUpdateCamera(&camera);
    MissionCliAdvanceProgressFades(0.1f);
    u32 ms;
    MissionCliGetMissionTimer(&ms);
  }
  MissionCliLeaveMap();
  MissionCliShutdown();
  CinematicCliShutdown();
  GadgetCliShutdown();
  CharCliShutdown();
  PropContextSet(nullptr);
  return 0;
}
