#include "base/os/net/socket.h"

#include <arpa/inet.h>

#include <cstring>
#include <deque>
#include <vector>

#include "base/os/critsect.h"
#include "base/os/errdump/ederror.h"
#include "base/os/exe/io.h"
#include "base/os/exe/thread.h"
#include "base/rtl/log.h"
#include "platform/net/net.h"
#include "platform/sys/event.h"
#include "platform/sys/thread.h"

namespace {

// Messages of the socket thread's queue.
constexpr u32 SOCKET_MSG_CLOSE = 0x0010;         // end the message loop
constexpr u32 SOCKET_MSG_CONNECT_DONE = 0x0400;  // connect completion (cancel)
constexpr u32 SOCKET_MSG_SEND_DONE = 0x0401;     // send completion
constexpr u32 SOCKET_MSG_FIRST = 0x8000;         // socket events from here
constexpr u32 SOCKET_MSG_LAST = 0xBFFF;

constexpr u32 SOCKET_FLAG_CONNECTED = 1;
constexpr u32 SOCKET_FLAG_DISCONNECTED = 2;

enum ECommandCode : u32 { COMMAND_CONNECT = 0, COMMAND_SEND = 1 };

struct Command {
  u32 code;
  u32 userData;
  u32 firstByte;  // connect: the first byte sent at connect time
  const void* data;
  u32 bytes;
};

struct SocketEntry {
  u32 connectionId;
  NetSocket handle;
  u32 messageId;
  CSocket* socket;
  SocketNotifyProc notifyProc;
};

CritSect s_socketLock;
std::vector<SocketEntry> s_sockets;
NetWindow* s_window;
SysThread* s_socketThread;
SysEvent* s_readyEvent;
u32 s_nextConnectionId = 1;
u32 s_socketCounter;

}  // namespace

struct CSocket {
  CritSect lock;
  std::deque<Command> commands;
  std::vector<u8> sendBuffer;
  u32 messageId = 0;
  SocketNotifyProc notifyProc = nullptr;
  u32 connectionId = 0;
  NetSocket handle = NET_INVALID_SOCKET;
  u32 flags = 0;
  u8 receiveBuffer[SOCKET_RECEIVE_BYTES];
  u32 received = 0;
  u32 ownerWord = 0;

  bool IsConnected() const { return flags & SOCKET_FLAG_CONNECTED; }
  bool IsDisconnected() const { return flags & SOCKET_FLAG_DISCONNECTED; }
};

