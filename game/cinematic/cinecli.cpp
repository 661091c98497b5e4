// The cut-scene client: its slot, its rows, the scene's start, camera,
// events and end.
#include "game/cinematic/cinecli.h"

#include <cstring>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/propctx.h"
#include "base/rtl/propslot.h"
#include "game/agent/agent.h"
#include "game/agent/agentint.h"
#include "engine/frame/frame.h"
#include "engine/map/map.h"
#include "game/char/charcli.h"
#include "game/char/avdriver.h"
#include "game/cinematic/cineint.h"
#include "game/cinematic/cinescript.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"
#include "net/gamemsg/cinemsg.h"
#include "net/msg/msgconn.h"

namespace {

constexpr u32 CINE_FLAG_SKIP_DISABLED = 0x2;

struct CineState {
  bool running = false;
  CineScript script;
  u32 startTime = 0;
  u32 nextEvent = 0;
  CineCamera camera{{0, 0, 0}, {0, 0, 0}, CINE_CAMERA_ENDED, 1.0f};
};

const bool s_registered = PropRegisterSlot<CineState>(PROP_SLOT_CINEMATIC);

CineState* IState() {
  return PropSlotState<CineState>(PROP_SLOT_CINEMATIC);
}

const AvDriver* IAv() {
  return CharCliAvDriverOrNone();
}

void IBroadcast(u32 id, const void* payload) {
  FrameBroadcastMessage(id, const_cast<void*>(payload), nullptr);
}

// The one way a scene ends; a second end does nothing.
void IEnd() {
  CineState* state = IState();
  if (!state->running)
    return;
  state->running = false;
  state->script = CineScript();
  state->camera.flags = CINE_CAMERA_ENDED;
  IBroadcast(UI_MSG_CINE_ENDED, nullptr);
  CharCliSetCinematicLock(false);
  if (IAv()->AvCinematicEnd)
    IAv()->AvCinematicEnd();
  MapResumeUpdates();
}

void IFire(const CineEvent& e) {
  switch (e.type) {
    case CINE_EVENT_SUBTITLE: {
      const UiMsgCineSubtitle m{e.p[0], e.p[1]};
      IBroadcast(UI_MSG_CINE_SUBTITLE, &m);
      break;
    }
    case CINE_EVENT_TITLE: {
      const UiMsgCineTitle m{e.p[0], e.p[1], e.p[2]};
      IBroadcast(UI_MSG_CINE_TITLE, &m);
      break;
    }
    case CINE_EVENT_BARS: {
      const UiMsgValue m{e.p[0]};
      IBroadcast(UI_MSG_CINE_BARS, &m);
      break;
    }
    case CINE_EVENT_FADE_IN: {
      const UiMsgCineFadeIn m{float(e.p[0]) / 1000.0f};
      IBroadcast(UI_MSG_CINE_FADE_IN, &m);
      break;
    }
    case CINE_EVENT_FADE_OUT: {
      const UiMsgCineFadeOut m{float(e.p[0]) / 1000.0f, e.p[1], e.p[2]};
      IBroadcast(UI_MSG_CINE_FADE_OUT, &m);
      break;
    }
    case CINE_EVENT_SEQUENCE:
      if (e.p[0] && e.p[0] <= AGENT_ID_MAX && AgentExists(e.p[0]) && IAv()->AvCharPlaySequence)
        IAv()->AvCharPlaySequence(e.p[0], e.p[1], 0, 0);
      break;
    default:
      break;
  }
}

void ISetCamera(CineState* state, u32 elapsed) {
  const std::vector<CineKey>& keys = state->script.keys;
  size_t i = 0;
  while (i + 1 < keys.size() && keys[i + 1].time <= elapsed)
    ++i;
  const CineKey& a = keys[i];
  CineCamera& c = state->camera;
  c.flags = 0;
  c.fov = a.fov;
  std::memcpy(c.eye, a.eye, sizeof(c.eye));
  std::memcpy(c.look, a.look, sizeof(c.look));
  if (i + 1 >= keys.size() || elapsed < a.time)
    return;
  const CineKey& b = keys[i + 1];
  if (!(b.flags & CINE_KEY_SMOOTH))
    return;  // a cut: the camera holds the key until the next one
  const float f = float(elapsed - a.time) / float(b.time - a.time);
  for (u32 n = 0; n < 3; ++n) {
    c.eye[n] = a.eye[n] + (b.eye[n] - a.eye[n]) * f;
    c.look[n] = a.look[n] + (b.look[n] - a.look[n]) * f;
  }
  c.fov = a.fov + (b.fov - a.fov) * f;
  if (c.fov == 0.0f)
    c.fov = b.fov;
  c.flags = CINE_CAMERA_SMOOTH;
}

// Reads the script file; false (logged) when it is missing or damaged.
bool ILoad(u32 fileId, CineScript* script) {
  // File id 0 names no file: the server's row is refused, not opened.
  HFile file = fileId ? FileOpenId(fileId, FILE_OPEN_READ, nullptr) : nullptr;
  if (!file) {
    LogPrintfAnsi(2, "Cut-scene script %u: not in the archive, the scene ends", fileId);
    return false;
  }
  u32 bytes = 0;
  const void* data = FileLockData(file, &bytes);
  const char* reason = "unreadable";
  const bool ok = data && CineScriptRead(data, bytes, script, &reason);
  if (data)
    FileUnlockData(file, data);
  HandleClose(file);
  if (!ok)
    LogPrintfAnsi(2, "Cut-scene script %u rejected: %s; the scene ends", fileId, reason);
  return ok;
}

void IOnStart(const CineMsgStart& m) {
  IEnd();  // a scene still running ends first, so begin and end pair up
  CineState* state = IState();
  CineScript script;
  const bool loaded = ILoad(m.scriptFileId, &script);
  state->running = true;
  state->script = std::move(script);
  // The start is on the server's agent clock; the scene runs on ours.
  state->startTime = m.startTime - IAgentGetWorld()->clockOffset;
  state->nextEvent = 0;
  MapSuspendUpdates();
  CharCliSetCinematicLock(true);
  if (IAv()->AvCinematicBegin)
    IAv()->AvCinematicBegin();
  const UiMsgValue start{1};
  IBroadcast(UI_MSG_CINEMATIC, &start);
  if (m.flags & CINE_FLAG_SKIP_DISABLED)
    IBroadcast(UI_MSG_CINE_SKIP_DISABLED, nullptr);
  if (!loaded) {
    IEnd();
    return;
  }
  ISetCamera(state, 0);
}

int IDispatch(const void* msg, void*) {
  u32 id;
  std::memcpy(&id, msg, sizeof(id));
  switch (id) {
    case CINEMSG_START:
      IOnStart(GameMsgCopy<CineMsgStart>(msg));
      break;
    case CINEMSG_END:
      IEnd();
      break;
    case CINEMSG_SKIPS: {
      const auto m = GameMsgCopy<CineMsgSkips>(msg);
      const UiMsgAgentWord payload{m.count, m.total};
      IBroadcast(UI_MSG_CINE_SKIP_COUNT, &payload);
      break;
    }
    default:
      break;
  }
  return 1;
}

MsgDispatchProc IDispatchFor(u32) {
  return &IDispatch;
}

}  // namespace

