#include "net/filecli/fcsrv.h"

#include <algorithm>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/services/profile.h"

namespace {

// Host number n + 1 belongs to data centre s_hostDataCentre[n].
constexpr u8 HOST_DATA_CENTRE[FCSRV_HOSTS] = {0, 1, 2, 0, 0, 0, 2, 2, 2, 1, 1, 1};
constexpr u8 HOST_RESOLVED = 3;
constexpr u32 LOOKUP_INTERVAL_MS = 30000;
constexpr u32 MAX_PENDING_CONNECTS = 5;
constexpr u32 MAX_DATA_CENTRE_CONNECTIONS = 2;
constexpr u32 DATA_CENTRE_ATTEMPT_GAP_MS = 5000;
constexpr u32 SERVER_RETRY_MS = 10000;
constexpr u32 UNDECIDED_MIN_MS = 3001;
constexpr u32 UNDECIDED_MAX_MS = 9999;
constexpr u32 QUICK_ENOUGH_MS = 200;
constexpr u32 SWITCH_MARGIN_MS = 50;
constexpr u32 KEEP_ALIVE_MS = 300000;
constexpr u32 SILENT_BUSY_MS = 30000;
constexpr u32 SILENT_IDLE_MS = 360000;

// Minimal-standard generator.
u32 NextRandom(u32* state) {
  *state = static_cast<u32>((static_cast<u64>(*state) * 16807) % 2147483647);
  return *state;
}

bool Older(u32 nowMs, u32 thenMs, u32 ms) {
  return static_cast<s32>(nowMs - thenMs) >= static_cast<s32>(ms);
}

constexpr const char16_t* PORT_SECTION = u"File";
constexpr const char16_t* PORT_KEY = u"ClientPort";

}  // namespace

u16 FcSrvReadSavedPort() {
  char16_t name[3];
  FileIdToName(FCSRV_PORT_FILE_ID, name);
  HProfile profile = ProfileCreate();
  u32 port = FCSRV_PORT_DEFAULT;
  if (ProfileAddFile(profile, name))
    port = ProfileGetUnsigned(profile, PORT_SECTION, PORT_KEY, FCSRV_PORT_DEFAULT);
  HandleClose(profile);
  if (!port || port > 0xFFFF) {
    LogPrintfAnsi(2, "file server port %u in the saved settings is no port: %u used", port,
                  FCSRV_PORT_DEFAULT);
    port = FCSRV_PORT_DEFAULT;
  }
  return static_cast<u16>(port);
}

bool FcSrvSavePort(u16 port) {
  char16_t name[3];
  FileIdToName(FCSRV_PORT_FILE_ID, name);
  HProfile profile = ProfileCreate();
  ProfileSetUnsigned(profile, PORT_SECTION, PORT_KEY, port);
  const bool saved = ProfileSaveFile(profile, name);
  HandleClose(profile);
  if (!saved)
    LogPrintfAnsi(2, "file server port %u not saved", static_cast<u32>(port));
  return saved;
}

CFcServerTable::CFcServerTable(IFcTransport* transport, u16 port, u32 nowMs)
    : m_transport(transport), m_port(port), m_now(nowMs), m_lastTick(nowMs), m_random(nowMs | 1) {
  std::copy(std::begin(HOST_DATA_CENTRE), std::end(HOST_DATA_CENTRE), m_hostState);
  CritSectScope lock(&m_lock);
  // An answer may come back on the lookup thread before this returns: it
  // waits for the lock, and finds the table whole.
  m_transport->Attach(this);
  Lookup(true, nowMs);
}

// The transport, which goes first, closes the connections.
CFcServerTable::~CFcServerTable() = default;

CFcServerTable::Server* CFcServerTable::Find(u32 ip) {
  const auto found = m_servers.find(ip);
  return found == m_servers.end() ? nullptr : &found->second;
}

void CFcServerTable::Close(Server* server) {
  if (!server->connecting && !server->connected)
    return;
  m_transport->Disconnect(server->ip);
  if (server->connecting)
    --m_pendingConnects;
  --m_dcConnections[server->dataCentre];
  server->connecting = server->connected = false;
}