namespace {

void IPostClose(CSocket* socket) {
  CritSectScope lock(&s_socketLock);
  if (s_window)
    NetWindowPost(s_window, socket->messageId, static_cast<std::uintptr_t>(socket->handle),
                  NetMakeEventParam(NET_EVENT_CLOSE, 0));
}

void IRemoveEntry(CSocket* socket) {
  CritSectScope lock(&s_socketLock);
  for (size_t i = 0; i < s_sockets.size(); ++i) {
    if (s_sockets[i].socket == socket) {
      s_sockets.erase(s_sockets.begin() + static_cast<long>(i));
      return;
    }
  }
}

void IFree(CSocket* socket) {
  IRemoveEntry(socket);
  if (socket->handle != NET_INVALID_SOCKET)
    NetClose(socket->handle);
  delete socket;
}

// Takes the first command of a code off the socket's list.
bool ITakeCommand(CSocket* socket, u32 code, Command* command) {
  CritSectScope lock(&socket->lock);
  for (auto it = socket->commands.begin(); it != socket->commands.end(); ++it) {
    if (it->code == code) {
      *command = *it;
      socket->commands.erase(it);
      return true;
    }
  }
  return false;
}

void IConnectCompletion(CSocket* socket) {
  if (socket->IsConnected())
    return;
  Command command;
  if (!ITakeCommand(socket, COMMAND_CONNECT, &command))
    return;
  int error = NetGetPendingError(socket->handle);
  SocketConnectRecord record{};
  record.userData = command.userData;
  record.firstByte = command.firstByte;
  NetEndpoint peer;
  if (NetGetPeer(socket->handle, &peer) == NET_ERR_NONE)
    AddrFromIpv4(&record.peer, peer.address, peer.port);
  else
    error = NET_ERR_NOT_CONNECTED;
  if (error) {
    // The attempt is gone before its owner hears of it; the owner never sees
    // a socket whose connect failed.
    std::memset(&record.peer, 0, sizeof(record.peer));
    const SocketNotifyProc notifyProc = socket->notifyProc;
    u32 ownerWord = socket->ownerWord;
    IFree(socket);
    notifyProc(nullptr, SOCKET_NOTIFY_CONNECT_FAILED, &record, &ownerWord);
    return;
  }
  {
    // Connected before the owner hears of it, so that the owner may use
    // the socket from another thread at once.
    CritSectScope lock(&socket->lock);
    socket->flags |= SOCKET_FLAG_CONNECTED;
  }
  const bool keep =
      socket->notifyProc(socket, SOCKET_NOTIFY_CONNECTED, &record, &socket->ownerWord);
  if (!keep) {
    NetShutdown(socket->handle);
    IPostClose(socket);
  }
}

void ISendCompletion(CSocket* socket) {
  Command command;
  for (;;) {
    {
      CritSectScope lock(&socket->lock);
      if (socket->commands.empty())
        return;
      command = socket->commands.front();
      if (command.code != COMMAND_SEND) {
        ErrorAssert("No valid case for switch variable 'command->code'", __FILE__, __LINE__);
      }
      socket->commands.pop_front();
    }
    SocketSendRecord record{command.userData, 0, command.data, command.bytes, 0};
    if (!socket->notifyProc(socket, SOCKET_NOTIFY_SEND_DONE, &record, &socket->ownerWord)) {
      NetShutdown(socket->handle);
      return;
    }
  }
}

void IDisconnectProcessing(CSocket* socket) {
  if (!socket->IsConnected()) {
    IConnectCompletion(socket);
    return;
  }
  if (socket->IsDisconnected())
    return;
  ISendCompletion(socket);
  IRemoveEntry(socket);
  {
    CritSectScope lock(&socket->lock);
    socket->flags |= SOCKET_FLAG_DISCONNECTED;
  }
  socket->notifyProc(socket, SOCKET_NOTIFY_DISCONNECTED, nullptr, &socket->ownerWord);
}

void IRead(CSocket* socket) {
  for (;;) {
    std::size_t got = 0;
    const int error = NetReceive(socket->handle, socket->receiveBuffer + socket->received,
                                 SOCKET_RECEIVE_BYTES - socket->received, &got);
    if (error == NET_ERR_WOULD_BLOCK)
      return;
    if (error || !got) {
      // The peer closed, an error, or a full buffer that nobody consumes.
      NetShutdown(socket->handle);
      IPostClose(socket);
      IDisconnectProcessing(socket);
      return;
    }
    socket->received += static_cast<u32>(got);
    SocketDataRecord record{0, 0, socket->receiveBuffer, socket->received, 0};
    const bool keep = socket->notifyProc(socket, SOCKET_NOTIFY_DATA, &record, &socket->ownerWord);
    if (record.bytesConsumed >= socket->received) {
      socket->received = 0;
    } else if (record.bytesConsumed) {
      std::memmove(socket->receiveBuffer, socket->receiveBuffer + record.bytesConsumed,
                   socket->received - record.bytesConsumed);
      socket->received -= record.bytesConsumed;
    }
    if (!keep) {
      NetShutdown(socket->handle);
      return;
    }
  }
}

void IWrite(CSocket* socket) {
  bool failed = false;
  {
    CritSectScope lock(&socket->lock);
    if (!socket->IsConnected() || socket->IsDisconnected() || socket->sendBuffer.empty())
      return;
    std::size_t sent = 0;
    const int error =
        NetSend(socket->handle, socket->sendBuffer.data(), socket->sendBuffer.size(), &sent);
    if (error && error != NET_ERR_WOULD_BLOCK)
      failed = true;
    else
      socket->sendBuffer.erase(socket->sendBuffer.begin(),
                               socket->sendBuffer.begin() + static_cast<long>(sent));
  }
  if (failed) {
    NetShutdown(socket->handle);
    IPostClose(socket);
    IDisconnectProcessing(socket);
  }
}

// The socket of an entry by connection id or by message id and handle.
CSocket* IFindByConnection(u32 connectionId) {
  CritSectScope lock(&s_socketLock);
  for (const SocketEntry& entry : s_sockets) {
    if (entry.connectionId == connectionId)
      return entry.socket;
  }
  return nullptr;
}

CSocket* IFindByMessage(u32 messageId, NetSocket handle) {
  CritSectScope lock(&s_socketLock);
  for (const SocketEntry& entry : s_sockets) {
    if (entry.messageId == messageId && entry.handle == handle)
      return entry.socket;
  }
  return nullptr;
}

void IDispatch(const NetMessage& message) {
  if (message.id == SOCKET_MSG_CONNECT_DONE || message.id == SOCKET_MSG_SEND_DONE) {
    if (CSocket* socket = IFindByConnection(static_cast<u32>(message.param1))) {
      if (message.id == SOCKET_MSG_CONNECT_DONE)
        IConnectCompletion(socket);
      else
        ISendCompletion(socket);
    }
    return;
  }
  if (message.id < SOCKET_MSG_FIRST || message.id > SOCKET_MSG_LAST)
    return;
  CSocket* object = IFindByMessage(message.id, static_cast<NetSocket>(message.param1));
  ASSERT(!object || !object->IsDisconnected());
  if (!object)
    return;
  switch (message.param2 & 0xFFFF) {
    case NET_EVENT_READ:
      IRead(object);
      break;
    case NET_EVENT_WRITE:
      IWrite(object);
      break;
    case NET_EVENT_CONNECT:
      IConnectCompletion(object);
      break;
    case NET_EVENT_CLOSE:
      IDisconnectProcessing(object);
      break;
  }
}

u32 ISocketThread(ThreadRecord* thread) {
  void* param = thread->param;
  NetWindow* window = NetWindowCreate();
  {
    CritSectScope lock(&s_socketLock);
    s_window = window;
  }
  SysEventSet(static_cast<SysEvent*>(param));
  for (;;) {
    const NetMessage message = NetWindowGet(window);
    if (message.id == SOCKET_MSG_CLOSE)
      break;
    IDispatch(message);
  }
  NetWindowDestroy(window);
  return 0;
}

// Starts the socket thread when there is no window.
void IStartSocketThread() {
  CritSectScope lock(&s_socketLock);
  if (s_window)
    return;
  if (!s_socketThread) {
    ASSERT(!s_readyEvent);
    s_readyEvent = SysEventCreate(true, false);
    s_socketThread = ThreadCreate(ISocketThread, s_readyEvent, u"W9xSock");
    ASSERT(s_socketThread);
  }
  SysEvent* ready = s_readyEvent;
  CritSectLeave(&s_socketLock);
  SysEventWait(ready, SYS_INFINITE);
  CritSectEnter(&s_socketLock);
}

}  // namespace

