#include "base/os/net/addr.h"

#include <arpa/inet.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/os/critsect.h"
#include "base/os/errdump/ederror.h"
#include "base/os/exe/io.h"
#include "base/os/exe/thread.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "platform/net/net.h"
#include "platform/sys/event.h"
#include "platform/sys/thread.h"

namespace {

constexpr unsigned ADDR_NAME_CHARS = 128;
constexpr u32 ADDR_MSG_QUIT = 0x8000;      // leave the message loop
constexpr u32 ADDR_MSG_COMPLETE = 0x8001;  // a lookup has an answer
constexpr u32 ADDR_MSG_WAKE = 0x8002;      // a new request is waiting
constexpr int ADDR_ERROR_CANCELLED = 10004;

struct Lookup {
  u32 cancelId;
  u32 request;  // the resolver request (0 when none)
  bool answered;
  AddrLookupProc lookupProc;
  u32 port;
  u32 userData;
  char16_t name[ADDR_NAME_CHARS];
  char ansiName[ADDR_NAME_CHARS];
  std::vector<u32> addresses;  // host order
  int error;
};

CritSect s_lookupLock;
std::vector<Lookup*> s_pending;
SysThread* s_lookupThread;
// Set by the lookup thread while its starter waits under the lock.
std::atomic<NetWindow*> s_lookupWindow{nullptr};
u32 s_nextLookupCancelId = 1;
u32 s_nextRequest = 1;

bool IIsSpace(char16_t c) {
  return (c >= 9 && c <= 13) || c == ' ';
}

// Reads an unsigned number in any C base from 8-bit text.
bool IReadNumber(const char* text, const char** end, unsigned long* value) {
  if (*text < '0' || *text > '9')
    return false;
  char* stop = nullptr;
  *value = std::strtoul(text, &stop, 0);
  *end = stop;
  return stop != text;
}

// Completes a lookup outside the lock and frees it.
void ICompleteLookup(Lookup* lookup, int error) {
  std::vector<SockAddr> addrs;
  if (!error) {
    for (u32 address : lookup->addresses) {
      SockAddr addr;
      AddrFromIpv4(&addr, address, lookup->port);
      addrs.push_back(addr);
    }
  }
  lookup->lookupProc(lookup->userData, lookup->name, static_cast<unsigned>(addrs.size()),
                     addrs.empty() ? nullptr : addrs.data());
  delete lookup;
}

// Takes the pending lookup with this request (a cancelled one for 0) off
// the list. Lock held.
Lookup* IUnlink(u32 request, bool answeredOnly) {
  for (size_t i = 0; i < s_pending.size(); ++i) {
    Lookup* lookup = s_pending[i];
    if (lookup->request == request && (!answeredOnly || lookup->answered)) {
      s_pending.erase(s_pending.begin() + static_cast<long>(i));
      lookup->request = 0;
      return lookup;
    }
  }
  return nullptr;
}

// Resolves the oldest unanswered request; false when there is none.
bool IResolveOne() {
  char name[ADDR_NAME_CHARS];
  u32 request = 0;
  {
    CritSectScope lock(&s_lookupLock);
    for (Lookup* lookup : s_pending) {
      if (lookup->request && !lookup->answered) {
        request = lookup->request;
        std::memcpy(name, lookup->ansiName, sizeof(name));
        break;
      }
    }
  }
  if (!request)
    return false;
  std::vector<u32> addresses;
  const int error = NetLookupHost(name, &addresses);
  CritSectScope lock(&s_lookupLock);
  for (Lookup* lookup : s_pending) {
    if (lookup->request == request) {
      lookup->answered = true;
      lookup->addresses = std::move(addresses);
      lookup->error = error;
      NetWindowPost(s_lookupWindow, ADDR_MSG_COMPLETE, request, 0);
      break;
    }
  }
  return true;
}

u32 ILookupThread(ThreadRecord* thread) {
  void* param = thread->param;
  NetWindow* window = NetWindowCreate();
  s_lookupWindow = window;
  SysEventSet(static_cast<SysEvent*>(param));
  for (;;) {
    NetMessage message;
    if (!NetWindowPeek(window, &message)) {
      if (IResolveOne())
        continue;
      message = NetWindowGet(window);
    }
    if (message.id == ADDR_MSG_QUIT)
      break;
    if (message.id != ADDR_MSG_COMPLETE)
      continue;
    Lookup* lookup;
    {
      CritSectScope lock(&s_lookupLock);
      lookup = IUnlink(static_cast<u32>(message.param1), message.param1 != 0);
    }
    if (lookup)
      ICompleteLookup(lookup, message.param1 ? lookup->error : ADDR_ERROR_CANCELLED);
  }
  // Whatever is still pending fails.
  for (;;) {
    Lookup* lookup = nullptr;
    {
      CritSectScope lock(&s_lookupLock);
      if (!s_pending.empty()) {
        lookup = s_pending.front();
        s_pending.erase(s_pending.begin());
      }
    }
    if (!lookup)
      break;
    ICompleteLookup(lookup, ADDR_ERROR_CANCELLED);
  }
  CritSectScope lock(&s_lookupLock);
  s_lookupWindow = nullptr;
  NetWindowDestroy(window);
  return 0;
}

// Starts the lookup thread. Lock held.
void IStartLookupThread() {
  if (s_lookupThread && !s_lookupWindow) {
    // A thread whose shutdown timed out has ended since: it clears the
    // window last, under the lock, so it is about to return.
    SysThreadWait(s_lookupThread, SYS_INFINITE, nullptr);
    SysThreadClose(s_lookupThread);
    s_lookupThread = nullptr;
  }
  if (s_lookupThread)
    return;
  SysEvent* ready = SysEventCreate(true, false);
  if (!ready)
    ErrorAssert("CreateEvent", __FILE__, __LINE__);
  s_lookupThread = ThreadCreate(ILookupThread, ready, u"ExeLookup");
  ASSERT(s_lookupThread);
  SysEventWait(ready, SYS_INFINITE);
  SysEventClose(ready);
  ASSERT(s_lookupWindow);
}

}  // namespace