void CFcServerTable::Lookup(bool force, u32 nowMs) {
  if (!force && !Older(nowMs, m_lastLookup, LOOKUP_INTERVAL_MS))
    return;
  m_lastLookup = nowMs;
  std::vector<u32> hosts;
  for (u32 i = 0; i < FCSRV_HOSTS; ++i)
    if (m_hostState[i] != HOST_RESOLVED)
      hosts.push_back(i);
  if (hosts.empty())
    return;
  // Shuffled, so that clients spread over the servers.
  m_random = nowMs % 2147483647 ? nowMs % 2147483647 : 1;
  const u32 count = static_cast<u32>(hosts.size());
  for (u32 i = 0; i < 2 * count; ++i) {
    const u32 a = NextRandom(&m_random) % count, b = NextRandom(&m_random) % count;
    if (a != b)
      std::swap(hosts[a], hosts[b]);
  }
  for (const u32 host : hosts) {
    if (m_pendingLookups & (1u << host))
      continue;
    m_pendingLookups |= 1u << host;
    m_transport->Lookup(host, m_port);
  }
}

void CFcServerTable::OnLookup(u32 hostIndex, const std::vector<u32>& ips, u32 nowMs) {
  CritSectScope lock(&m_lock);
  m_now = nowMs;
  if (hostIndex >= FCSRV_HOSTS) {
    LogPrintfAnsi(1, "file server lookup answer for unknown host %u", hostIndex);
    return;
  }
  const u32 dataCentre = HOST_DATA_CENTRE[hostIndex];
  for (const u32 ip : ips) {
    if (m_servers.count(ip))
      continue;
    Server& server = m_servers[ip];
    server.table = this;
    server.ip = ip;
    server.port = m_port;
    server.dataCentre = dataCentre;
    server.lastAttempt = nowMs - SERVER_RETRY_MS - 1;
    FcConnCallbacks callbacks;
    callbacks.user = &server;
    callbacks.send = SendProc;
    callbacks.onInfo = InfoProc;
    callbacks.onFile = FileProc;
    callbacks.onCancelReply = CancelProc;
    server.conn = std::make_unique<CFcConnection>(callbacks);
    server.conn->SetMode(m_mode);
    m_dataCentres[dataCentre].push_back(ip);
  }
  m_pendingLookups &= ~(1u << hostIndex);
  if (!ips.empty()) {
    m_hostState[hostIndex] = HOST_RESOLVED;
    Connect(dataCentre, nowMs);
  }
}

void CFcServerTable::Connect(u32 dataCentre, u32 nowMs) {
  if (m_current || m_shutdown)
    return;
  for (u32 dc = 0; dc < FCSRV_DATA_CENTRES; ++dc) {
    if (dataCentre < FCSRV_DATA_CENTRES && dc != dataCentre)
      continue;
    if (m_pendingConnects >= MAX_PENDING_CONNECTS)
      return;
    if (m_dcConnections[dc] >= MAX_DATA_CENTRE_CONNECTIONS)
      continue;
    std::vector<u32>& list = m_dataCentres[dc];
    bool recent = false;
    for (const u32 ip : list)
      recent |= !Older(nowMs, m_servers.at(ip).lastAttempt, DATA_CENTRE_ATTEMPT_GAP_MS);
    if (recent)
      continue;
    const auto next = std::find_if(list.begin(), list.end(), [&](u32 ip) {
      const Server& s = m_servers.at(ip);
      return !s.connecting && !s.connected && Older(nowMs, s.lastAttempt, SERVER_RETRY_MS);
    });
    if (next == list.end())
      continue;
    Server& server = m_servers.at(*next);
    list.erase(next);
    list.push_back(server.ip);  // tried in rotation
    server.lastAttempt = nowMs;
    if (server.switchPort) {
      server.switchPort = false;
      server.port =
          server.port == FCSRV_PORT_DEFAULT ? FCSRV_PORT_ALTERNATE : FCSRV_PORT_DEFAULT;
    }
    ++m_pendingConnects;
    ++m_dcConnections[dc];
    server.connecting = true;
    u8 hello[FC_HELLO_BYTES];
    FcHelloBuild(hello);
    m_transport->Connect(server.ip, server.port, hello, sizeof(hello));
  }
}

void CFcServerTable::OnConnected(u32 ip, u32 nowMs) {
  CritSectScope lock(&m_lock);
  m_now = nowMs;
  Server* server = Find(ip);
  if (!server || !server->connecting)
    return;
  server->connecting = false;
  server->connected = true;
  --m_pendingConnects;
  server->conn->OnConnected(nowMs);
}