u32 SocketConnect(u32* connectionId, const SockAddr* address, SocketNotifyProc notifyProc,
                  u32 userData, const void* firstBytes, u32 firstCount, u32 sendBufferSize,
                  u32 receiveBufferSize) {
  IoInitialize();
  IStartSocketThread();
  int error = NET_ERR_NONE;
  const NetSocket handle = NetSocketCreate(sendBufferSize, receiveBufferSize, &error);
  if (handle == NET_INVALID_SOCKET)
    return static_cast<u32>(error);

  auto* socket = new CSocket;
  socket->handle = handle;
  socket->notifyProc = notifyProc;
  {
    CritSectScope lock(&s_socketLock);
    socket->connectionId = s_nextConnectionId;
    s_nextConnectionId = s_nextConnectionId == 0xFFFFFFFF ? 1 : s_nextConnectionId + 1;
    socket->messageId = SOCKET_MSG_FIRST | (s_socketCounter++ & 0x3FFF);
    s_sockets.push_back({socket->connectionId, handle, socket->messageId, socket, notifyProc});
  }
  if (connectionId)
    *connectionId = socket->connectionId;

  const u8* first = static_cast<const u8*>(firstBytes);
  socket->commands.push_back({COMMAND_CONNECT, userData, firstCount ? first[0] : 0u, nullptr, 0});
  if (firstCount)
    SocketSend(socket, firstBytes, firstCount);

  NetWindow* window;
  {
    CritSectScope lock(&s_socketLock);
    window = s_window;
  }
  NetAsyncSelect(handle, window, socket->messageId);
  NetEndpoint peer{ntohl(address->address), ntohs(address->port)};
  const int result = NetConnect(handle, peer);
  // An attempt that fails at once gets no notification: its record goes now.
  if (result != NET_ERR_NONE && result != NET_ERR_WOULD_BLOCK)
    IFree(socket);
  return static_cast<u32>(result);
}

