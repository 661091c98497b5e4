// The login-server connection: channel 3's registration, one record per
// connected login socket, the hello sequence, the keep-alive, the machine id
// and the data-file transfer.
#include <cstring>
#include <vector>

#include "base/compress/compress.h"
#include "base/os/errdump/ederror.h"
#include "base/os/ostime.h"
#include "base/os/sysinfo.h"
#include "base/rtl/bytes.h"
#include "base/rtl/crc.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "engine/event/event.h"
#include "net/cli/gcauthmsg.h"
#include "net/cli/gcinternal.h"
#include "net/msg/msgconn.h"

namespace {

constexpr u32 FLAG_PENDING = 1;
constexpr u32 FLAG_SYSINFO_SENT = 2;
constexpr u32 FLAG_LOGGED_IN = 4;
// The data file's largest expanded size.
constexpr u32 DATA_FILE_MAX_BYTES = 32768;
// The transfer gathers at most one data file's compressed payload.
constexpr u32 TRANSFER_MAX_BYTES = 8 + 2 * DATA_FILE_MAX_BYTES + 4096;
// A new machine id is kept across a change of the computer's name once it
// has been made this many times.
constexpr u32 MACHINE_ID_STABLE_GENERATION = 3;

struct AuthConn {
  u32 id;
  CSocket* socket;
  MsgConn* mc;
  u32 serverValue;
  u32 flags;
  std::vector<u8> transfer;
  bool transferTooLarge;
};

std::vector<AuthConn*> s_conns;
AuthConn* s_authConn = nullptr;
u32 s_pending = 0;
u32 s_language = 0;
u32 s_dataFileCrc = 0;
HFile s_dataFile = nullptr;  // read at the first hello, then closed
u8 s_machineId[16];
u32 s_machineIdState = 0;

void StopKeepAlive(u32 id);

void OnKeepAlive(const EventHeader&, const void* record) {
  u32 id = 0;
  std::memcpy(&id, static_cast<const u8*>(record), 4);
  if (!s_authConn || s_authConn->id != id)
    return;
  const GcMsgValue m{GCAUTH_SEND_KEEPALIVE, TimeGetMs() | 1};
  MsgConnSend(s_authConn->mc, sizeof(m), &m);
  EventSetTimer(120.00001f, &OnKeepAlive, id);
}

void StopKeepAlive(u32 id) {
  EventKillTimer(&OnKeepAlive, id);
}

void StartKeepAlive(AuthConn* c) {
  const GcMsgValue m{GCAUTH_SEND_KEEPALIVE, TimeGetMs() | 1};
  MsgConnSend(c->mc, sizeof(m), &m);
  EventSetTimer(120.00001f, &OnKeepAlive, c->id);
}

void ForgetCurrent(AuthConn* c) {
  if (s_authConn == c) {
    s_authConn = nullptr;
    StopKeepAlive(c->id);
  }
}

void Bookkeep(AuthConn* c, bool loud) {
  if (c->flags & FLAG_PENDING) {
    c->flags &= ~FLAG_PENDING;
    --s_pending;
  }
  ForgetCurrent(c);
  if (c->flags & FLAG_LOGGED_IN) {
    c->flags &= ~FLAG_LOGGED_IN;
    if (loud) {
      LogPrintfAnsi(0, "Login server connection lost");
      GcApiPostConnectionState();
    }
  }
}

int OnConnected(void* param, u32 code) {
  if (code)
    return 0;
  auto* c = static_cast<AuthConn*>(param);
  // The hello names stay empty: the server has no use for the local user
  // and computer names.
  GcMsgHelloNames names{};
  names.id = GCAUTH_SEND_HELLO_NAMES;
  MsgConnSend(c->mc, sizeof(names), &names);
  GcMsgHelloBuild build{};
  build.id = GCAUTH_SEND_HELLO_BUILD;
  build.build = AppGetBuildNumber();
  std::memcpy(build.machineId, GcAuthGetMachineGuid(), 16);
  MsgConnSend(c->mc, sizeof(build), &build);
  if (s_language) {
    const GcMsgValue lang{GCAUTH_SEND_LANGUAGE, s_language};
    MsgConnSend(c->mc, sizeof(lang), &lang);
  }
  MsgConnFlush(c->mc);
  MsgConnSetNoDelay(c->mc, false);
  MsgConnSetQueue(c->mc, GcApiGetQueue());
  return 1;
}

void OnHello(AuthConn* c, const GcMsgHello& m) {
  c->serverValue = m.serverValue;
  if (!s_authConn) {
    s_authConn = c;
    StartKeepAlive(c);
    if (s_dataFile) {
      u32 bytes = 0;
      if (const void* data = FileLockData(s_dataFile, &bytes)) {
        s_dataFileCrc = Crc32(0, data, bytes);
        FileUnlockData(s_dataFile, data);
      }
      HandleClose(s_dataFile);
      s_dataFile = nullptr;
    }
    const GcMsgValue crc{GCAUTH_SEND_DATA_FILE_CRC, s_dataFileCrc};
    MsgConnSend(c->mc, sizeof(crc), &crc);
    if (c->flags & FLAG_PENDING) {
      c->flags &= ~FLAG_PENDING;
      --s_pending;
    }
  }
  GcApiOnServerHello(m.eventValue);
}

void OnDataFileChunk(AuthConn* c, const u8* msg) {
  const u32 bytes = ByteGet32(msg + 4);
  if (bytes) {
    if (c->transfer.size() + bytes > TRANSFER_MAX_BYTES)
      c->transferTooLarge = true;
    else
      c->transfer.insert(c->transfer.end(), msg + 8, msg + 8 + bytes);
    return;
  }
  // An empty chunk ends the transfer: u32 expanded size, u32 CRC-32 of the
  // expanded data, then the compressed data. A transfer that fails any
  // check leaves the file as it was; its end is reported either way.
  if (c->transferTooLarge) {
    LogPrintfAnsi(2, "Login server data file transfer too large: dropped");
  } else if (c->transfer.size() >= 8) {
    const u32 size = ByteGet32(c->transfer.data());
    const u32 crc = ByteGet32(c->transfer.data() + 4);
    std::vector<u8> data(size <= DATA_FILE_MAX_BYTES ? size : 0);
    if (size > DATA_FILE_MAX_BYTES) {
      LogPrintfAnsi(2, "Login server data file of %u bytes refused", size);
    } else if (!CmpDecompress(data.data(), size, c->transfer.data() + 8,
                              static_cast<u32>(c->transfer.size() - 8), nullptr, 0)) {
      LogPrintfAnsi(2, "Login server data file does not expand: refused");
    } else if (Crc32(0, data.data(), size) != crc) {
      LogPrintfAnsi(2, "Login server data file fails its CRC: refused");
    } else {
      // The CRC the next hello reports follows the file as it is: a file
      // that could not be written keeps the old one, so the server sends
      // it again.
      bool stored = true;
      if (size)
        stored = GcArchiveWrite(GC_FILE_SERVER_DATA, 0, data.data(), size);
      else
        GcArchiveDelete(GC_FILE_SERVER_DATA);
      if (stored)
        s_dataFileCrc = crc;
    }
  }
  c->transfer.clear();
  c->transfer.shrink_to_fit();
  c->transferTooLarge = false;
  GcApiOnDataFileDone();
}

int OnMessage(const void* msg, void* param) {
  auto* c = static_cast<AuthConn*>(param);
  const auto* bytes = static_cast<const u8*>(msg);
  const u32 id = ByteGet32(bytes);
  switch (id) {
    case GCAUTH_RECV_KEEPALIVE:
    case GCAUTH_RECV_VALUE:
      return 1;
    case GCAUTH_RECV_HELLO: {
      GcMsgHello m;
      std::memcpy(&m, msg, sizeof(m));
      OnHello(c, m);
      return 1;
    }
    case GCAUTH_RECV_DATA_FILE:
      OnDataFileChunk(c, bytes);
      return 1;
    case GCAUTH_RECV_ACCOUNT: {
      const int result = GcApiOnAuthMessage(id, msg);
      if (!(c->flags & FLAG_SYSINFO_SENT)) {
        c->flags |= FLAG_SYSINFO_SENT;
        GcMsgSysInfo info{};
        info.id = GCAUTH_SEND_SYSINFO;
        info.infoBytes = SYSINFO_BYTES;
        OsSystemInfo sys;
        OsGetSystemInfo(&sys);
        OsSysInfoWrite(sys, info.info);
        std::memcpy(info.machineId, GcAuthGetMachineGuid(), 16);
        MsgConnSend(c->mc, sizeof(info), &info);
      }
      c->flags |= FLAG_LOGGED_IN;
      return result;
    }
    default:
      return GcApiOnAuthMessage(id, msg);
  }
}

MsgDispatchProc AuthDispatch(u32) {
  return &OnMessage;
}

}  // namespace

