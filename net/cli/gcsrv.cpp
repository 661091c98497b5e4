// The connection-event router and the game-server connection.
#include <cstring>
#include <unordered_map>

#include "base/os/errdump/ederror.h"
#include "base/os/net/socket.h"
#include "base/rtl/path.h"
#include "engine/event/event.h"
#include "engine/gr/grperf.h"
#include "net/cli/gcauthmsg.h"
#include "net/cli/gcinternal.h"
#include "net/cli/netcli.h"
#include "net/msg/msgconn.h"

namespace {

struct Route {
  u32 key;
  CSocket* socket;
  bool hasAttempt;
  void* slot;
  GcConnEventProc handler;
};

std::unordered_map<u32, Route*> s_routes;

// Game connection state.
MsgConn* s_gameConn = nullptr;
s32 s_gameError = 0;
u32 s_gameConnId = 0;
u32 s_transId = 0;
bool s_connected = false;
bool s_goodbyePending = false;
bool s_closeTimer = false;
NetCliAgentTrackProc s_agentTrack = nullptr;

void AgentTrackSetConnection(MsgConn* conn) {
  if (s_agentTrack)
    s_agentTrack(conn);
}

GcConnEventProc HandlerFor(u32 protocol) {
  switch (protocol) {
    case GC_PROTOCOL_GAME:
      return &GcGameOnConnEvent;
    case GC_PROTOCOL_AUTH:
      return &GcAuthOnConnEvent;
    default:
      ASSERTMSG(false, "No valid case for switch variable 'protocol'");
      return nullptr;
  }
}

void OnRouterEvent(const EventHeader& header, const void* record) {
  u32 words[3];
  std::memcpy(words, record, sizeof(words));
  const u32 key = words[0];
  const u32 type = words[1];
  const u32 bytes = words[2];
  const u8* data = static_cast<const u8*>(record) + sizeof(words);
  if (type < GCSRV_EVENT_FAILED || type > GCSRV_EVENT_LOOKUP_DONE)
    return;
  switch (type) {
    case GCSRV_EVENT_FAILED: {
      u32 protocol = 0;
      std::memcpy(&protocol, data, 4);
      if (GcConnEventProc handler = HandlerFor(protocol))
        handler(GC_CONN_FAILED, nullptr, 0, nullptr, nullptr);
      break;
    }
    case GCSRV_EVENT_CONNECTED: {
      GcConnectedRecord r;
      std::memcpy(&r, data, sizeof(r));
      auto* route = new Route{r.attemptId, GcConnTakeRoute(r.attemptId), true, nullptr,
                              HandlerFor(r.protocol)};
      s_routes[route->key] = route;
      if (!route->handler(GC_CONN_CONNECTED, route->socket, GC_CONNECTED_RECORD_BYTES, &r,
                          &route->slot) &&
          route->socket)
        SocketDisconnect(route->socket, true);
      break;
    }
    case GCSRV_EVENT_DISCONNECTED: {
      auto it = s_routes.find(key);
      if (it != s_routes.end()) {
        Route* route = it->second;
        route->handler(GC_CONN_DISCONNECTING, route->socket, 0, nullptr, &route->slot);
        EventPost(EventContextGetActive(), key, GCSRV_EVENT_DESTROY, nullptr, 0);
      }
      break;
    }
    case GCSRV_EVENT_DESTROY: {
      auto it = s_routes.find(key);
      if (it != s_routes.end()) {
        Route* route = it->second;
        route->handler(GC_CONN_DESTROYED, route->socket, 0, nullptr, &route->slot);
        s_routes.erase(it);
        if (route->hasAttempt)
          GcConnRelease(route->key);
        delete route;
      }
      break;
    }
    case GCSRV_EVENT_DATA: {
      auto it = s_routes.find(key);
      if (it != s_routes.end()) {
        Route* route = it->second;
        if (!route->handler(GC_CONN_DATA, route->socket, bytes, data, &route->slot) &&
            route->socket)
          SocketDisconnect(route->socket, true);
      }
      break;
    }
    default:
      break;
  }
  *header.handled = 1;
  GcApiPump();
}

int OnGameConnected(void*, u32 code) {
  if (!GcApiCompleteRequest(s_transId, static_cast<s32>(code)))
    return 0;
  MsgConnSetNoDelay(s_gameConn, false);
  MsgConnSetQueue(s_gameConn, GcApiGetQueue());
  s_connected = true;
  s_goodbyePending = true;
  AgentTrackSetConnection(s_gameConn);
  return 1;
}

int OnGameMessage(const void* msg, void*) {
  u32 id;
  std::memcpy(&id, msg, 4);
  switch (id) {
    case GCGAME_RECV_RESULT: {
      GcMsgGameResult m;
      std::memcpy(&m, msg, sizeof(m));
      GcApiCompleteRequest(m.transId, static_cast<s32>(m.error));
      return 1;
    }
    case GCGAME_RECV_DISCONNECT: {
      u32 reason;
      std::memcpy(&reason, static_cast<const u8*>(msg) + 4, 4);
      if (!s_gameError)
        s_gameError = static_cast<s32>(reason);
      return 0;
    }
    case GCGAME_RECV_FRAME_QUERY: {
      // The graphics core's frames of the last second (every end of frame
      // counts one); 0 until frames are drawn, answered with 40 ms.
      const u32 framesPerSecond = GrPerfGetCounter(GR_COUNTER_FRAMES, GR_PERIOD_LIST_TOTAL);
      const u32 answer[2] = {GCGAME_SEND_FRAME_PERIOD,
                             framesPerSecond ? 1000 / framesPerSecond : 40};
      MsgConnSend(s_gameConn, sizeof(answer), answer);
      return 1;
    }
    case GCGAME_RECV_LATENCY: {
      u32 ms;
      std::memcpy(&ms, static_cast<const u8*>(msg) + 4, 4);
      GcApiOnLatency(ms);
      return 1;
    }
    case GCGAME_RECV_TEXT:
      return GcApiOnAuthMessage(GCAUTH_RECV_TEXTS, msg);
    default:
      return 0;
  }
}

MsgDispatchProc GameDispatch(u32) {
  return &OnGameMessage;
}

void OnCloseTimer(const EventHeader&, const void*) {
  s_closeTimer = false;
  GcConnDisconnect(GC_PROTOCOL_GAME);
}

}  // namespace

