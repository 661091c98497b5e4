// The server side of a message connection, for the stand-in servers and
// tests: answers the client's key exchange, decodes the client's messages by
// the channel's send table and encodes replies by its receive table. It owns
// no socket: bytes come in through MsgPeerReceive and leave through the
// writer it was given.
#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "base/rtl/types.h"
#include "net/msg/msgcodec.h"
#include "net/msg/msgutil.h"

class MsgChannel;

// A decoded client message; 0 drops the connection.
using MsgPeerHandler = int (*)(void* param, const void* msg);

struct MsgPeer;

// The servers' private value (64 bytes, little-endian) that belongs to the
// public value of the client's key block. The default matches the default
// key block; a deployment with its own block sets its own value.
void MsgPeerSetPrivateValue(const u8* privateValue);

// Null when the channel is not registered.
MsgPeer* MsgPeerCreate(u32 channelId, MsgWriteProc write, void* writeCtx, MsgPeerHandler handler,
                       void* param);
void MsgPeerDestroy(MsgPeer* peer);
// Feeds received bytes; 0 when the connection must be dropped (logged).
int MsgPeerReceive(MsgPeer* peer, const void* data, u32 bytes);
bool MsgPeerIsEncrypted(const MsgPeer* peer);
// Encodes a reply by the channel's receive table; dropped before the key
// exchange has completed.
void MsgPeerSend(MsgPeer* peer, u32 bytes, const void* msg);
void MsgPeerFlush(MsgPeer* peer);
// Refuses the key exchange with an error code.
void MsgPeerRefuse(MsgPeer* peer, u32 code);

// A loopback listener: accepts connections on 127.0.0.1 and runs one reader
// thread per connection that feeds a peer and flushes its replies after
// every received block. The factory makes the peer of a
// new connection from its writer (which sends on the connection's socket).
class CMsgPeerListener {
 public:
  using Factory = std::function<MsgPeer*(MsgWriteProc write, void* writeCtx)>;
  // Port 0 picks a free port.
  CMsgPeerListener(u16 port, Factory factory);
  ~CMsgPeerListener();
  CMsgPeerListener(const CMsgPeerListener&) = delete;
  CMsgPeerListener& operator=(const CMsgPeerListener&) = delete;
  u16 Port() const { return m_port; }

 private:
  struct Conn;
  void AcceptLoop();
  static void ReadLoop(Conn* conn);
  static void Write(void* ctx, const u8* data, u32 bytes);

  int m_fd = -1;
  u16 m_port = 0;
  Factory m_factory;
  std::atomic<bool> m_stop{false};
  std::thread m_acceptThread;
  std::vector<Conn*> m_conns;
};