void AddrFromIpv4(SockAddr* addr, u32 hostOrderAddress, unsigned port) {
  std::memset(addr, 0, sizeof(*addr));
  addr->family = SOCKADDR_FAMILY_IPV4;
  addr->port = htons(static_cast<u16>(port));
  addr->address = htonl(hostOrderAddress);
}

u32 AddrGetIpv4(const SockAddr* addr) {
  return ntohl(addr->address);
}

bool AddrFromString(SockAddr* addr, const char16_t* text, unsigned defaultPort) {
  ASSERT(addr);
  ASSERTMSG(text, "str");
  std::memset(addr, 0, sizeof(*addr));
  while (IIsSpace(*text))
    ++text;
  // The digits, dots and port are ASCII; anything else ends or fails.
  char ansi[64];
  unsigned n = 0;
  for (; text[n] && n + 1 < sizeof(ansi); ++n)
    ansi[n] = text[n] < 0x80 ? static_cast<char>(text[n]) : '\x7f';
  ansi[n] = 0;

  const char* p = ansi;
  u32 address = 0;
  for (int part = 0;; ++part) {
    unsigned long value;
    if (part == 4 || !IReadNumber(p, &p, &value) || value >= 256)
      return false;
    address |= static_cast<u32>(value) << (24 - 8 * part);
    if (!*p || *p == ':' || IIsSpace(static_cast<unsigned char>(*p)))
      break;
    if (*p++ != '.')
      return false;
  }
  if (!address)
    return false;
  unsigned long port = defaultPort;
  if (*p == ':') {
    ++p;
    port = std::strtoul(p, nullptr, 0);
  }
  if (port < 1 || port > 65535)
    return false;
  AddrFromIpv4(addr, address, static_cast<unsigned>(port));
  return true;
}