void GcSrvRegister() {
  EventRegisterHandler(EVENT_POST, &OnRouterEvent);
}

void GcSrvUnregister() {
  EventUnregisterHandler(EVENT_POST, &OnRouterEvent);
}

void GcSrvShutdownSockets() {
  for (auto& [key, route] : s_routes)
    if (route->socket)
      SocketDisconnect(route->socket, true);
}

void GcSrvDestroyAll() {
  for (auto& [key, route] : s_routes) {
    route->handler(GC_CONN_DESTROYED, route->socket, 0, nullptr, &route->slot);
    if (route->hasAttempt)
      GcConnRelease(route->key);
    delete route;
  }
  s_routes.clear();
}

void GcGameRegisterMessages() {
  u32 sendCount = 0, recvCount = 0;
  const GcMsgDesc* send = GcGameMsgSendDescs(&sendCount);
  const GcMsgDesc* recv = GcGameMsgRecvDescs(&recvCount);
  GcMsgRegister(GCGAME_CHANNEL, send, sendCount, recv, recvCount, &GameDispatch);
}

void GcGameUnregisterMessages() {
  MsgChannelUnregister(GCGAME_CHANNEL, 0);
}

void GcGameConnect(u32 transId, const SockAddr& address, const void* hello, u32 bytes) {
  ASSERTMSG(!s_transId, "!s_transId");
  s_transId = transId;
  s_gameError = 0;
  GcConnConnect(GC_PROTOCOL_GAME, address, hello, bytes);
}

s32 GcGameGetError() {
  return s_gameError;
}

bool GcGameIsConnecting() {
  return s_transId != 0;
}

MsgConn* GcGameGetConn() {
  return s_gameConn;
}

void NetCliSetAgentTrackHook(NetCliAgentTrackProc proc) {
  s_agentTrack = proc;
}

void GcGameClose() {
  if (!s_gameError)
    s_gameError = 1;
  if (s_goodbyePending) {
    s_goodbyePending = false;
    const u32 goodbye = GCGAME_SEND_GOODBYE;
    MsgConnSend(s_gameConn, sizeof(goodbye), &goodbye);
    MsgConnFlush(s_gameConn);
  }
  if (!s_gameConn) {
    GcConnDisconnect(GC_PROTOCOL_GAME);
    return;
  }
  if (!s_closeTimer) {
    s_closeTimer = true;
    EventSetTimer(4.0f, &OnCloseTimer, 0);
  }
}

int GcGameOnConnEvent(int code, CSocket* socket, u32 bytes, const void* data, void**) {
  switch (code) {
    case GC_CONN_FAILED:
      if (!s_gameError)
        s_gameError = 5;
      s_transId = 0;
      return 0;
    case GC_CONN_CONNECTED: {
      if (s_gameError)
        return 0;
      GcConnectedRecord r;
      std::memcpy(&r, data, sizeof(r));
      s_gameConnId = r.attemptId;
      u32 blockBytes = 0;
      const u8* block = MsgGetKeyBlock(&blockBytes);
      s_gameConn = MsgConnCreate(socket, GCGAME_CHANNEL, &OnGameConnected, blockBytes, block,
                                 GC_SEED_BYTES, r.seed);
      return 1;
    }
    case GC_CONN_DISCONNECTING:
      if (!s_gameError)
        s_gameError = 7;
      if (s_connected) {
        const u32 reason = static_cast<u32>(s_gameError);
        GcApiPost(31, &reason, sizeof(reason));
      }
      return 0;
    case GC_CONN_DESTROYED:
      if (s_gameConn)
        MsgConnDestroy(s_gameConn, 0, 0);
      s_gameConn = nullptr;
      s_gameConnId = 0;
      s_transId = 0;
      s_connected = false;
      s_goodbyePending = false;
      if (s_closeTimer) {
        EventKillTimer(&OnCloseTimer, 0);
        s_closeTimer = false;
      }
      AgentTrackSetConnection(nullptr);
      return 0;
    case GC_CONN_DATA: {
      if (!s_gameConn)
        return 0;
      u8 param[8] = {};
      return MsgConnReceive(s_gameConn, data, bytes, param);
    }
    default:
      ASSERTMSG(false, "No valid case for switch variable 'code'");
      return 0;
  }
}
