#include "engine/event/eventrec.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/os/ime/imeinput.h"
#include "engine/event/event.h"
#include "engine/event/eventtest_util.h"
#include "platform/sys/file.h"
#include "platform/window/imm.h"

namespace eventrec_test {

namespace {

constexpr u32 LOGIN_BLOCK_BYTES = 1140;
constexpr u32 PASSWORD_OFFSET = 540;
const char16_t PASSWORD[] = u"hunter2-secret";

std::vector<u8> s_startData;

void TimerSeen(const EventHeader& header, const void* record) {
  RecordHandler(header, record);
}

void StartAndRecord(const EventHeader& header, const void* record) {
  s_startData.assign(static_cast<const u8*>(record), static_cast<const u8*>(record) + header.bytes);
  RegisterRecorderForAll();
  EventSetTimer(0.1f, &TimerSeen, 42);
  EventSetTimer(0.25f, &TimerSeen, 43);
}

std::u16string TempPath(const char* name) {
  std::string path = std::filesystem::temp_directory_path().string() + "/qv_event_" +
                     std::to_string(getpid()) + "_" + name;
  return std::u16string(path.begin(), path.end());
}

std::string Narrow(const std::u16string& path) {
  return std::string(path.begin(), path.end());
}

std::vector<u8> ReadFile(const std::u16string& path) {
  std::ifstream in(Narrow(path), std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::u16string& path, const std::vector<u8>& data) {
  std::ofstream out(Narrow(path), std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

bool Contains(const std::vector<u8>& haystack, const void* needle, size_t bytes) {
  const u8* n = static_cast<const u8*>(needle);
  return std::search(haystack.begin(), haystack.end(), n, n + bytes) != haystack.end();
}

class EventRecordTest : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    s_startData.clear();
  }
  void TearDown() override {
    for (const std::u16string& path : m_files)
      std::remove(Narrow(path).c_str());
    ImeShutdown(m_window);
    EventTest::TearDown();
  }
  std::u16string File(const char* name) {
    m_files.push_back(TempPath(name));
    return m_files.back();
  }
  void StepAfter(EventContext* context, u32 ms) {
    FakeClock::Advance(ms);
    ASSERT_TRUE(Step(context));
  }
  // Quits a live context; its next step ends it and saves its recording.
  void QuitAndEnd(EventContext* context) {
    PropContextSet(context->prop);
    EventContextQuit();
    PropContextSet(nullptr);
    FakeClock::Advance(16);
    EXPECT_FALSE(Step(context));
  }
  // Replays a file to its end and gives what the handlers saw.
  std::vector<SeenEvent> Replay(const std::u16string& path) {
    // The end of a recording's interactive context stopped the pump; the
    // replay starts as a new run would.
    EventPumpResetForTests();
    s_seen.clear();
    EventContext* playback = EventContextCreatePlayback(&StartAndRecord, path.c_str());
    EXPECT_NE(playback, nullptr);
    if (!playback)
      return {};
    EXPECT_TRUE(EventContextGetFlags(playback) & EVENT_CONTEXT_CAPTURE);
    Pump(60000);
    EXPECT_EQ(EventContextCount(), 0u);
    return s_seen;
  }

  std::vector<std::u16string> m_files;
};

TEST_F(EventRecordTest, AScriptedSessionReplaysToTheSameDispatchedEvents) {
  std::u16string path = File("session.rec");
  WinSetKeyboardLayout(0xE0010411);  // a Japanese input method
  ImeInitialize();
  ImeSetWindow(m_window);
  ImeEnable();
  ImeSetEditText(u"ab", 2);
  ImeSetEditSelection(2, 2, 2);

  std::vector<u8> login(LOGIN_BLOCK_BYTES, 0x11);
  std::memcpy(&login[PASSWORD_OFFSET], PASSWORD, sizeof(PASSWORD));
  EventContext* context =
      EventContextCreate(&StartAndRecord, LOGIN_BLOCK_BYTES, login.data(), path.c_str());
  ASSERT_NE(context, nullptr);
  StepAfter(context, 0);
  WinSetClientSize(m_window, 640, 480);
  StepAfter(context, 16);
  // Keys, characters and the mouse.
  WinHeadlessKey(m_window, 0x2A, false, false);
  WinHeadlessKey(m_window, 0x1E, false, false);
  WinHeadlessKey(m_window, 0x1E, false, true);
  WinHeadlessKey(m_window, 0x2A, false, true);
  StepAfter(context, 17);
  WinHeadlessMouseMove(m_window, 100, 200);
  WinHeadlessMouseButton(m_window, 0, false, false, 100, 200);
  StepAfter(context, 15);
  WinHeadlessMouseButton(m_window, 0, true, false, 110, 210);
  WinHeadlessMouseWheel(m_window, -120, 110, 210);
  StepAfter(context, 16);
  // A composition from the input method, with candidates, then the result.
  WinImeCompose(m_window, u"\u304B", 1, {1}, {0, 1});
  StepAfter(context, 16);
  WinImeCandidateList candidates;
  candidates.count = 3;
  candidates.pageSize = 3;
  candidates.strings = {u"\u706B", u"\u82B1", u"\u8AB2"};
  WinImeOpenCandidates(m_window, candidates);
  StepAfter(context, 16);
  WinImeCloseCandidates(m_window);
  WinImeCommit(m_window, u"\u706B");
  StepAfter(context, 16);
  const u8 posted[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EventPost(context, 5, 77, posted, sizeof(posted));
  for (int i = 0; i < 20; ++i)
    StepAfter(context, 16);
  QuitAndEnd(context);
  std::vector<SeenEvent> live = s_seen;
  std::vector<u8> liveStart = s_startData;

  // The session saw every kind of input.
  for (u32 id :
       {EVENT_KEY_DOWN, EVENT_KEY_UP, EVENT_CHAR, EVENT_MOUSE_MOVE, EVENT_BUTTON_DOWN,
        EVENT_BUTTON_UP, EVENT_WHEEL, EVENT_IME_COMPOSITION, EVENT_IME_CAND_OPEN,
        EVENT_IME_CAND_CLOSE, EVENT_POST, EVENT_TIMER, EVENT_TICK, EVENT_RENDER, EVENT_QUIT}) {
    EXPECT_FALSE(Seen(id).empty()) << id;
  }
  // The recording never holds the password.
  std::vector<u8> file = ReadFile(path);
  ASSERT_GT(file.size(), 8u);
  EXPECT_FALSE(Contains(file, PASSWORD, sizeof(PASSWORD) - 2));
  u32 header[2];
  std::memcpy(header, file.data(), 8);
  EXPECT_EQ(header[0], EVENT_FILE_MAGIC);
  EXPECT_EQ(header[1], EVENT_BUILD_ID);

  std::vector<SeenEvent> replayed = Replay(path);
  EXPECT_EQ(replayed, live);
  // Timers are the replay's own, and so is the quit at the end of the file.
  for (const SeenEvent& event : replayed) {
    if (event.id != EVENT_TIMER && event.id != EVENT_QUIT) {
      EXPECT_TRUE(event.flags & EVENT_DISPATCH_REPLAYED) << event.id;
    }
  }
  // The replayed start data is the live one with the password blanked.
  ASSERT_EQ(s_startData.size(), liveStart.size());
  std::vector<u8> blanked = liveStart;
  std::memset(&blanked[16 + PASSWORD_OFFSET], 0, 512);
  EXPECT_EQ(s_startData, blanked);
}

TEST_F(EventRecordTest, TextTypedIntoAPasswordFieldIsRecordedMasked) {
  std::u16string path = File("password.rec");
  EventContext* context = EventContextCreate(&StartAndRecord, 0, nullptr, path.c_str());
  ASSERT_NE(context, nullptr);
  StepAfter(context, 0);
  auto passwordEntry = [context](bool active) {
    PropContextSet(context->prop);
    EventSetPasswordEntry(active);
    PropContextSet(nullptr);
  };
  auto tap = [this](u32 scan) {
    WinHeadlessKey(m_window, scan, false, false);
    WinHeadlessKey(m_window, scan, false, true);
  };
  tap(0x1E);  // a
  StepAfter(context, 16);
  passwordEntry(true);
  tap(0x2D);                                     // x
  tap(0x15);                                     // y
  WinHeadlessKey(m_window, 0x02, false, false);  // 1, held while the field loses focus
  tap(0x1C);                                     // Enter
  StepAfter(context, 16);
  passwordEntry(false);
  WinHeadlessKey(m_window, 0x02, false, true);
  tap(0x2E);  // c
  StepAfter(context, 16);
  QuitAndEnd(context);
  std::vector<SeenEvent> live = s_seen;

  // Live handlers saw what was typed.
  std::u16string liveChars;
  for (const SeenEvent& event : Seen(EVENT_CHAR))
    liveChars += static_cast<char16_t>(Word(event, 0));
  EXPECT_EQ(liveChars, u"axy1c");

  std::vector<SeenEvent> replayed = Replay(path);
  std::u16string chars;
  std::vector<std::pair<u32, u32>> keys;  // (id, key)
  for (const SeenEvent& event : replayed) {
    if (event.id == EVENT_CHAR)
      chars += static_cast<char16_t>(Word(event, 0));
    if (event.id == EVENT_KEY_DOWN || event.id == EVENT_KEY_UP)
      keys.push_back({event.id, Word(event, 0)});
  }
  EXPECT_EQ(chars, u"a***c");
  const std::vector<std::pair<u32, u32>> expectedKeys = {
      {EVENT_KEY_DOWN, 65},        {EVENT_KEY_UP, 65},          {EVENT_KEY_DOWN, KEY_OTHER},
      {EVENT_KEY_UP, KEY_OTHER},   {EVENT_KEY_DOWN, KEY_OTHER}, {EVENT_KEY_UP, KEY_OTHER},
      {EVENT_KEY_DOWN, KEY_OTHER}, {EVENT_KEY_DOWN, KEY_ENTER}, {EVENT_KEY_UP, KEY_ENTER},
      {EVENT_KEY_UP, KEY_OTHER},   {EVENT_KEY_DOWN, 67},        {EVENT_KEY_UP, 67}};
  EXPECT_EQ(keys, expectedKeys);
}

TEST_F(EventRecordTest, RecordSizesInTheFile) {
  struct Case {
    u32 id;
    u32 bytes;
    u32 fileBytes;
  };
  const Case cases[] = {{EVENT_KEY_DOWN, 12, 13},
                        {EVENT_POST, 22, 25},
                        {EVENT_QUIT, 0, 1},
                        {EVENT_MOUSE_MOVE, 24, 25},
                        {EVENT_IME_COMPOSITION, 40, 43}};
  for (const Case& c : cases) {
    CEventRecordBuffer buffer;
    std::vector<u8> data(c.bytes, 0x5A);
    ASSERT_TRUE(buffer.Write(c.id, c.bytes, data.data(), true));
    EXPECT_EQ(buffer.Buffered(), c.fileBytes) << c.id;
    std::vector<u8> image = buffer.Image();
    ASSERT_EQ(image.size(), 8u + c.fileBytes);
    EXPECT_EQ(image[8], c.id | EVENT_HDR_ID_FLAG_SOURCE);
  }
  CEventRecordBuffer buffer;
  u32 word = 0;
  EXPECT_ASSERT(buffer.Write(EVENT_KEY_DOWN, 4, &word, false),
                "s_sizeof[id] == (unsigned)-1 || s_sizeof[id] == bytes");
  EXPECT_ASSERT(buffer.Write(EVENT_IDS, 0, nullptr, false), "id < arrsize(s_sizeof)");
}

// A small recording written record by record.
std::vector<u8> BuildFile(const std::vector<std::pair<u32, std::vector<u32>>>& records) {
  CEventRecordBuffer buffer;
  for (const auto& [id, words] : records)
    buffer.Write(id, static_cast<u32>(words.size() * 4), words.data(), true);
  return buffer.Image();
}

const std::vector<u32> START = {0x12345678, 0x01DB0000, 1000, 0};

// Each refusal is logged and its reason given in words for the player.
TEST_F(EventRecordTest, PlaybackFilesThatCannotBeReplayedAreRefused) {
  struct Case {
    const char* name;
    std::vector<u8> data;
    bool create;
    bool heldByWriter;  // another program has it open to write
    const char* message;
    const char* why;
  };
  u32 wrongBuild[2] = {EVENT_FILE_MAGIC, 1234};
  std::vector<u8> wrongBuildBytes(8);
  std::memcpy(wrongBuildBytes.data(), wrongBuild, 8);
  const std::vector<u8> good = BuildFile({{EVENT_START, START}, {EVENT_TICK, {16}}});
  const Case cases[] = {
      {"missing.rec", {}, false, false, "Failed to open playback file", "there is no such file"},
      {"held.rec", good, true, true, "Failed to open playback file",
       "it is in use by another program"},
      {"empty.rec", {}, true, false, "Invalid playback file", "it is not an event recording"},
      {"short.rec", {'r', 't', 'v'}, true, false, "Invalid playback file",
       "it is not an event recording"},
      {"magic.rec", {'x', 'x', 'x', 'x', 0, 0, 0, 0}, true, false, "Invalid playback file",
       "it is not an event recording"},
      {"build.rec", wrongBuildBytes, true, false, "found 1234, expected 37314",
       "it was recorded by build 1234, this is build 37314"},
  };
  for (const Case& c : cases) {
    FakeClock::s_log.clear();
    std::u16string path = File(c.name);
    if (c.create)
      WriteFile(path, c.data);
    int error = 0;
    SysFile* writer = c.heldByWriter
                          ? SysFileOpen(Narrow(path).c_str(), SYS_ACCESS_READ | SYS_ACCESS_WRITE, 0,
                                        SYS_OPEN_EXISTING, &error)
                          : nullptr;
    std::string why = "not set";
    EXPECT_EQ(EventContextCreatePlaybackWithReason(&StartAndRecord, path.c_str(), &why), nullptr)
        << c.name;
    if (writer)
      SysFileClose(writer);
    EXPECT_EQ(why, c.why) << c.name;
    EXPECT_EQ(EventContextCount(), 0u);
    ASSERT_EQ(FakeClock::s_log.size(), 1u) << c.name;
    EXPECT_NE(FakeClock::s_log[0].find(c.message), std::string::npos) << FakeClock::s_log[0];
    EXPECT_NE(FakeClock::s_log[0].find(c.name), std::string::npos) << FakeClock::s_log[0];
  }
}

// A replay only reads its file: another program replaying the same file at
// the same time can still open it as the replay does.
TEST_F(EventRecordTest, AReplayLeavesItsFileOpenToOtherReplays) {
  std::u16string path = File("shared.rec");
  WriteFile(path, BuildFile({{EVENT_START, START},
                             {EVENT_TICK, {16}},
                             {EVENT_KEY_DOWN, {65, 0, 0}},
                             {EVENT_RENDER, {16}}}));
  s_seen.clear();
  std::string why = "not set";
  EventContext* playback =
      EventContextCreatePlaybackWithReason(&StartAndRecord, path.c_str(), &why);
  ASSERT_NE(playback, nullptr);
  EXPECT_EQ(why, "");
  int error = 0;
  SysFile* other =
      SysFileOpen(Narrow(path).c_str(), SYS_ACCESS_READ, SYS_SHARE_READ, SYS_OPEN_EXISTING, &error);
  EXPECT_NE(other, nullptr) << "error " << error;
  Pump(5000);
  EXPECT_EQ(Seen(EVENT_KEY_DOWN).size(), 1u) << "the replay did not run beside the other";
  EXPECT_EQ(EventContextCount(), 0u);
  if (other)
    SysFileClose(other);
}

TEST_F(EventRecordTest, ADamagedFileIsReplayedUpToTheDamageThenQuits) {
  struct Case {
    const char* what;
    std::vector<u8> damage;
  };
  // A start record holds its file time and start time in its first 12 bytes.
  const Case cases[] = {
      {"id 127: no such event", {0x7F}},
      {"start record of 8 bytes", {EVENT_START, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"start record of 11 bytes", {EVENT_START, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"empty start record", {EVENT_START, 0, 0}},
  };
  for (const Case& c : cases) {
    FakeClock::s_log.clear();
    std::u16string path = File("damaged.rec");
    std::vector<u8> data = BuildFile({{EVENT_START, START},
                                      {EVENT_TICK, {16}},
                                      {EVENT_KEY_DOWN, {65, 0, 0}},
                                      {EVENT_RENDER, {16}}});
    data.insert(data.end(), c.damage.begin(), c.damage.end());
    std::vector<u8> tail = BuildFile({{EVENT_KEY_DOWN, {66, 0, 0}}});
    data.insert(data.end(), tail.begin() + 8, tail.end());
    WriteFile(path, data);
    std::vector<SeenEvent> seen = Replay(path);
    std::vector<u32> ids;
    for (const SeenEvent& event : seen)
      ids.push_back(event.id);
    EXPECT_EQ(ids, (std::vector<u32>{EVENT_TICK, EVENT_KEY_DOWN, EVENT_RENDER, EVENT_QUIT}))
        << c.what;
    ASSERT_FALSE(FakeClock::s_log.empty()) << c.what;
    EXPECT_EQ(FakeClock::s_log[0], "Event log file invalid") << c.what;
  }
}

TEST_F(EventRecordTest, ADifferentRenderResultIsReported) {
  std::u16string path = File("mismatch.rec");
  WriteFile(path, BuildFile({{EVENT_START, START},
                             {EVENT_TICK, {16}},
                             {EVENT_RENDER, {16}},
                             {EVENT_RENDER_RESULT, {5, 6}},
                             {EVENT_TICK, {16}},
                             {EVENT_RENDER, {16}},
                             {EVENT_RENDER_RESULT, {0, 0}}}));
  std::vector<SeenEvent> seen = Replay(path);
  std::vector<SeenEvent> mismatches;
  for (const SeenEvent& event : seen) {
    EXPECT_NE(event.id, EVENT_RENDER_RESULT);
    if (event.id == EVENT_RENDER_MISMATCH)
      mismatches.push_back(event);
  }
  ASSERT_EQ(mismatches.size(), 1u);
  EXPECT_EQ(Word(mismatches[0], 0), 5u);
  EXPECT_EQ(Word(mismatches[0], 1), 6u);
  EXPECT_EQ(Word(mismatches[0], 2), 0u);
  EXPECT_EQ(Word(mismatches[0], 3), 0u);
  EXPECT_EQ(mismatches[0].flags, 0u);
}

TEST_F(EventRecordTest, AReplayWaitsAtAMarkUntilTheSameIdIsMarked) {
  std::u16string path = File("marks.rec");
  WriteFile(path, BuildFile({{EVENT_START, START},
                             {EVENT_TICK, {16}},
                             {EVENT_RENDER, {16}},
                             {EVENT_ID_MARKED, {3}},
                             {EVENT_TICK, {16}},
                             {EVENT_KEY_DOWN, {65, 0, 0}},
                             {EVENT_RENDER, {16}}}));
  s_seen.clear();
  EventContext* playback = EventContextCreatePlayback(&StartAndRecord, path.c_str());
  ASSERT_NE(playback, nullptr);
  Pump(5000);
  EXPECT_EQ(EventContextCount(), 1u);
  EXPECT_TRUE(Seen(EVENT_KEY_DOWN).empty());
  EventContextMarkIds(playback, 2);
  Pump(1000);
  EXPECT_TRUE(Seen(EVENT_KEY_DOWN).empty());
  EventContextMarkIds(playback, 3);
  Pump(1000);
  EXPECT_EQ(Seen(EVENT_KEY_DOWN).size(), 1u);
  EXPECT_EQ(EventContextCount(), 0u);
}

TEST_F(EventRecordTest, MarksInALiveContextAreRecorded) {
  std::u16string path = File("livemarks.rec");
  EventContext* context = EventContextCreate(&StartAndRecord, 0, nullptr, path.c_str());
  StepAfter(context, 0);
  EventContextMarkIds(context, 9);
  StepAfter(context, 16);
  QuitAndEnd(context);
  const u8 mark[5] = {EVENT_ID_MARKED | EVENT_HDR_ID_FLAG_SOURCE, 9, 0, 0, 0};
  EXPECT_TRUE(Contains(ReadFile(path), mark, sizeof(mark)));
}

// Whether a mark is pending, as a handler of the replay saw it.
std::vector<bool> s_pendingSeen;
void SeePendingMark(const EventHeader&, const void*) {
  s_pendingSeen.push_back(EventContextIsMarkPending(EventContextGetActive(), 3));
}
void StartAndSeePendingMark(const EventHeader&, const void*) {
  EventRegisterHandler(EVENT_RENDER, &SeePendingMark);
}

// Work marked ended is ended, for a context that records or replays, only
// once the mark has come through its stream: a recording holds the mark
// where the pump delivered it, and the replay meets it there whenever its
// own work ends.
TEST_F(EventRecordTest, AMarkIsPendingUntilItComesThroughTheStream) {
  // A context that neither records nor replays reads the live state.
  EventContext* live = EventContextCreate(&StartAndRecord, 0, nullptr, nullptr);
  StepAfter(live, 0);
  EventContextMarkIds(live, 4);
  EXPECT_FALSE(EventContextIsMarkPending(live, 4));
  QuitAndEnd(live);

  EventPumpResetForTests();
  EventContext* recording = EventContextCreate(&StartAndRecord, 0, nullptr, File("pending.rec").c_str());
  StepAfter(recording, 0);
  EventContextMarkIds(recording, 5);
  EXPECT_TRUE(EventContextIsMarkPending(recording, 5)) << "queued, not yet delivered";
  EXPECT_FALSE(EventContextIsMarkPending(recording, 6)) << "never marked";
  StepAfter(recording, 16);
  EXPECT_FALSE(EventContextIsMarkPending(recording, 5));
  QuitAndEnd(recording);

  // The replay's own work ends before the recording's did: still pending
  // at the first frame, ended from the frame after the recorded mark.
  EventPumpResetForTests();
  std::u16string path = File("pendingplay.rec");
  WriteFile(path, BuildFile({{EVENT_START, START},
                             {EVENT_TICK, {16}},
                             {EVENT_RENDER, {16}},
                             {EVENT_ID_MARKED, {3}},
                             {EVENT_TICK, {16}},
                             {EVENT_RENDER, {16}}}));
  s_pendingSeen.clear();
  EventContext* playback = EventContextCreatePlayback(&StartAndSeePendingMark, path.c_str());
  ASSERT_NE(playback, nullptr);
  EventContextMarkIds(playback, 3);
  Pump(5000);
  EXPECT_EQ(s_pendingSeen, (std::vector<bool>{true, false}));
  EXPECT_EQ(EventContextCount(), 0u);
}

TEST_F(EventRecordTest, ARecordingPastTheLimitIsDropped) {
  std::u16string path = File("limit.rec");
  EventContext* context = EventContextCreate(&StartAndRecord, 0, nullptr, path.c_str());
  StepAfter(context, 0);
  std::vector<u8> big(60000, 1);
  for (int i = 0; i < 100; ++i)  // 6 MB of posted events
    EventPost(context, 1, 0, big.data(), static_cast<u32>(big.size()));
  StepAfter(context, 16);
  QuitAndEnd(context);
  EXPECT_FALSE(std::filesystem::exists(Narrow(path)));
  // Once, in the log, with the file's name.
  const std::string said = "Event recording to '" + Narrow(path) + "' stopped";
  EXPECT_EQ(std::count_if(FakeClock::s_log.begin(), FakeClock::s_log.end(),
                          [&](const std::string& line) { return line.find(said) == 0; }),
            1);
}

}  // namespace

}  // namespace eventrec_test