void CFcServerTable::OnDisconnected(u32 ip, u32 nowMs) {
  CritSectScope lock(&m_lock);
  m_now = nowMs;
  Server* server = Find(ip);
  if (!server || (!server->connecting && !server->connected))
    return;
  if (server->connecting || !server->ready)
    server->switchPort = true;
  if (server->connecting)
    --m_pendingConnects;
  --m_dcConnections[server->dataCentre];
  const bool wasConnected = server->connected;
  server->connecting = server->connected = false;
  if (wasConnected)
    Drop(server, nowMs);
  Connect(server->dataCentre, nowMs);
  Select(nowMs);
}

bool CFcServerTable::OnData(u32 ip, const u8* bytes, u32 count, u32* consumed, u32 nowMs) {
  CritSectScope lock(&m_lock);
  m_now = nowMs;
  *consumed = 0;
  Server* server = Find(ip);
  if (!server || !server->connected)
    return false;
  if (server->conn->OnData(bytes, count, consumed, nowMs))
    return true;
  // The connection logged the fault.
  Close(server);
  Drop(server, nowMs);
  Select(nowMs);
  return false;
}

void CFcServerTable::Select(u32 nowMs) {
  if (m_shutdown)
    return;
  bool allDecided = true;
  Server* candidate = nullptr;
  for (u32 dc = 0; dc < FCSRV_DATA_CENTRES; ++dc) {
    u32 total = 0, ready = 0, settled = 0;
    for (const u32 ip : m_dataCentres[dc]) {
      Server& s = m_servers.at(ip);
      ++total;
      if (s.ready && s.connected) {
        ++ready;
        if (!candidate || s.responseTime < candidate->responseTime)
          candidate = &s;
      } else {
        const u32 age = nowMs - s.lastAttempt;
        settled += age >= UNDECIDED_MIN_MS && age <= UNDECIDED_MAX_MS;
      }
    }
    allDecided &= ready >= 1 || total == 0 || ready + settled >= std::min(total, 2u);
  }
  if (!candidate || candidate == m_current)
    return;
  if (candidate->responseTime >= QUICK_ENOUGH_MS && !allDecided)
    return;
  if (m_current) {
    if (m_current->responseTime < candidate->responseTime + SWITCH_MARGIN_MS)
      return;
    Server* old = m_current;
    Close(old);
    Drop(old, nowMs);
    if (m_current || !candidate->ready || !candidate->connected)
      return Select(nowMs);
  }
  for (auto& [ip, server] : m_servers) {
    if (&server == candidate)
      continue;
    if (server.connecting || server.connected) {
      Close(&server);
      server.ready = false;
      server.lastAttempt = nowMs;
    }
  }
  m_current = candidate;
  candidate->conn->SetCurrent(true, nowMs);
  candidate->conn->SetBusy(m_busy, nowMs);
  if (candidate->port != m_port) {
    m_port = candidate->port;
    if (!m_saveCountdown)
      m_saveCountdown = FCSRV_PORT_SAVE_TICKS;
  }
  NotifyServer(candidate->conn->ProgramFileId(), candidate->conn->DependencyFileId(),
               candidate->conn->InfoValue());
}

void CFcServerTable::Drop(Server* server, u32 nowMs) {
  server->ready = false;
  server->lastAttempt = nowMs;
  if (server != m_current)
    return;
  m_current = nullptr;
  server->conn->SetCurrent(false, nowMs);
  NotifyServer(0, 0, 0);
}

void CFcServerTable::NotifyServer(u32 programFileId, u32 dependencyFileId, u32 infoValue) {
  CritSectLeave(&m_lock);
  FileCliOnServer(programFileId, dependencyFileId, infoValue);
  CritSectEnter(&m_lock);
}

void CFcServerTable::Tick(u32 nowMs) {
  u16 savePort = 0;
  {
    CritSectScope lock(&m_lock);
    if (m_saveCountdown && !--m_saveCountdown)
      savePort = m_port;
    TickLocked(nowMs);
  }
  // Written with the lock released: the archive has locks of its own.
  if (savePort)
    FcSrvSavePort(savePort);
}

