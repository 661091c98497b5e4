// The preference tests' fixture: an event context whose simulated clock the
// test moves, the frame system with one frame that records the preference
// UI messages, and the blobs the store writes (kept instead of sent).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/os/exe/io.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/event/eventtest_util.h"
#include "engine/frame/frame.h"
#include "game/param/param.h"
#include "game/pref/prefint.h"
#include "game/uimsg/uimsg.h"
#include "tools/testing/qvtest.h"

struct PrefUpload {
  u32 location;
  u32 atMs;  // simulated time since the test's start
  std::vector<u8> blob;
};

struct PrefUiMsg {
  u32 id;
  u32 pref;
  u32 value;  // the window messages: the stored record's flags
};

// A data archive in a private folder, the default archive while it lives.
class CPrefArchive {
 public:
  CPrefArchive() {
    char dir[] = "/tmp/prefarcXXXXXX";
    if (!::mkdtemp(dir))
      return;
    m_dir = dir;
    const std::string path = m_dir + "/Qv.dat";
    const std::u16string wide(path.begin(), path.end());
    m_archive = FileOpenArchive(wide.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    if (m_archive)
      FileSetDefaultArchive(m_archive);
  }
  ~CPrefArchive() {
    Close();
    if (!m_dir.empty())
      std::filesystem::remove_all(m_dir);
  }
  CPrefArchive(const CPrefArchive&) = delete;
  CPrefArchive& operator=(const CPrefArchive&) = delete;
  bool Ok() const { return m_archive != nullptr; }
  void Close() {
    if (m_archive) {
      HandleClose(m_archive);
      IoDestroy(IO_EXIT_TIMEOUT_MS);
      m_archive = nullptr;
    }
  }

 private:
  std::string m_dir;
  HArchive m_archive = nullptr;
};

class PrefTest : public EventTest {
 protected:
  static inline std::vector<PrefUpload> s_uploads;
  static inline std::vector<PrefUiMsg> s_msgs;
  static inline u32 s_startMs = 0;
  static inline const char16_t* s_recordFile = nullptr;

  // How many uploads the network client refuses next, as it does while it
  // still sends the previous account data.
  static inline u32 s_refuse = 0;

  static bool Sink(u32 location, u32 bytes, const void* data) {
    if (s_refuse) {
      --s_refuse;
      return false;
    }
    const u8* b = static_cast<const u8*>(data);
    s_uploads.push_back({location, TimeGetMs() - s_startMs, std::vector<u8>(b, b + bytes)});
    return true;
  }

  static u32 RecordingProc(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case UI_MSG_PREF_ENUM_CHANGED:
      case UI_MSG_PREF_FLAG_CHANGED:
      case UI_MSG_PREF_VALUE_CHANGED: {
        const auto* m = static_cast<const UiMsgPref*>(msg);
        s_msgs.push_back({hdr->msgId, m->pref, m->value});
        return 0;
      }
      case UI_MSG_PREF_WINDOW_CHANGED: {
        const auto* m = static_cast<const UiMsgPrefWindow*>(msg);
        s_msgs.push_back({hdr->msgId, m->pref, m->record->flags});
        return 0;
      }
      default:
        return FrameCallBaseProc(hdr, msg, param);
    }
  }

  static void OnStart(const EventHeader&, const void*) {}

  void SetUp() override {
    EventTest::SetUp();
    IPref::ResetForTests();
    ParamReset();
    s_uploads.clear();
    s_msgs.clear();
    s_refuse = 0;
    IPref::SetUploadSinkForTests(&Sink);
  }
  void TearDown() override {
    if (m_context) {
      Within([] { FrameShutdown(); });
      EventPumpStop();
    }
    IPref::SetUploadSinkForTests(nullptr);
    IPref::ResetForTests();
    ParamReset();
    EventTest::TearDown();
  }

  // The context, the frame system and an initialised store; a record file
  // makes the context a recording one.
  void Start(const char16_t* recordFile = nullptr) {
    m_context = EventContextCreate(&OnStart, 0, nullptr, recordFile);
    ASSERT_NE(m_context, nullptr);
    ASSERT_TRUE(Step(m_context));
    Within([this] {
      FrameInitialize(1024, 768);
      m_frame = FrameCreate(0, 0, 0, &RecordingProc, nullptr, nullptr);
      for (u32 id : {UI_MSG_PREF_ENUM_CHANGED, UI_MSG_PREF_FLAG_CHANGED, UI_MSG_PREF_VALUE_CHANGED,
                     UI_MSG_PREF_WINDOW_CHANGED})
        FrameRegisterMessage(m_frame, id);
      PrefInitialize();
      s_startMs = TimeGetMs();
    });
    s_msgs.clear();
  }

  template <class F>
  void Within(F body) {
    PropContextSet(m_context->prop);
    body();
    PropContextSet(nullptr);
  }

  // Moves the simulated clock in steps of 100 ms.
  void Run(u32 ms) {
    for (u32 done = 0; done < ms; done += 100) {
      FakeClock::Advance(100);
      Step(m_context);
    }
  }
  u32 Now() {
    u32 now = 0;
    Within([&] { now = TimeGetMs() - s_startMs; });
    return now;
  }

  // A fresh store, as after a restart of the client.
  void Restart() {
    Within([] {
      IPref::ResetForTests();
      PrefInitialize();
    });
    s_msgs.clear();
  }

  EventContext* m_context = nullptr;
  u32 m_frame = 0;
};

// The locale the system language comes from (LC_ALL) while it lives.
class CPrefLocale {
 public:
  explicit CPrefLocale(const char* name) {
    if (const char* old = std::getenv("LC_ALL")) {
      m_had = true;
      m_old = old;
    }
    ::setenv("LC_ALL", name, 1);
  }
  ~CPrefLocale() {
    if (m_had)
      ::setenv("LC_ALL", m_old.c_str(), 1);
    else
      ::unsetenv("LC_ALL");
  }
  CPrefLocale(const CPrefLocale&) = delete;
  CPrefLocale& operator=(const CPrefLocale&) = delete;

 private:
  bool m_had = false;
  std::string m_old;
};

// Collects the log lines written while it lives.
class CPrefLog {
 public:
  CPrefLog() : m_queue(LogQueueCreate(0)) {}
  ~CPrefLog() { LogQueueDestroy(m_queue); }
  CPrefLog(const CPrefLog&) = delete;
  CPrefLog& operator=(const CPrefLog&) = delete;
  std::vector<std::string> Lines() {
    u32 severity = 0;
    while (const char16_t* line = LogQueueGet(m_queue, &severity)) {
      std::string narrow;
      for (const char16_t* c = line; *c; ++c)
        narrow += static_cast<char>(*c);
      m_lines.push_back(narrow);
    }
    return m_lines;
  }
  bool Has(const std::string& text) {
    for (const std::string& line : Lines())
      if (line.find(text) != std::string::npos)
        return true;
    return false;
  }

 private:
  LogQueue* m_queue;
  std::vector<std::string> m_lines;
};
