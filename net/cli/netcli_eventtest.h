// The fixture of the network client's tests: an event context whose start
// runs NetCliInitialize, a record of the events the client posted, and
// stepping of the context until an awaited event arrives.
#pragma once

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/os/exe/io.h"
#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/event/eventtest_util.h"
#include "net/cli/gcinternal.h"
#include "net/cli/netcli.h"

// A data archive in a private folder, the default archive while it lives.
// The client must be shut down before it goes.
class CClientArchive {
 public:
  CClientArchive() {
    char dir[] = "/tmp/netcliarcXXXXXX";
    if (!::mkdtemp(dir))
      return;
    m_dir = dir;
    const std::string path = m_dir + "/Qv.dat";
    const std::u16string wide(path.begin(), path.end());
    m_archive = FileOpenArchive(wide.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    if (m_archive)
      FileSetDefaultArchive(m_archive);
  }
  ~CClientArchive() {
    if (m_archive)
      HandleClose(m_archive);
    IoDestroy(IO_EXIT_TIMEOUT_MS);
    if (!m_dir.empty())
      std::filesystem::remove_all(m_dir);
  }
  CClientArchive(const CClientArchive&) = delete;
  CClientArchive& operator=(const CClientArchive&) = delete;

  bool Ok() const { return m_archive != nullptr; }
  void Put(u32 fileId, u8 stream, const std::vector<u8>& bytes) {
    GcArchiveWrite(fileId, stream, bytes.data(), static_cast<u32>(bytes.size()));
  }
  // The stream's bytes; `exists` (optional) tells a missing stream.
  std::vector<u8> Get(u32 fileId, u8 stream, bool* exists = nullptr) {
    std::vector<u8> bytes;
    const bool found = GcArchiveRead(fileId, stream, &bytes);
    if (exists)
      *exists = found;
    return bytes;
  }

 private:
  std::string m_dir;
  HArchive m_archive = nullptr;
};

// Collects the log lines written while it lives.
class CLogLines {
 public:
  CLogLines() : m_queue(LogQueueCreate(0)) {}
  ~CLogLines() { LogQueueDestroy(m_queue); }
  CLogLines(const CLogLines&) = delete;
  CLogLines& operator=(const CLogLines&) = delete;
  // True when a line written so far contains the text.
  bool Has(const std::string& text) {
    u32 severity = 0;
    while (const char16_t* line = LogQueueGet(m_queue, &severity)) {
      std::string narrow;
      for (const char16_t* c = line; *c; ++c)
        narrow += static_cast<char>(*c);
      m_lines.push_back(narrow);
    }
    for (const std::string& line : m_lines)
      if (line.find(text) != std::string::npos)
        return true;
    return false;
  }

 private:
  LogQueue* m_queue;
  std::vector<std::string> m_lines;
};

struct NetPosted {
  u32 code;
  std::vector<u8> data;
  s32 Error() const { return data.size() >= 4 ? static_cast<s32>(ByteGet32(data.data())) : 0; }
};

class NetCliEventTest : public EventTest {
 protected:
  static inline std::vector<NetPosted> s_posted;
  static inline const char16_t* s_portalText = nullptr;

  static void RecordPosted(const EventHeader&, const void* record) {
    u32 words[3];
    std::memcpy(words, record, sizeof(words));
    const u8* data = static_cast<const u8*>(record) + sizeof(words);
    // The client's own result events; not the router's or the bridge's.
    if (words[1] >= 10 && words[1] < 0x7F00)
      s_posted.push_back({words[1], std::vector<u8>(data, data + words[2])});
  }
  static void OnStart(const EventHeader&, const void*) {
    EventRegisterHandler(EVENT_POST, &RecordPosted);
    NetCliInitialize(6112, s_portalText);
  }

  void SetUp() override {
    EventTest::SetUp();
    s_posted.clear();
  }
  void TearDown() override {
    if (m_context) {
      Within([] { NetCliShutdown(); });
      EventPumpStop();
    }
    EventTest::TearDown();
  }

  // Starts the client; a null address leaves the login server to the lookup.
  void StartClient(const char16_t* authServer) {
    if (authServer)
      NetCliSetAuthServer(authServer);
    m_context = EventContextCreate(&OnStart, 0, nullptr, nullptr);
    ASSERT_NE(m_context, nullptr);
    ASSERT_TRUE(Step(m_context));
  }

  template <class F>
  void Within(F body) {
    PropContextSet(m_context->prop);
    body();
    PropContextSet(nullptr);
  }

  // Steps the client (flushing its messages each step, moving its clock by
  // stepMs) until the predicate holds; false after 20 s of real time.
  bool PumpUntil(const std::function<bool()>& done, u32 stepMs = 16) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      Within([] { NetCliSetMsgQueueFlushMs(0); });
      FakeClock::Advance(stepMs);
      Step(m_context);
      if (done())
        return true;
      std::this_thread::yield();
    }
    return false;
  }

  size_t Count(u32 code) const {
    size_t n = 0;
    for (const NetPosted& p : s_posted)
      n += p.code == code;
    return n;
  }

  // The next event `code` the client posts after the last one awaited;
  // null when none comes within PumpUntil's time.
  const NetPosted* Await(u32 code) {
    const size_t from = m_seen;
    const NetPosted* found = nullptr;
    PumpUntil([&] {
      for (size_t i = from; i < s_posted.size(); ++i)
        if (s_posted[i].code == code)
          return (found = &s_posted[i]) != nullptr;
      return false;
    });
    if (found)
      m_seen = static_cast<size_t>(found - s_posted.data()) + 1;
    return found;
  }

  // Logs in with the credentials and awaits the answer: its error, -999 when
  // none comes.
  s32 LoginError(const char16_t* email, const char16_t* password) {
    Within([&] { NetCliLogin(email, password, u""); });
    const NetPosted* login = Await(NET_EVENT_LOGIN);
    return login ? login->Error() : -999;
  }

  // The logged-in account's character `name` created through the login
  // service with the summary bytes `summary`, its success awaited.
  void CreateCharacter(const char16_t* name, const std::vector<u8>& summary) {
    const u8 id[16] = {};
    Within([&] { NetCliCreateCharacter(name, id, u32(summary.size()), summary.data()); });
    const NetPosted* created = Await(NET_EVENT_CREATE_CHARACTER);
    ASSERT_NE(created, nullptr);
    ASSERT_EQ(created->Error(), 0);
  }

  // Plays the logged-in account's character `name`, its success awaited:
  // `charId` takes the id the play answer gave.
  void PlayCharacter(const char16_t* name, u8 charId[16]) {
    Within([&] { NetCliPlayCharacter(name); });
    const NetPosted* played = Await(NET_EVENT_PLAY_CHARACTER);
    ASSERT_NE(played, nullptr);
    ASSERT_EQ(played->Error(), 0);
    std::memcpy(charId, played->data.data() + 44, 16);
  }

  EventContext* m_context = nullptr;
  size_t m_seen = 0;
};
