#include "base/os/errdump/crashmail.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "base/os/ospath.h"
#include "platform/net/net.h"
#include "platform/sys/crash.h"

namespace {

constexpr u32 CRASHMAIL_SMTP_PORT = 25;
constexpr u32 CRASHMAIL_RELAY_PORT = 6112;
constexpr u32 CRASHMAIL_REPLY_BYTES = 1460;
constexpr u32 CRASHMAIL_CONNECT_TIMEOUT_MS = 30000;
constexpr u32 CRASHMAIL_STOP_WAIT_MS = 2000;
constexpr u8 CRASHMAIL_NON_SMTP_PORT_BYTE = 0x08;

// The block in the tail of the report buffer.
struct CrashMailBlock {
  const char* text;
  u32 port;
  char host[128];
  char replyAddress[128];
  char subject[512];
  char notes[1554];
};

std::mutex s_lock;
CrashMailSettings s_settings = CrashMailDefaultSettings();
char s_replyAddress[128];  // empty: the fixed sender address

void ICopy(char* dest, size_t chars, const char* source) {
  std::snprintf(dest, chars, "%s", source);
}

// A port number as the C library reads one: decimal, 0x hexadecimal or
// leading-zero octal.
u32 IParsePort(const char* text) {
  return static_cast<u32>(std::strtoul(text, nullptr, 0));
}

}  // namespace

struct CrashMailThreadRecord {
  CrashMailBlock* block = nullptr;
  CrashMailSettings settings{};
  std::thread thread;
  std::mutex lock;
  std::condition_variable done;
  u32 exitCode = CRASHMAIL_STILL_ACTIVE;
  std::atomic<NetSocket> socket{NET_INVALID_SOCKET};
  std::atomic<bool> stop{false};
};

