// The file client's server table: the file servers found by host-name
// lookups, grouped in three data centres, connected a few at a time, timed
// from the connection attempt to their server info, and the fastest ready
// one kept as the current server, which alone gets requests. Lost, silent
// or faulty servers are dropped and another is selected; everything that
// was in flight is then requested again by the request layer.
//
// The table owns no sockets: it asks a transport to look names up, connect,
// send and disconnect, and the transport reports back through the On*
// entries. The table attaches itself to its transport before it starts its
// first lookups, so that no answer can come back before the transport knows
// where to deliver it. The transport is destroyed first (it closes the connections and
// stops its events), then the table. Servers are known by IPv4 address; a record lives until
// shutdown. One lock guards the table; it is released around every call
// into the request layer (which calls in while holding its own).
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "base/os/critsect.h"
#include "net/filecli/fcapi.h"
#include "net/filecli/fcconn.h"

constexpr u32 FCSRV_HOSTS = 12;
constexpr u32 FCSRV_DATA_CENTRES = 3;
constexpr u16 FCSRV_PORT_DEFAULT = 6112;
constexpr u16 FCSRV_PORT_ALTERNATE = 80;
constexpr u32 FCSRV_TICK_MS = 300;
// Ticks between a new port of the current server and its save (about 5 s).
constexpr u32 FCSRV_PORT_SAVE_TICKS = 17;
// The archive file that keeps the port, a profile: [File] ClientPort=...
constexpr u32 FCSRV_PORT_FILE_ID = 1;

// The port of the last server that became current in an earlier run, as
// saved in the default archive; FCSRV_PORT_DEFAULT when none was saved or
// the saved value is no port (logged). The table is made with it, and the
// login and game servers use it too (FileCliGetPort).
u16 FcSrvReadSavedPort();
// Replaces the port file with one that holds the port; false when it cannot
// be written (logged).
bool FcSrvSavePort(u16 port);

class CFcServerTable;

class IFcTransport {
 public:
  virtual ~IFcTransport() = default;
  // The table that receives the answers; the table's constructor sets it
  // before it makes its first call.
  virtual void Attach(CFcServerTable* table) = 0;
  // Looks up file host number hostIndex + 1; the answer comes through
  // CFcServerTable::OnLookup.
  virtual void Lookup(u32 hostIndex, u16 defaultPort) = 0;
  // Connects and sends the first bytes with the connection; the answer
  // comes through OnConnected or OnDisconnected.
  virtual void Connect(u32 ip, u16 port, const u8* firstBytes, u32 bytes) = 0;
  virtual bool Send(u32 ip, const void* data, u32 bytes) = 0;
  // Shuts the connection down; no OnDisconnected follows.
  virtual void Disconnect(u32 ip) = 0;
};

class CFcServerTable final : public IFileCliServers {
 public:
  CFcServerTable(IFcTransport* transport, u16 port, u32 nowMs);
  ~CFcServerTable() override;

  // IFileCliServers.
  void RequestFiles(const FcRequestEntry* entries, u32 count) override;
  void SendCancel() override;
  void SetBusy(bool busy) override;
  void SetMode(bool slowTransfer) override;
  EFileCliState GetState() override;
  void GetProgress(u32* fileReceived, u32* fileBytes, u64* bytesReceived) override;
  void DisconnectCurrent() override;
  u32 GetPort() override;

  // From the transport.
  void OnLookup(u32 hostIndex, const std::vector<u32>& ips, u32 nowMs);
  void OnConnected(u32 ip, u32 nowMs);
  // A failed attempt or a lost connection.
  void OnDisconnected(u32 ip, u32 nowMs);
  // Received bytes; *consumed of them were used. False when the server was
  // dropped for a protocol fault (the transport closes the socket).
  bool OnData(u32 ip, const u8* bytes, u32 count, u32* consumed, u32 nowMs);
  // Every FCSRV_TICK_MS: lookups and connections while no server is
  // current, keep-alive and silence checks while one is. A server that
  // becomes current on another port than the table's makes its port the
  // table's, saved FCSRV_PORT_SAVE_TICKS ticks later (another change while
  // a save is pending does not put it off: the save writes the port then).
  void Tick(u32 nowMs);
  // Runs Tick once FCSRV_TICK_MS have passed since the last one, or since
  // the table was made; an owner without a timer calls it as often as it
  // likes.
  void TickIfDue(u32 nowMs);

  // For tests and diagnostics.
  u32 CurrentIp();
  u32 ResponseTime(u32 ip);

 private:
  struct Server {
    CFcServerTable* table = nullptr;
    u32 ip = 0;
    u16 port = 0;
    u32 dataCentre = 0;
    bool ready = false;
    bool switchPort = false;
    bool connecting = false;
    bool connected = false;
    u32 responseTime = 0;
    u32 lastAttempt = 0;
    std::unique_ptr<CFcConnection> conn;
  };

  void TickLocked(u32 nowMs);
  void Lookup(bool force, u32 nowMs);
  void Connect(u32 dataCentre, u32 nowMs);
  void Select(u32 nowMs);
  // The current server lost: the request layer is told after the lock is released.
  void Drop(Server* server, u32 nowMs);
  void NotifyServer(u32 programFileId, u32 dependencyFileId, u32 infoValue);
  // Closes a connection or attempt the table itself ends.
  void Close(Server* server);
  Server* Find(u32 ip);

  static bool SendProc(void* user, const void* data, u32 bytes);
  static void InfoProc(void* user);
  static bool FileProc(void* user, u32 fileId, u32 crc, u32 size, std::vector<u8>* data);
  static void CancelProc(void* user, u32 fileId);

  IFcTransport* m_transport;
  CritSect m_lock;
  std::map<u32, Server> m_servers;                    // by IPv4 address
  std::vector<u32> m_dataCentres[FCSRV_DATA_CENTRES];  // addresses in rotation order
  u8 m_hostState[FCSRV_HOSTS];                        // data centre, or resolved
  u32 m_pendingLookups = 0;                           // one bit per host
  u32 m_lastLookup = 0;
  u32 m_pendingConnects = 0;
  u32 m_dcConnections[FCSRV_DATA_CENTRES] = {};
  Server* m_current = nullptr;
  bool m_busy = false;
  bool m_shutdown = false;
  u32 m_mode = 0;
  u16 m_port;
  u32 m_saveCountdown = 0;  // ticks until m_port is saved; 0: no save pending
  u32 m_now = 0;  // the time of the call being handled, for the connection's callbacks
  u32 m_lastTick;  // of TickIfDue
  u32 m_random;
};