void SocketConnectCancel(SocketNotifyProc notifyProc, u32 connectionId) {
  CritSectScope lock(&s_socketLock);
  if (!s_window)
    return;
  for (const SocketEntry& entry : s_sockets) {
    if (connectionId ? entry.connectionId == connectionId : entry.notifyProc == notifyProc)
      NetWindowPost(s_window, SOCKET_MSG_CONNECT_DONE, entry.connectionId, 0);
  }
}

bool SocketSend(CSocket* socket, const void* data, u32 bytes) {
  // The socket thread sets the flags under the socket's lock when the peer
  // goes; read them under it too.
  CritSectScope lock(&socket->lock);
  if (socket->IsDisconnected())
    return false;
  const u8* p = static_cast<const u8*>(data);
  std::size_t sent = 0;
  if (socket->IsConnected() && socket->sendBuffer.empty()) {
    if (NetSend(socket->handle, p, bytes, &sent) != NET_ERR_NONE)
      sent = 0;
  }
  socket->sendBuffer.insert(socket->sendBuffer.end(), p + sent, p + bytes);
  return true;
}

void SocketDisconnect(CSocket* socket, bool notify) {
  if (socket->handle == NET_INVALID_SOCKET)
    return;
  NetShutdown(socket->handle);
  if (notify)
    IPostClose(socket);
}

void SocketDestroy(CSocket* socket) {
  ASSERTMSG(socket->IsDisconnected() || !socket->IsConnected(),
            "IsDisconnected() || !IsConnected()");
  IFree(socket);
}

void SocketSetNoDelay(CSocket* socket, bool flag) {
  NetSetNoDelay(socket->handle, !flag);
}

void SocketShutdown(u32 timeoutMs) {
  SysThread* thread;
  {
    CritSectScope lock(&s_socketLock);
    if (s_window)
      NetWindowPost(s_window, SOCKET_MSG_CLOSE, 0, 0);
    s_window = nullptr;
    thread = s_socketThread;
    s_socketThread = nullptr;
  }
  bool stopped = true;
  if (thread) {
    stopped = SysThreadWait(thread, timeoutMs, nullptr);
    if (!stopped)
      LogPrintfAnsi(2, "Socket exit: thread W9xSock did not stop");
    // Only this reference goes: a thread that is stuck keeps its own.
    SysThreadClose(thread);
  }
  CritSectScope lock(&s_socketLock);
  if (s_readyEvent) {
    // The thread only sets its start event: once it is set, or the thread
    // has ended, it may go. A thread that is stuck before its start keeps it.
    if (stopped || SysEventWait(s_readyEvent, 0))
      SysEventClose(s_readyEvent);
    s_readyEvent = nullptr;
  }
}