void GcAuthRegisterMessages() {
  u32 sendCount = 0, recvCount = 0;
  const GcMsgDesc* send = GcAuthMsgSendDescs(&sendCount);
  const GcMsgDesc* recv = GcAuthMsgRecvDescs(&recvCount);
  GcMsgRegister(GCAUTH_CHANNEL, send, sendCount, recv, recvCount, &AuthDispatch);
  s_dataFileCrc = 0;
  s_dataFile = FileOpenId(GC_FILE_SERVER_DATA, FILE_OPEN_READ, nullptr);
}

void GcAuthUnregisterMessages() {
  MsgChannelUnregister(GCAUTH_CHANNEL, 0);
  HandleCloseSafe(s_dataFile);
  s_dataFile = nullptr;
  // The next start reads the machine id again (the archive may differ).
  GcAuthForgetMachineGuid();
}

void GcAuthForgetMachineGuid() {
  s_machineIdState = 0;
}

int GcAuthOnConnEvent(int code, CSocket* socket, u32 bytes, const void* data, void** slot) {
  auto* c = static_cast<AuthConn*>(slot ? *slot : nullptr);
  switch (code) {
    case GC_CONN_FAILED:
      GcConnSaveAddress(SockAddr{});
      return 0;
    case GC_CONN_CONNECTED: {
      if (s_authConn)
        return 0;
      GcConnectedRecord r;
      std::memcpy(&r, data, sizeof(r));
      c = new AuthConn{r.attemptId, socket, nullptr, 0, FLAG_PENDING, {}, false};
      u32 blockBytes = 0;
      const u8* block = MsgGetKeyBlock(&blockBytes);
      c->mc = MsgConnCreate(socket, GCAUTH_CHANNEL, &OnConnected, blockBytes, block,
                            GC_SEED_BYTES, r.seed);
      // The notify procedure and the dispatch procedures receive the record.
      s_conns.push_back(c);
      ++s_pending;
      *slot = c;
      GcConnSaveAddress(r.address);
      return 1;
    }
    case GC_CONN_DISCONNECTING:
      if (c)
        Bookkeep(c, true);
      return 0;
    case GC_CONN_DESTROYED:
      if (c) {
        c->flags &= ~FLAG_LOGGED_IN;
        Bookkeep(c, false);
        MsgConnDestroy(c->mc, 0, 0);
        std::erase(s_conns, c);
        delete c;
        *slot = nullptr;
      }
      return 0;
    case GC_CONN_DATA:
      if (c && MsgConnReceive(c->mc, data, bytes, c))
        return 1;
      if (c)
        Bookkeep(c, true);
      return 0;
    default:
      ASSERTMSG(false, "No valid case for switch variable 'code'");
      return 0;
  }
}

