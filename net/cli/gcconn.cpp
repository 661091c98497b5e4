// Server connections: the login server's lookup and address list, connect
// attempts with retries, and socket notifications turned into posted events
// of the client's event context.
#include <atomic>
#include <cstring>
#include <ctime>
#include <map>
#include <thread>
#include <vector>

#include "base/os/critsect.h"
#include "base/os/errdump/ederror.h"
#include "base/os/net/socket.h"
#include "base/rtl/bytes.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "base/services/url.h"
#include "engine/event/event.h"
#include "net/cli/gcauthmsg.h"
#include "net/cli/gcinternal.h"
#include "net/gamelib/gmrandom.h"

namespace {

constexpr u32 LOGIN_RETRIES = 1;
constexpr u32 GAME_RETRIES = 2;
constexpr u32 CACHE_MAX_AGE_SECONDS = 43199;

struct Attempt {
  std::atomic<s32> refCount{1};
  u32 id = 0;
  u32 protocol = 0;
  u32 connectId = 0;
  CSocket* socket = nullptr;
  bool posted = false;  // its connected event holds a reference for the router
  bool routed = false;  // the router took that reference
  s32 retries = 0;
  SockAddr address{};
  std::vector<u8> firstBytes;
};

CritSect s_lock;
std::map<u32, Attempt*> s_attempts;
u32 s_idCounter = 0;
u32 s_lookupMask = 0;
u32 s_dnsIndex = 1;
bool s_fixedAddress = false;
std::vector<SockAddr> s_addresses;
SockAddr s_preferred{};
Attempt* s_pendingAuth = nullptr;
EventContext* s_connContext = nullptr;
u32 s_defaultPort = 6112;
std::atomic<s32> s_outstanding{0};
u32 s_random = 1;
SockAddr s_cache{};
bool s_cacheWritten = false;
bool s_cacheDamageLogged = false;

bool IsZero(const SockAddr& a) {
  static const SockAddr zero{};
  return std::memcmp(&a, &zero, sizeof(a)) == 0;
}

u32 NextRandom() {
  // The minimal standard generator.
  s_random = static_cast<u32>((static_cast<u64>(s_random) * 16807u) % 2147483647u);
  return s_random;
}

bool OnSocketNotify(CSocket* socket, unsigned code, void* record, u32* ownerWord);

Attempt* AttemptCreate(u32 protocol, s32 retries, const SockAddr& address, const void* first,
                       u32 count) {
  auto* a = new Attempt;
  CritSectScope lock(&s_lock);
  do {
    a->id = ++s_idCounter;
  } while (!a->id || s_attempts.count(a->id));
  a->protocol = protocol;
  a->retries = retries;
  a->address = address;
  a->firstBytes.assign(static_cast<const u8*>(first), static_cast<const u8*>(first) + count);
  ++s_outstanding;
  s_attempts[a->id] = a;
  return a;
}

void AttemptDestroy(Attempt* a) {
  // Called with the lock held, the reference count at 0.
  s_attempts.erase(a->id);
  if (a->socket)
    SocketDestroy(a->socket);
  --s_outstanding;
  delete a;
}

void AttemptRelease(Attempt* a) {
  CritSectScope lock(&s_lock);
  const s32 prev = a->refCount--;
  ASSERTMSG(prev, "prevCount");
  if (prev == 1)
    AttemptDestroy(a);
}

void AttemptConnect(Attempt* a) {
  SocketConnect(&a->connectId, &a->address, &OnSocketNotify, a->id,
                a->firstBytes.empty() ? nullptr : a->firstBytes.data(),
                static_cast<u32>(a->firstBytes.size()), 0, 0);
}

void StartAuth() {
  // The lock is held.
  if (s_pendingAuth || s_addresses.empty())
    return;
  SockAddr address = s_addresses[NextRandom() % s_addresses.size()];
  for (const SockAddr& a : s_addresses)
    if (!IsZero(s_preferred) && std::memcmp(&a, &s_preferred, sizeof(a)) == 0)
      address = a;
  u8 hello[GCAUTH_HELLO_BYTES];
  GcAuthMsgBuildHello(AppGetBuildNumber(), hello);
  s_pendingAuth = AttemptCreate(GC_PROTOCOL_AUTH, LOGIN_RETRIES, address, hello, sizeof(hello));
  AttemptConnect(s_pendingAuth);
}

// A replay's connections run live (the client's requests still go out),
// but what a server says comes from the recording: the data and the end
// of a connection are posted only in a live context. (The lookups and
// connections are posted with flags 0, which a replay drops by itself.)
bool Replaying() {
  return (EventContextGetFlags(s_connContext) & EVENT_CONTEXT_CAPTURE) != 0;
}

void OnLookup(u32 dnsIndex, const char16_t*, unsigned count, const SockAddr* addrs) {
  {
    CritSectScope lock(&s_lock);
    s_lookupMask &= ~(1u << dnsIndex);
    if (dnsIndex == s_dnsIndex && s_connContext) {
      s_addresses.assign(addrs, addrs + (addrs ? count : 0));
      StartAuth();
      EventPost(s_connContext, 0, GCSRV_EVENT_LOOKUP_DONE, nullptr, 0);
    }
  }
  --s_outstanding;
}

bool OnSocketNotify(CSocket* socket, unsigned code, void* record, u32* ownerWord) {
  CritSectScope lock(&s_lock);
  u32 id = *ownerWord;
  if (code == SOCKET_NOTIFY_CONNECT_FAILED || code == SOCKET_NOTIFY_CONNECTED)
    id = static_cast<SocketConnectRecord*>(record)->userData;
  auto it = s_attempts.find(id);
  if (it == s_attempts.end())
    return false;
  Attempt* a = it->second;
  switch (code) {
    case SOCKET_NOTIFY_CONNECT_FAILED: {
      if (a == s_pendingAuth)
        s_pendingAuth = nullptr;
      if (s_connContext) {
        if (a->retries-- > 0) {
          LogPrintfAnsi(2, "Retrying %s server connection",
                        a->protocol == GC_PROTOCOL_AUTH ? "auth" : "game");
          if (a->protocol == GC_PROTOCOL_AUTH)
            s_pendingAuth = a;
          AttemptConnect(a);
          return false;
        }
        const u32 protocol = a->protocol;
        EventPost(s_connContext, 0, GCSRV_EVENT_FAILED, &protocol, sizeof(protocol));
      }
      s_preferred = SockAddr{};
      AttemptRelease(a);
      return false;
    }
    case SOCKET_NOTIFY_CONNECTED: {
      if (a == s_pendingAuth)
        s_pendingAuth = nullptr;
      a->socket = socket;
      a->connectId = 0;
      *ownerWord = a->id;
      GcConnectedRecord r{};
      r.address = a->address;
      r.protocol = a->protocol;
      r.attemptId = a->id;
      GmRandomFill(GC_SEED_BYTES, r.seed);
      if (s_connContext && EventPost(s_connContext, 0, GCSRV_EVENT_CONNECTED, &r, sizeof(r))) {
        ++a->refCount;
        a->posted = true;
        return true;
      }
      return false;
    }
    case SOCKET_NOTIFY_DISCONNECTED:
      if (a == s_pendingAuth)
        s_pendingAuth = nullptr;
      if (s_connContext && !Replaying())
        EventPost(s_connContext, a->id, GCSRV_EVENT_DISCONNECTED, nullptr, 0);
      AttemptRelease(a);
      return false;
    case SOCKET_NOTIFY_DATA: {
      auto* data = static_cast<SocketDataRecord*>(record);
      data->bytesConsumed = data->byteCount;
      if (s_connContext && Replaying())
        return true;
      return s_connContext && EventPost(s_connContext, a->id, GCSRV_EVENT_DATA, data->bytes, data->byteCount);
    }
    default:
      return false;
  }
}

}  // namespace

