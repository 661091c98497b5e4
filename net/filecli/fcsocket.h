// The server table's transport over the OS layer's host lookups and
// asynchronous sockets. File host number n is "File<n>" under the game's
// base domain, unless a fixed host ("name" or "name:port") is given, which
// then stands for every host number (test set-ups and private servers).
// One instance per process; events run on the lookup and socket threads.
// The owner destroys it before the server table: its destructor ends the
// lookup and socket threads, so that no event reaches the table after.
#pragma once

#include <condition_variable>
#include <map>
#include <string>

#include "base/os/critsect.h"
#include "base/os/net/addr.h"
#include "net/filecli/fcsrv.h"

struct CSocket;

class CFcSocketTransport final : public IFcTransport {
 public:
  CFcSocketTransport(u32 hostNameFlags, std::u16string fixedHost);
  // Cancels lookups and attempts and closes every connection.
  ~CFcSocketTransport() override;
  void Attach(CFcServerTable* table) override;

  void Lookup(u32 hostIndex, u16 defaultPort) override;
  void Connect(u32 ip, u16 port, const u8* firstBytes, u32 bytes) override;
  bool Send(u32 ip, const void* data, u32 bytes) override;
  void Disconnect(u32 ip) override;

 private:
  struct Attempt {
    u32 ip = 0;
    u32 connectId = 0;
    CSocket* socket = nullptr;
    bool closed = false;  // ended by the table; its events are not passed on
  };

  static void OnLookup(u32 hostIndex, const char16_t* name, unsigned count,
                       const SockAddr* addresses);
  static bool OnSocket(CSocket* socket, unsigned code, void* record, u32* ownerWord);

  u32 m_hostNameFlags;
  std::u16string m_fixedHost;
  CFcServerTable* m_table = nullptr;
  CritSect m_lock;
  std::map<u32, Attempt> m_attempts;  // by attempt id
  std::map<u32, u32> m_byIp;          // the open attempt of each address
  std::condition_variable_any m_drained;  // the last attempt is gone
};