unsigned AddrToString(const SockAddr* addr, char16_t* out, unsigned chars, unsigned format) {
  ASSERTMSG(out, "str");
  ASSERTMSG(format < 2, "format < arrsize(s_fmts)");
  const u32 a = AddrGetIpv4(addr);
  return static_cast<unsigned>(
      format == 0
          ? StrPrintf(out, chars, u"%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255)
          : StrPrintf(out, chars, u"%u.%u.%u.%u:%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255,
                      a & 255, AddrGetPort(addr)));
}

int AddrCompare(const SockAddr* a, const SockAddr* b) {
  // The network-order bytes read as little-endian words.
  if (a->address != b->address)
    return a->address < b->address ? -1 : 1;
  const int diff = static_cast<int>(a->port) - static_cast<int>(b->port);
  return diff < 0 ? -1 : diff > 0 ? 1 : 0;
}

bool AddrIsEqualIp(const SockAddr* a, const SockAddr* b) {
  return a->address == b->address;
}

unsigned AddrGetPort(const SockAddr* addr) {
  return ntohs(addr->port);
}

void AddrSetPort(SockAddr* addr, unsigned port) {
  addr->port = htons(static_cast<u16>(port));
}

void AddrLookup(u32* cancelId, AddrLookupProc lookupProc, const char16_t* name,
                unsigned defaultPort, u32 userData) {
  ASSERT(lookupProc);
  ASSERT(name);
  IoInitialize();
  auto* lookup = new Lookup{};
  // The 8-bit name; a port after the first ':' wins when it is not 0.
  unsigned n = 0;
  for (; name[n] && n + 1 < ADDR_NAME_CHARS; ++n)
    lookup->ansiName[n] = name[n] < 0x80 ? static_cast<char>(name[n]) : '?';
  lookup->ansiName[n] = 0;
  lookup->port = defaultPort;
  if (char* colon = std::strchr(lookup->ansiName, ':')) {
    const unsigned long port = std::strtoul(colon + 1, nullptr, 0);
    if (port)
      lookup->port = static_cast<u32>(port);
    *colon = 0;
  }
  lookup->lookupProc = lookupProc;
  lookup->userData = userData;
  for (n = 0; name[n] && n + 1 < ADDR_NAME_CHARS; ++n)
    lookup->name[n] = name[n];
  lookup->name[n] = 0;

  CritSectScope lock(&s_lookupLock);
  IStartLookupThread();
  s_pending.push_back(lookup);
  ASSERT(s_nextLookupCancelId & 1);
  s_nextLookupCancelId += 2;
  lookup->cancelId = s_nextLookupCancelId;
  if (cancelId)
    *cancelId = s_nextLookupCancelId;
  lookup->request = s_nextRequest++;
  if (!s_nextRequest)
    s_nextRequest = 1;
  NetWindowPost(s_lookupWindow, ADDR_MSG_WAKE, 0, 0);
}

void AddrLookupCancel(AddrLookupProc lookupProc, u32 cancelId) {
  CritSectScope lock(&s_lookupLock);
  for (Lookup* lookup : s_pending) {
    if ((lookupProc && lookup->lookupProc != lookupProc) ||
        (cancelId && lookup->cancelId != cancelId) || !lookup->request)
      continue;
    lookup->request = 0;
    NetWindowPost(s_lookupWindow, ADDR_MSG_COMPLETE, 0, 0);
  }
}

void AddrShutdown(u32 timeoutMs) {
  SysThread* thread;
  {
    CritSectScope lock(&s_lookupLock);
    thread = s_lookupThread;
    if (!thread)
      return;
    // After a shutdown that timed out the thread may have ended since.
    if (s_lookupWindow)
      NetWindowPost(s_lookupWindow, ADDR_MSG_QUIT, 0, 0);
  }
  if (!SysThreadWait(thread, timeoutMs, nullptr)) {
    // Stuck in a host lookup: exit goes on without it. It stays known, so
    // that a later shutdown or lookup waits for it to end.
    LogPrintfAnsi(2, "Lookup exit: thread ExeLookup did not stop");
    return;
  }
  SysThreadClose(thread);
  CritSectScope lock(&s_lookupLock);
  s_lookupThread = nullptr;
  ASSERT(!s_lookupWindow);
}