void GcConnInitialize(u32 port, EventContext* context) {
  CritSectScope lock(&s_lock);
  s_connContext = context;
  s_defaultPort = port;
  GmRandomFillDword(&s_random);
  s_random = s_random % 2147483646u + 1;
  s_dnsIndex = 1;
}

bool GcConnStart(u32 dnsIndex, const SockAddr& address) {
  CritSectScope lock(&s_lock);
  bool selected = false;
  if (dnsIndex != s_dnsIndex && dnsIndex != 1) {
    s_dnsIndex = dnsIndex;
    s_pendingAuth = nullptr;
    GcConnDisconnect(GC_PROTOCOL_AUTH);
    if (!s_fixedAddress)
      s_addresses.clear();
    selected = true;
  }
  if (!s_fixedAddress)
    s_preferred = address;
  if (!s_addresses.empty()) {
    StartAuth();
  } else if (!(s_lookupMask & (1u << s_dnsIndex)) && s_dnsIndex == 0) {
    s_lookupMask |= 1u << s_dnsIndex;
    char16_t name[256];
    DnsNameBuild(DNS_BASE_GAME, u"Auth", 1, 1, 256, name, 0);
    ++s_outstanding;
    u32 cancelId = 0;
    AddrLookup(&cancelId, &OnLookup, name, s_defaultPort, s_dnsIndex);
  }
  return selected;
}

void GcConnConnect(u32 protocol, const SockAddr& address, const void* firstBytes, u32 count) {
  if (EventContextGetActive() && (EventContextGetFlags(EventContextGetActive()) &
                                  (EVENT_CONTEXT_CAPTURE | EVENT_CONTEXT_PLAYBACK)) ==
                                     EVENT_CONTEXT_PLAYBACK)
    return;
  SockAddr a = address;
  AddrSetPort(&a, s_defaultPort);
  Attempt* attempt = AttemptCreate(protocol, GAME_RETRIES, a, firstBytes, count);
  CritSectScope lock(&s_lock);
  AttemptConnect(attempt);
}

s32 GcConnGetAuthError() {
  CritSectScope lock(&s_lock);
  if (s_lookupMask || s_pendingAuth)
    return -1;
  return s_addresses.empty() ? 26 : 58;
}