int ICineMsgDispatch(const void* msg, void* param) {
  return IDispatch(msg, param);
}

void CinematicCliInitialize() {
  GameMsgRegister(CineMsgRows(), &IDispatchFor);
}

void CinematicCliShutdown() {
  CinematicCliReset();
}

void CinematicCliReset() {
  IEnd();
  *IState() = CineState();
}

bool CinematicCliIsRunning() {
  return IState()->running;
}

void CinematicCliUpdateCamera(CineCamera* out) {
  CineState* state = IState();
  if (state->running) {
    const s32 since = s32(AgentGetTime() - state->startTime);
    const u32 elapsed = since > 0 ? u32(since) : 0;
    // Events first, each once, in order; an event may end the scene (a
    // reset from its handler), so the state is checked again each time.
    while (state->running && state->nextEvent < state->script.events.size() &&
           state->script.events[state->nextEvent].time <= elapsed) {
      const CineEvent event = state->script.events[state->nextEvent++];
      IFire(event);
    }
    if (state->running) {
      if (elapsed >= state->script.duration) {
        ISetCamera(state, state->script.duration);
        IEnd();
      } else {
        ISetCamera(state, elapsed);
      }
    }
  }
  *out = state->camera;
}

void CinematicCliRequestSkip() {
  if (!IState()->running)
    return;
  MsgConn* conn = NetCliGetGameConn();
  if (!conn) {
    LogPrintfAnsi(0, "Cut-scene skip not sent: no game connection");
    return;
  }
  const GameMsgEmpty m{CINEMSG_SEND_SKIP};
  MsgConnSend(conn, sizeof(m), &m);
}