namespace {

bool ISend(NetSocket socket, const char* text) {
  return NetSendAll(socket, text, std::strlen(text));
}

// Sends each text of a null-terminated list in turn.
bool CrashMailSendStrings(NetSocket socket, const char* text, ...) {
  va_list args;
  va_start(args, text);
  bool ok = true;
  for (const char* t = text; t && ok; t = va_arg(args, const char*))
    ok = ISend(socket, t);
  va_end(args);
  return ok;
}

// Sends message text that starts at a line start, doubling a '.' at the
// start of every line so that no line of the text can end the message.
bool ISendStuffed(NetSocket socket, const char* text) {
  const char* run = text;
  bool lineStart = true;
  for (const char* p = text; *p; ++p) {
    if (lineStart && *p == '.') {
      if (!NetSendAll(socket, run, static_cast<size_t>(p - run)) || !ISend(socket, "."))
        return false;
      run = p;
    }
    lineStart = *p == '\n';
  }
  return NetSendAll(socket, run, std::strlen(run));
}

bool ISendMessage(NetSocket socket, const CrashMailBlock& block,
                  const CrashMailSettings& settings) {
  return CrashMailSendStrings(socket, "From: ", settings.sender, " <", settings.sender,
                              ">\r\nTo: ", settings.recipients, "\r\nSubject: ", block.subject,
                              "\r\nContent-Type: text/plain; charset=\"utf-8\"", "\r\n\r\n",
                              nullptr) &&
         ISendStuffed(socket, block.text) && ISend(socket, "\r\n*--> Email from <--*\r\n") &&
         ISendStuffed(socket, block.replyAddress) && ISend(socket, "\r\n\r\n") &&
         ISendStuffed(socket, block.notes) && ISend(socket, "\r\n.\r\n");
}

// Finds a line of the buffer that begins with the pattern ('?' matches any
// character); returns the end of the match, or 0.
u32 IMatch(const char* buffer, u32 bytes, const char* pattern) {
  const u32 length = static_cast<u32>(std::strlen(pattern));
  for (u32 start = 0; start < bytes;) {
    if (bytes - start >= length) {
      u32 i = 0;
      while (i < length && (pattern[i] == '?' || pattern[i] == buffer[start + i]))
        ++i;
      if (i == length)
        return start + length;
    }
    const void* lf = std::memchr(buffer + start, '\n', bytes - start);
    if (!lf)
      break;
    start = static_cast<u32>(static_cast<const char*>(lf) - buffer) + 1;
  }
  return 0;
}

// The exchange after the connection is made: 0 when the server took the
// message, 1 otherwise.
u32 IExchange(NetSocket socket, const CrashMailBlock& block, const CrashMailSettings& settings) {
  char buffer[CRASHMAIL_REPLY_BYTES];
  u32 have = 0;
  u32 state = 0;
  const char* recipient = settings.recipients;
  for (;;) {
    const u32 end = IMatch(buffer, have, state == 4 ? "354 " : "2?? ");
    if (end) {
      std::memmove(buffer, buffer + end, have - end);
      have -= end;
      bool ok = true;
      switch (state) {
        case 0:
          ok = CrashMailSendStrings(socket, "helo ", settings.senderDomain, "\r\n", nullptr);
          state = 1;
          break;
        case 1:
          ok = CrashMailSendStrings(socket, "mail from:<", settings.sender, ">\r\n", nullptr);
          state = 2;
          break;
        case 2: {
          while (*recipient == ' ')
            ++recipient;
          const char* semicolon = std::strchr(recipient, ';');
          const size_t length =
              semicolon ? static_cast<size_t>(semicolon - recipient) : std::strlen(recipient);
          ok = ISend(socket, "rcpt to:<") && NetSendAll(socket, recipient, length) &&
               ISend(socket, ">\r\n");
          if (semicolon) {
            recipient = semicolon + 1;
          } else {
            state = 3;
          }
          break;
        }
        case 3:
          ok = ISend(socket, "data\r\n");
          state = 4;
          break;
        case 4:
          ok = ISendMessage(socket, block, settings);
          state = 5;
          break;
        default:
          ok = ISend(socket, "quit\r\n");
          break;
      }
      if (!ok)
        break;
      continue;
    }
    // No line matches: drop the complete lines and receive more.
    for (u32 i = have; i-- > 0;) {
      if (buffer[i] == '\n') {
        std::memmove(buffer, buffer + i + 1, have - i - 1);
        have -= i + 1;
        break;
      }
    }
    if (have == sizeof(buffer))
      break;
    const long n = NetReceiveBlocking(socket, buffer + have, sizeof(buffer) - have, 0xFFFFFFFF);
    if (n <= 0)
      break;
    have += static_cast<u32>(n);
  }
  return state == 5 ? 0 : 1;
}

u32 ICrashMailRun(const CrashMailBlock& block, const CrashMailSettings& settings,
                  CrashMailThreadRecord* record) {
  // No addresses, no mail: nothing is sent anywhere the settings do not name.
  if (!block.host[0] || !settings.recipients[0] || !settings.sender[0] ||
      !settings.senderDomain[0])
    return 1;
  std::vector<u32> addresses;
  if (NetLookupHost(block.host, &addresses) != NET_ERR_NONE || addresses.empty())
    return 1;
  NetSocket socket = NET_INVALID_SOCKET;
  for (u32 address : addresses) {
    if (record && record->stop)
      return 1;
    int error = 0;
    socket = NetConnectBlocking({address, static_cast<u16>(block.port)},
                                CRASHMAIL_CONNECT_TIMEOUT_MS, &error);
    if (socket != NET_INVALID_SOCKET)
      break;
  }
  if (socket == NET_INVALID_SOCKET)
    return 1;
  if (record) {
    record->socket = socket;
    if (record->stop)
      NetShutdown(socket);
  }
  u32 result = 1;
  const u8 lead = CRASHMAIL_NON_SMTP_PORT_BYTE;
  if (block.port == CRASHMAIL_SMTP_PORT || NetSendAll(socket, &lead, 1))
    result = IExchange(socket, block, settings);
  if (record)
    record->socket = NET_INVALID_SOCKET;
  NetClose(socket);
  return result;
}

void ICrashMailThread(CrashMailThreadRecord* record) {
  SysPrepareThreadForCrash();
  const u32 result = ICrashMailRun(*record->block, record->settings, record);
  std::lock_guard<std::mutex> lock(record->lock);
  record->exitCode = result;
  record->done.notify_all();
}

}  // namespace

CrashMailSettings CrashMailDefaultSettings() {
  CrashMailSettings settings{};
  settings.relayPort = CRASHMAIL_RELAY_PORT;
  return settings;
}

bool CrashMailIsConfigured(const CrashMailSettings& settings) {
  return settings.relayHost[0] && settings.recipients[0] && settings.sender[0] &&
         settings.senderDomain[0];
}

void CrashMailGetSettings(CrashMailSettings* settings) {
  std::lock_guard<std::mutex> lock(s_lock);
  *settings = s_settings;
}