void GcConnDisconnect(u32 protocol) {
  CritSectScope lock(&s_lock);
  for (auto& [id, a] : s_attempts) {
    if (a->protocol != protocol)
      continue;
    if (a->socket)
      SocketDisconnect(a->socket, true);
    else if (a->connectId)
      SocketConnectCancel(&OnSocketNotify, a->connectId);
  }
}

CSocket* GcConnTakeRoute(u32 attemptId) {
  CritSectScope lock(&s_lock);
  auto it = s_attempts.find(attemptId);
  if (it == s_attempts.end())
    return nullptr;
  it->second->routed = true;
  return it->second->socket;
}

void GcConnReleaseUnrouted() {
  // Connected events still queued when the client shut down never reach
  // the router: their references are dropped here.
  CritSectScope lock(&s_lock);
  std::vector<Attempt*> unrouted;
  for (auto& [id, a] : s_attempts)
    if (a->posted && !a->routed)
      unrouted.push_back(a);
  for (Attempt* a : unrouted) {
    a->routed = true;
    AttemptRelease(a);
  }
}

void GcConnRelease(u32 attemptId) {
  CritSectScope lock(&s_lock);
  auto it = s_attempts.find(attemptId);
  if (it != s_attempts.end())
    AttemptRelease(it->second);
}

void GcConnSaveAddress(const SockAddr& address) {
  {
    CritSectScope lock(&s_lock);
    if (s_cacheWritten && std::memcmp(&address, &s_cache, sizeof(address)) == 0)
      return;
    s_cache = address;
    s_cacheWritten = true;
  }
  u8 record[GC_ADDRESS_RECORD_BYTES];
  std::memcpy(record, &address, sizeof(address));
  BytePut32(record + sizeof(address), GcUnixNow());
  GcArchiveWrite(GC_FILE_CLIENT_RECORDS, GC_STREAM_AUTH_ADDRESS, record, sizeof(record));
}

SockAddr GcAuthGetCachedAddress() {
  {
    CritSectScope lock(&s_lock);
    if (s_cacheWritten)
      return s_cache;
  }
  std::vector<u8> record;
  if (GcArchiveRead(GC_FILE_CLIENT_RECORDS, GC_STREAM_AUTH_ADDRESS, &record)) {
    CritSectScope lock(&s_lock);
    if (record.size() != GC_ADDRESS_RECORD_BYTES) {
      // Rewritten with the next connection; said once.
      if (!s_cacheDamageLogged)
        LogPrintfAnsi(2, "Login server address cache of %u bytes ignored",
                      static_cast<u32>(record.size()));
      s_cacheDamageLogged = true;
    } else if (GcUnixNow() - ByteGet32(record.data() + sizeof(SockAddr)) <=
               CACHE_MAX_AGE_SECONDS) {
      std::memcpy(&s_cache, record.data(), sizeof(SockAddr));
    } else {
      // Older than twelve hours, or written ahead of the clock.
      s_cache = SockAddr{};
    }
  }
  CritSectScope lock(&s_lock);
  return s_cache;
}

void GcConnShutdown() {
  SocketConnectCancel(&OnSocketNotify, 0);
  AddrLookupCancel(&OnLookup, 0);
  CritSectScope lock(&s_lock);
  s_connContext = nullptr;
  for (auto& [id, a] : s_attempts) {
    if (a->socket)
      SocketDisconnect(a->socket, true);
    else if (a->connectId)
      SocketConnectCancel(&OnSocketNotify, a->connectId);
  }
}

bool GcConnWaitIdle(u32 timeoutMs) {
  ASSERTMSG(!s_connContext, "!s_connContext");
  // Callbacks come from the socket and lookup threads; each step yields to
  // them. A lost callback must not hang the shutdown.
  const u32 start = TimeGetRealMs();
  while (s_outstanding.load() > 0) {
    if (TimeGetRealMs() - start >= timeoutMs) {
      LogPrintfAnsi(2, "Network shutdown: %d connection callbacks still outstanding",
                    s_outstanding.load());
      return false;
    }
    std::this_thread::yield();
  }
  return true;
}

void GcConnSetAuthServer(const char16_t* text) {
  CritSectScope lock(&s_lock);
  SockAddr a;
  if (AddrFromString(&a, text, 6112)) {
    char utf8[256];
    StrToUtf8(utf8, text, sizeof(utf8));
    LogPrintfAnsi(1, "AuthSrv (%s)", utf8);
    s_addresses.assign(1, a);
    s_fixedAddress = true;
  } else {
    s_fixedAddress = false;
  }
}

void GcConnReset() {
  CritSectScope lock(&s_lock);
  s_addresses.clear();
  s_fixedAddress = false;
  s_preferred = SockAddr{};
  s_pendingAuth = nullptr;
  s_lookupMask = 0;
  s_dnsIndex = 1;
  s_cacheWritten = false;
  s_cacheDamageLogged = false;
  s_cache = SockAddr{};
}