s32 GcAuthGetError(u32* connId) {
  if (s_authConn) {
    *connId = s_authConn->id;
    return 0;
  }
  *connId = 0;
  if (s_pending)
    return -1;
  return GcConnGetAuthError();
}

bool GcAuthIsLoggedIn() {
  return s_authConn && (s_authConn->flags & FLAG_LOGGED_IN);
}

bool GcAuthConnect(u32 dnsIndex) {
  const bool selected = GcConnStart(dnsIndex, GcAuthGetCachedAddress());
  if (selected && s_authConn)
    ForgetCurrent(s_authConn);
  return true;
}

void GcAuthLogout(u32 value) {
  if (!s_authConn)
    return;
  const GcMsgValue m{GCAUTH_SEND_LOGOUT, value};
  MsgConnSend(s_authConn->mc, sizeof(m), &m);
  s_authConn->flags &= ~FLAG_LOGGED_IN;
}

u32 GcAuthGetLanguage() {
  return s_language;
}

void GcAuthSetLanguage(u32 language) {
  s_language = language;
  if (s_authConn) {
    const GcMsgValue m{GCAUTH_SEND_LANGUAGE, language};
    MsgConnSend(s_authConn->mc, sizeof(m), &m);
  }
}

u32 GcAuthGetServerValue() {
  return s_authConn ? s_authConn->serverValue : 0;
}

const u8* GcAuthGetMachineGuid() {
  if (s_machineIdState)
    return s_machineId;
  char16_t name[257];
  OsGetComputerName(256, name);
  const u32 nameHash = StrHashI(name);
  std::vector<u8> record;
  u32 generation = 0;
  if (GcArchiveRead(GC_FILE_CLIENT_RECORDS, GC_STREAM_MACHINE_ID, &record)) {
    if (record.size() == GC_MACHINE_ID_RECORD_BYTES) {
      generation = ByteGet32(record.data() + 16);
      if (ByteGet32(record.data() + 20) == nameHash ||
          generation >= MACHINE_ID_STABLE_GENERATION) {
        std::memcpy(s_machineId, record.data(), sizeof(s_machineId));
        s_machineIdState = 1;
        return s_machineId;
      }
    } else {
      LogPrintfAnsi(2, "Machine id record of %u bytes ignored: made anew",
                    static_cast<u32>(record.size()));
    }
  }
  if (!OsCreateGuid(s_machineId)) {
    std::memset(s_machineId, 0, sizeof(s_machineId));
    s_machineIdState = 2;
    return s_machineId;
  }
  u8 fresh[GC_MACHINE_ID_RECORD_BYTES];
  std::memcpy(fresh, s_machineId, sizeof(s_machineId));
  BytePut32(fresh + 16, generation + 1);
  BytePut32(fresh + 20, nameHash);
  GcArchiveWrite(GC_FILE_CLIENT_RECORDS, GC_STREAM_MACHINE_ID, fresh, sizeof(fresh));
  s_machineIdState = 1;
  return s_machineId;
}

void GcAuthSend(u32 bytes, const void* msg) {
  if (s_authConn)
    MsgConnSend(s_authConn->mc, bytes, msg);
}

bool GcAuthHasConn() {
  return s_authConn != nullptr;
}
