// Asynchronous TCP sockets. The owner of a connection gives a notify
// procedure and receives, on the socket thread "W9xSock", the connect result,
// the received bytes (which it consumes in whole or in part) and the
// disconnection. Sending never blocks: what the system does not take at once
// is buffered and sent when the socket becomes writable.
#pragma once

#include "base/os/net/addr.h"
#include "base/rtl/types.h"

struct CSocket;

enum ESocketNotify : unsigned {
  SOCKET_NOTIFY_CONNECT_FAILED = 0,
  SOCKET_NOTIFY_CONNECTED = 1,
  SOCKET_NOTIFY_DISCONNECTED = 2,
  SOCKET_NOTIFY_DATA = 4,
  SOCKET_NOTIFY_SEND_DONE = 5,
};

struct SocketConnectRecord {
  u32 userData;
  u32 zero;
  u8 zeros[24];
  SockAddr peer;  // zero when not connected
  u32 firstByte;  // the first of the bytes sent at connect time, 0 when none
};

struct SocketDataRecord {
  u32 zero0;
  u32 zero1;
  u8* bytes;
  u32 byteCount;
  u32 bytesConsumed;  // written by the notify procedure
};

struct SocketSendRecord {
  u32 userData;
  u32 zero0;
  const void* data;
  u32 byteCount;
  u32 zero1;
};

// (socket or null, notify code, record, owner word) -> for CONNECTED, DATA
// and SEND_DONE, false shuts the socket down.
using SocketNotifyProc = bool (*)(CSocket* socket, unsigned code, void* record, u32* ownerWord);

constexpr u32 SOCKET_RECEIVE_BYTES = 2920;

// Starts a connection: 0, or the error of the connect (NET_ERR_WOULD_BLOCK
// when the result comes as a notification). The first bytes are sent as
// soon as the connection is made; buffer sizes of 0 keep the defaults.
u32 SocketConnect(u32* connectionId, const SockAddr* address, SocketNotifyProc notifyProc,
                  u32 userData, const void* firstBytes, u32 firstCount, u32 sendBufferSize,
                  u32 receiveBufferSize);
// Cancels the attempt with this connection id, or with 0 every attempt of
// the notify procedure; a pending attempt reports SOCKET_NOTIFY_CONNECT_FAILED.
void SocketConnectCancel(SocketNotifyProc notifyProc, u32 connectionId);
// False when the socket is disconnected.
bool SocketSend(CSocket* socket, const void* data, u32 bytes);
// Shuts the socket down both ways; with `notify` the owner also gets
// SOCKET_NOTIFY_DISCONNECTED.
void SocketDisconnect(CSocket* socket, bool notify);
// Closes and frees a disconnected (or never connected) socket.
void SocketDestroy(CSocket* socket);
// Flag 0 turns the sending delay (Nagle's algorithm) off.
void SocketSetNoDelay(CSocket* socket, bool flag);
// Ends the socket thread, waiting at most the time-out for it; a thread that
// does not stop is logged and left behind.
void SocketShutdown(u32 timeoutMs);
