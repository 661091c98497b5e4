#include "net/filecli/fcsocket.h"

#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/time.h"
#include "base/os/net/socket.h"
#include "base/rtl/log.h"
#include "base/services/url.h"

namespace {

CFcSocketTransport* s_transport = nullptr;
// Attempt ids stay unique for the whole process, so that an event of an
// earlier transport's socket is never taken for one of this transport's.
u32 s_lastAttemptId = 0;

}  // namespace

CFcSocketTransport::CFcSocketTransport(u32 hostNameFlags, std::u16string fixedHost)
    : m_hostNameFlags(hostNameFlags), m_fixedHost(std::move(fixedHost)) {
  ASSERT(!s_transport);
  s_transport = this;
}

CFcSocketTransport::~CFcSocketTransport() {
  AddrLookupCancel(&OnLookup, 0);
  SocketConnectCancel(&OnSocket, 0);
  {
    std::unique_lock<std::recursive_mutex> lock(m_lock.mutex);
    m_table = nullptr;
    m_byIp.clear();
    for (auto& [id, attempt] : m_attempts) {
      attempt.closed = true;
      if (attempt.socket)
        SocketDisconnect(attempt.socket, true);
    }
    // Every attempt reports its end (a socket its disconnection, when it is
    // freed); the wait ends on the last report.
    m_drained.wait_for(lock, std::chrono::seconds(5), [&] { return m_attempts.empty(); });
    if (!m_attempts.empty())
      LogPrintfAnsi(1, "file client: %zu connections not closed at exit", m_attempts.size());
  }
  SocketShutdown(5000);
  AddrShutdown(5000);
  s_transport = nullptr;
}

void CFcSocketTransport::Attach(CFcServerTable* table) {
  CritSectScope lock(&m_lock);
  m_table = table;
}

void CFcSocketTransport::Lookup(u32 hostIndex, u16 defaultPort) {
  {
    // An answer with no table to take it would be lost, and its host never
    // looked up again.
    CritSectScope lock(&m_lock);
    ASSERT(m_table);
  }
  char16_t name[256];
  if (m_fixedHost.empty())
    DnsNameBuild(DNS_BASE_GAME, u"File", hostIndex + 1, 1, 256, name, m_hostNameFlags);
  u32 cancelId = 0;
  AddrLookup(&cancelId, &OnLookup, m_fixedHost.empty() ? name : m_fixedHost.c_str(), defaultPort,
             hostIndex);
}

void CFcSocketTransport::OnLookup(u32 hostIndex, const char16_t*, unsigned count,
                                  const SockAddr* addresses) {
  std::vector<u32> ips;
  for (unsigned i = 0; addresses && i < count; ++i)
    ips.push_back(AddrGetIpv4(&addresses[i]));
  CFcServerTable* table = nullptr;
  {
    CritSectScope lock(&s_transport->m_lock);
    table = s_transport->m_table;
  }
  if (table)
    table->OnLookup(hostIndex, ips, ExeTimeGetMs());
}

void CFcSocketTransport::Connect(u32 ip, u16 port, const u8* firstBytes, u32 bytes) {
  SockAddr address{};
  AddrFromIpv4(&address, ip, port);
  u32 id = 0;
  {
    CritSectScope lock(&m_lock);
    do {
      id = ++s_lastAttemptId;
    } while (!id);
    m_attempts[id].ip = ip;
    m_byIp[ip] = id;
  }
  u32 connectId = 0;
  SocketConnect(&connectId, &address, &OnSocket, id, firstBytes, bytes, 0, 0);
  CritSectScope lock(&m_lock);
  const auto found = m_attempts.find(id);
  if (found != m_attempts.end() && !found->second.socket)
    found->second.connectId = connectId;
}

bool CFcSocketTransport::Send(u32 ip, const void* data, u32 bytes) {
  CritSectScope lock(&m_lock);
  const auto id = m_byIp.find(ip);
  if (id == m_byIp.end())
    return false;
  CSocket* socket = m_attempts.at(id->second).socket;
  return socket && SocketSend(socket, data, bytes);
}

void CFcSocketTransport::Disconnect(u32 ip) {
  CritSectScope lock(&m_lock);
  const auto id = m_byIp.find(ip);
  if (id == m_byIp.end())
    return;
  Attempt& attempt = m_attempts.at(id->second);
  m_byIp.erase(id);
  attempt.closed = true;
  // The socket is freed when its disconnection is reported; a pending
  // attempt reports its failure.
  if (attempt.socket)
    SocketDisconnect(attempt.socket, true);
  else if (attempt.connectId)
    SocketConnectCancel(&OnSocket, attempt.connectId);
}

bool CFcSocketTransport::OnSocket(CSocket* socket, unsigned code, void* record, u32* ownerWord) {
  CFcSocketTransport* self = s_transport;
  u32 id = *ownerWord;
  if (code == SOCKET_NOTIFY_CONNECT_FAILED || code == SOCKET_NOTIFY_CONNECTED)
    id = static_cast<SocketConnectRecord*>(record)->userData;
  CFcServerTable* table = nullptr;
  u32 ip = 0;
  {
    CritSectScope lock(&self->m_lock);
    const auto found = self->m_attempts.find(id);
    if (found == self->m_attempts.end())
      return false;
    Attempt& attempt = found->second;
    ip = attempt.ip;
    table = attempt.closed ? nullptr : self->m_table;
    switch (code) {
      case SOCKET_NOTIFY_CONNECTED:
        attempt.socket = socket;
        attempt.connectId = 0;
        *ownerWord = id;
        if (!table)
          return false;
        break;
      case SOCKET_NOTIFY_CONNECT_FAILED:
      case SOCKET_NOTIFY_DISCONNECTED:
        if (attempt.socket)
          SocketDestroy(attempt.socket);
        if (!attempt.closed)
          self->m_byIp.erase(ip);
        self->m_attempts.erase(found);
        if (self->m_attempts.empty())
          self->m_drained.notify_all();
        break;
      default:
        break;
    }
  }
  if (!table)
    return false;
  const u32 nowMs = ExeTimeGetMs();
  switch (code) {
    case SOCKET_NOTIFY_CONNECTED:
      table->OnConnected(ip, nowMs);
      return true;
    case SOCKET_NOTIFY_CONNECT_FAILED:
    case SOCKET_NOTIFY_DISCONNECTED:
      table->OnDisconnected(ip, nowMs);
      return false;
    case SOCKET_NOTIFY_DATA: {
      auto* data = static_cast<SocketDataRecord*>(record);
      return table->OnData(ip, data->bytes, data->byteCount, &data->bytesConsumed, nowMs);
    }
    default:
      return true;
  }
}