void CrashMailSetSettings(const CrashMailSettings& settings) {
  std::lock_guard<std::mutex> lock(s_lock);
  s_settings = settings;
  // Every text ends within its field.
  s_settings.relayHost[sizeof(s_settings.relayHost) - 1] = 0;
  s_settings.recipients[sizeof(s_settings.recipients) - 1] = 0;
  s_settings.sender[sizeof(s_settings.sender) - 1] = 0;
  s_settings.senderDomain[sizeof(s_settings.senderDomain) - 1] = 0;
}

void ErrorSetMailSender(const char16_t* wideAddress) {
  // The system's 8-bit text, at most 127 characters.
  char address[sizeof(s_replyAddress)];
  StrUnicodeToAnsi(address, wideAddress, sizeof(address));
  std::lock_guard<std::mutex> lock(s_lock);
  std::memcpy(s_replyAddress, address, sizeof(address));
}

HCrashMail CrashMailSend(const char* programName, const char* server, const char* kind,
                         const char* sourcePath, unsigned line, const char* notesUtf8,
                         u32 bufferSize, char* text, bool inlineSend, bool includeReply,
                         u32* inlineResult) {
  const char* sourceName = std::strrchr(sourcePath, '/');
  if (const char* back = std::strrchr(sourcePath, '\\'); back && (!sourceName || back > sourceName))
    sourceName = back;
  sourceName = sourceName ? sourceName + 1 : sourcePath;

  // The block takes the tail of the buffer, aligned to 8; the report ends
  // before it.
  const auto start = reinterpret_cast<uintptr_t>(text) + bufferSize - sizeof(CrashMailBlock);
  auto* block = reinterpret_cast<CrashMailBlock*>(start & ~uintptr_t{7});
  reinterpret_cast<char*>(block)[-1] = 0;
  std::memset(block, 0, sizeof(*block));
  block->text = text;

  ICopy(block->host, sizeof(block->host), server);
  block->port = CRASHMAIL_SMTP_PORT;
  if (char* colon = std::strchr(block->host, ':')) {
    *colon = 0;
    block->port = IParsePort(colon + 1);
  }

  CrashMailSettings settings;
  {
    std::lock_guard<std::mutex> lock(s_lock);
    settings = s_settings;
    ICopy(block->replyAddress, sizeof(block->replyAddress),
          includeReply && s_replyAddress[0] ? s_replyAddress : settings.sender);
  }
  const bool notes = notesUtf8 && notesUtf8[0];
  std::snprintf(block->subject, sizeof(block->subject), "Error:%s %s (%s:%u)%s", kind, programName,
                sourceName, line, notes ? " (notes)" : "");
  if (notes)
    std::snprintf(block->notes, sizeof(block->notes), "User notes:\r\n%s\r\n", notesUtf8);

  if (inlineSend) {
    const u32 result = ICrashMailRun(*block, settings, nullptr);
    if (inlineResult)
      *inlineResult = result;
    return nullptr;
  }
  auto* record = new CrashMailThreadRecord;
  record->block = block;
  record->settings = settings;
  record->thread = std::thread(ICrashMailThread, record);
  return record;
}

bool CrashMailIsDone(HCrashMail thread, u32* exitCode) {
  if (!thread) {
    *exitCode = 0;
    return true;
  }
  std::lock_guard<std::mutex> lock(thread->lock);
  *exitCode = thread->exitCode;
  return thread->exitCode != CRASHMAIL_STILL_ACTIVE;
}

bool CrashMailWait(HCrashMail thread, u32 ms) {
  if (!thread)
    return true;
  std::unique_lock<std::mutex> lock(thread->lock);
  return thread->done.wait_for(lock, std::chrono::milliseconds(ms),
                               [thread] { return thread->exitCode != CRASHMAIL_STILL_ACTIVE; });
}

bool CrashMailStop(HCrashMail thread) {
  if (!thread)
    return true;
  thread->stop = true;
  const NetSocket socket = thread->socket.load();
  if (socket != NET_INVALID_SOCKET)
    NetShutdown(socket);
  if (!CrashMailWait(thread, CRASHMAIL_STOP_WAIT_MS)) {
    // Still inside a host lookup or a connect: leave it to the process's end.
    thread->thread.detach();
    return false;
  }
  thread->thread.join();
  delete thread;
  return true;
}