void CFcServerTable::TickLocked(u32 nowMs) {
  m_now = nowMs;
  if (m_shutdown)
    return;
  if (!m_current) {
    Lookup(false, nowMs);
    Connect(FCSRV_DATA_CENTRES, nowMs);
    Select(nowMs);
    return;
  }
  CFcConnection& conn = *m_current->conn;
  if (Older(nowMs, conn.LastKeepAliveMs(), KEEP_ALIVE_MS))
    conn.SendKeepAlive(nowMs);
  if (Older(nowMs, conn.LastReceiveMs(), m_busy ? SILENT_BUSY_MS : SILENT_IDLE_MS)) {
    LogPrintfAnsi(1, "file server dropped: silent for too long");
    Server* server = m_current;
    Close(server);
    Drop(server, nowMs);
    Select(nowMs);
  }
}

void CFcServerTable::TickIfDue(u32 nowMs) {
  {
    CritSectScope lock(&m_lock);
    if (!Older(nowMs, m_lastTick, FCSRV_TICK_MS))
      return;
    m_lastTick = nowMs;
  }
  Tick(nowMs);
}

void CFcServerTable::RequestFiles(const FcRequestEntry* entries, u32 count) {
  CritSectScope lock(&m_lock);
  if (m_current)
    m_current->conn->RequestFiles(entries, count, m_now);
}

void CFcServerTable::SendCancel() {
  CritSectScope lock(&m_lock);
  if (m_current)
    m_current->conn->SendCancel();
}

void CFcServerTable::SetBusy(bool busy) {
  CritSectScope lock(&m_lock);
  m_busy = busy;
  if (m_current)
    m_current->conn->SetBusy(busy, m_now);
}

void CFcServerTable::SetMode(bool slowTransfer) {
  CritSectScope lock(&m_lock);
  m_mode = slowTransfer ? 1 : 0;
  for (auto& [ip, server] : m_servers)
    server.conn->SetMode(m_mode);
}

EFileCliState CFcServerTable::GetState() {
  CritSectScope lock(&m_lock);
  if (m_current)
    return FILECLI_STATE_CONNECTED;
  if (!m_servers.empty())
    return FILECLI_STATE_CONNECTING;
  return m_pendingLookups ? FILECLI_STATE_RESOLVING : FILECLI_STATE_CONNECT_FAILURE;
}

void CFcServerTable::GetProgress(u32* fileReceived, u32* fileBytes, u64* bytesReceived) {
  CritSectScope lock(&m_lock);
  *fileReceived = *fileBytes = 0;
  *bytesReceived = 0;
  for (auto& [ip, server] : m_servers) {
    u32 received = 0, expected = 0;
    u64 total = 0;
    server.conn->GetProgress(&received, &expected, &total);
    *bytesReceived += total;
    if (&server == m_current) {
      *fileReceived = received;
      *fileBytes = expected;
    }
  }
}

void CFcServerTable::DisconnectCurrent() {
  CritSectScope lock(&m_lock);
  if (!m_current)
    return;
  Server* server = m_current;
  const u32 nowMs = m_now;
  Close(server);
  Drop(server, nowMs);
  Select(nowMs);
}

u32 CFcServerTable::GetPort() {
  CritSectScope lock(&m_lock);
  return m_port;
}

u32 CFcServerTable::CurrentIp() {
  CritSectScope lock(&m_lock);
  return m_current ? m_current->ip : 0;
}

u32 CFcServerTable::ResponseTime(u32 ip) {
  CritSectScope lock(&m_lock);
  const Server* server = Find(ip);
  return server ? server->responseTime : 0;
}

bool CFcServerTable::SendProc(void* user, const void* data, u32 bytes) {
  auto* server = static_cast<Server*>(user);
  return server->table->m_transport->Send(server->ip, data, bytes);
}

void CFcServerTable::InfoProc(void* user) {
  auto* server = static_cast<Server*>(user);
  CFcServerTable* table = server->table;
  server->responseTime = table->m_now - server->lastAttempt;
  server->ready = true;
  table->Select(table->m_now);
}

bool CFcServerTable::FileProc(void* user, u32 fileId, u32 crc, u32 size, std::vector<u8>* data) {
  CFcServerTable* table = static_cast<Server*>(user)->table;
  CritSectLeave(&table->m_lock);
  const bool known = FileCliOnFileReceived(fileId, crc, size, std::move(*data));
  CritSectEnter(&table->m_lock);
  return known;
}

void CFcServerTable::CancelProc(void* user, u32 fileId) {
  CFcServerTable* table = static_cast<Server*>(user)->table;
  CritSectLeave(&table->m_lock);
  FileCliOnCancelReply(fileId);
  CritSectEnter(&table->m_lock);
}
