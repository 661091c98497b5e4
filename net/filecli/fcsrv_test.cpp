// The server table against a scripted transport: lookups, connection
// attempts by data centre, selection by response time, port switching, and
// servers dropped for faults or silence, with the request layer on top.
#include "net/filecli/fcsrv.h"

#include <map>
#include <set>
#include <vector>

#include "base/os/exe/time.h"
#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/services/profile.h"
#include "net/filecli/fcdownload_testutil.h"
#include "platform/sys/clock.h"
#include "tools/testing/qvtest.h"

namespace {

using Bytes = std::vector<u8>;

// Host numbers 1, 2 and 3 lie in data centres 0, 1 and 2.
constexpr u32 HOST_DC0 = 0, HOST_DC1 = 1, HOST_DC2 = 2;
constexpr u32 IP_A = 0x0A000001, IP_B = 0x0A000002, IP_C = 0x0A000003;

struct FakeTransport : IFcTransport {
  CFcServerTable* table = nullptr;
  std::set<u32> lookups;
  std::vector<std::pair<u32, u16>> connects;
  std::map<u32, Bytes> sent;
  std::vector<u32> disconnects;

  void Attach(CFcServerTable* t) override { table = t; }
  // A lookup started before the table is attached could be answered into
  // the void (the answer comes on another thread), leaving its host pending
  // for good.
  void Lookup(u32 hostIndex, u16) override {
    EXPECT_NE(table, nullptr) << "lookup of host " << hostIndex << " before the table attached";
    lookups.insert(hostIndex);
  }
  void Connect(u32 ip, u16 port, const u8*, u32) override { connects.push_back({ip, port}); }
  bool Send(u32 ip, const void* data, u32 bytes) override {
    const u8* p = static_cast<const u8*>(data);
    sent[ip].insert(sent[ip].end(), p, p + bytes);
    return true;
  }
  void Disconnect(u32 ip) override { disconnects.push_back(ip); }
};

// Every file is missing; nothing is pending.
struct EmptyWriter : IFileCliWriter {
  bool Query(u32, u32, u32, u32* deltaBase, bool* pending) override {
    *deltaBase = 0;
    *pending = false;
    return false;
  }
  void OnFileReceived(u32, u32, u32, u32, std::vector<u8>&&) override {}
  void ResetPriorities() override {}
  void SetMode(u32, bool) override {}
  void Reconcile() override {}
  bool ReadFile(u32, std::vector<u8>*) override { return false; }
  void DeleteFile(u32, u32) override {}
  bool RunClientList() override { return false; }
};

Bytes Packet(u8 seq, u8 type, std::initializer_list<u32> words, u32 length = 0) {
  Bytes p(4 + 4 * words.size());
  FcPutHeader(p.data(), seq, type, length ? length : static_cast<u32>(p.size()));
  u32 at = 4;
  for (u32 w : words) {
    BytePut32(p.data() + at, w);
    at += 4;
  }
  return p;
}

Bytes Info() {
  return Packet(FC_INITIAL_SEQ, FC_TYPE_SERVER_INFO, {7, 0x9002, 0x9001, 0, 0, 0, 0});
}

class FcSrvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_table = new CFcServerTable(&m_transport, FCSRV_PORT_DEFAULT, 0);
    FileCliInitialize(m_table, &m_writer);
  }
  void TearDown() override {
    delete m_table;
    FileCliShutdown();
  }

  void Resolve(u32 host, std::vector<u32> ips, u32 nowMs) { m_table->OnLookup(host, ips, nowMs); }
  bool Receive(u32 ip, const Bytes& bytes, u32 nowMs) {
    u32 consumed = 0;
    return m_table->OnData(ip, bytes.data(), static_cast<u32>(bytes.size()), &consumed, nowMs);
  }
  // The server connects at once and answers its info at nowMs.
  void Answer(u32 ip, u32 nowMs) {
    m_table->OnConnected(ip, nowMs);
    ASSERT_TRUE(Receive(ip, Info(), nowMs));
  }

  FakeTransport m_transport;
  EmptyWriter m_writer;
  CFcServerTable* m_table = nullptr;
};

// A lookup thread may answer before the table's constructor has returned to
// its owner. A transport that answers every lookup at once, from inside the
// call, stands for the fastest such thread: every answer must reach the
// table, or its host stays pending for good and the client never connects.
TEST(FcSrvLookups, AnswersBeforeTheConstructorReturnsReachTheTable) {
  struct InstantTransport : FakeTransport {
    void Lookup(u32 hostIndex, u16 port) override {
      FakeTransport::Lookup(hostIndex, port);
      if (table)
        table->OnLookup(hostIndex, {IP_A}, 0);
    }
  } transport;
  CFcServerTable table(&transport, FCSRV_PORT_DEFAULT, 0);
  EXPECT_EQ(transport.lookups.size(), FCSRV_HOSTS);
  EXPECT_EQ(table.GetState(), FILECLI_STATE_CONNECTING);
  EXPECT_EQ(transport.connects, (std::vector<std::pair<u32, u16>>{{IP_A, FCSRV_PORT_DEFAULT}}));
}

TEST_F(FcSrvTest, StateFollowsLookupsAndConnections) {
  EXPECT_EQ(m_transport.lookups.size(), FCSRV_HOSTS);  // every host looked up at start
  EXPECT_EQ(m_table->GetState(), FILECLI_STATE_RESOLVING);
  for (u32 host = 0; host < FCSRV_HOSTS; ++host)
    Resolve(host, {}, 10);
  EXPECT_EQ(m_table->GetState(), FILECLI_STATE_CONNECT_FAILURE);
  // Names that resolved to nothing are looked up again, but not at once.
  m_transport.lookups.clear();
  m_table->Tick(20000);
  EXPECT_TRUE(m_transport.lookups.empty());
  m_table->Tick(30010);
  EXPECT_EQ(m_transport.lookups.size(), FCSRV_HOSTS);
  Resolve(HOST_DC0, {IP_A}, 30020);
  EXPECT_EQ(m_table->GetState(), FILECLI_STATE_CONNECTING);
  ASSERT_EQ(m_transport.connects.size(), 1u);
  Answer(IP_A, 30050);
  EXPECT_EQ(m_table->GetState(), FILECLI_STATE_CONNECTED);
  EXPECT_EQ(m_table->CurrentIp(), IP_A);
  u32 program = 0;
  EXPECT_EQ(FileCliGetProgramFileId(&program), FILECLI_STATE_DONE);
  EXPECT_EQ(program, 0x9001u);
}

TEST_F(FcSrvTest, SlowCandidateWaitsForOtherDataCentres) {
  Resolve(HOST_DC0, {IP_A}, 0);
  Resolve(HOST_DC1, {IP_B}, 0);
  m_table->OnConnected(IP_B, 10);
  Answer(IP_A, 250);  // 250 ms, while data centre 1 has not answered yet
  EXPECT_EQ(m_table->CurrentIp(), 0u);
  // After 3 s without an answer data centre 1 counts as decided.
  m_table->Tick(2900);
  EXPECT_EQ(m_table->CurrentIp(), 0u);
  m_table->Tick(3100);
  EXPECT_EQ(m_table->CurrentIp(), IP_A);
  EXPECT_EQ(m_table->ResponseTime(IP_A), 250u);
  // The others are let go.
  EXPECT_EQ(m_transport.disconnects, (std::vector<u32>{IP_B}));
}

TEST_F(FcSrvTest, FasterAnswerWins) {
  Resolve(HOST_DC0, {IP_A}, 0);
  Resolve(HOST_DC1, {IP_B}, 0);
  Resolve(HOST_DC2, {IP_C}, 0);
  m_table->OnConnected(IP_A, 5);
  m_table->OnConnected(IP_B, 5);
  Answer(IP_C, 300);
  Receive(IP_B, Info(), 320);
  EXPECT_EQ(m_table->CurrentIp(), 0u);  // data centre 0 still undecided
  Receive(IP_A, Info(), 400);
  EXPECT_EQ(m_table->CurrentIp(), IP_C);
  EXPECT_EQ(m_table->ResponseTime(IP_C), 300u);
}

TEST_F(FcSrvTest, FailedAttemptSwitchesPort) {
  Resolve(HOST_DC0, {IP_A}, 0);
  m_table->OnDisconnected(IP_A, 100);  // the attempt failed
  m_table->Tick(5000);                 // too soon for this server
  EXPECT_EQ(m_transport.connects.size(), 1u);
  m_table->Tick(10200);
  ASSERT_EQ(m_transport.connects.size(), 2u);
  EXPECT_EQ(m_transport.connects[0].second, FCSRV_PORT_DEFAULT);
  EXPECT_EQ(m_transport.connects[1].second, FCSRV_PORT_ALTERNATE);
  Answer(IP_A, 10300);
  EXPECT_EQ(m_table->GetPort(), FCSRV_PORT_ALTERNATE);  // kept for the next start
}

// An owner without a timer calls TickIfDue on every pass: a tick runs once
// FCSRV_TICK_MS have passed since the table's start or its last tick. Each
// table keeps its own time, so a table made after another one (or on a
// clock that reads lower, or across the clock's wrap) still ticks; here a
// failed first attempt is tried again only by a tick.
TEST(FcSrvTicks, EachTableTimesItsOwnTicks) {
  for (const u32 start : {0x7FFFFF00u, 1000u, 0xFFFFFF00u}) {
    SCOPED_TRACE(start);
    FakeTransport transport;
    CFcServerTable table(&transport, FCSRV_PORT_DEFAULT, start);
    table.OnLookup(HOST_DC0, {IP_A}, start);
    table.OnDisconnected(IP_A, start + 5);  // refused
    table.TickIfDue(start + 9800);  // a tick, before the server's retry time
    EXPECT_EQ(transport.connects.size(), 1u);
    table.TickIfDue(start + 10001);  // past the retry time, but no tick due yet
    EXPECT_EQ(transport.connects.size(), 1u);
    table.TickIfDue(start + 10100);
    ASSERT_EQ(transport.connects.size(), 2u);
    EXPECT_EQ(transport.connects[1].second, FCSRV_PORT_ALTERNATE);
  }
}

TEST_F(FcSrvTest, FaultsAndSilenceDropTheServer) {
  struct Case {
    const char* what;
    Bytes bytes;  // empty: silence while busy
  };
  const Case cases[] = {
      {"sequence out of order", Packet(FC_INITIAL_SEQ + 2, FC_TYPE_NOTICE, {0})},
      {"length 3", Packet(FC_INITIAL_SEQ, FC_TYPE_NOTICE, {0}, 3)},
      {"data before a header", Packet(FC_INITIAL_SEQ, FC_TYPE_FILE_DATA, {0})},
      {"unknown type", Packet(FC_INITIAL_SEQ, 12, {0})},
      {"silent while busy", {}},
  };
  u32 now = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    m_transport = FakeTransport();
    SetUp();
    Resolve(HOST_DC0, {IP_A}, now);
    Answer(IP_A, now + 10);
    ASSERT_EQ(m_table->CurrentIp(), IP_A);
    const u32 baseId = 0x3000;
    FileCliRequestFiles(&baseId, 1, 0);
    if (c.bytes.empty()) {
      m_table->SetBusy(true);
      m_table->Tick(now + 20000);
      EXPECT_EQ(m_table->CurrentIp(), IP_A);
      m_table->Tick(now + 30100);
    } else {
      EXPECT_FALSE(Receive(IP_A, c.bytes, now + 20));
    }
    EXPECT_EQ(m_table->CurrentIp(), 0u);
    EXPECT_EQ(m_table->GetState(), FILECLI_STATE_CONNECTING);
    EXPECT_EQ(m_transport.disconnects, (std::vector<u32>{IP_A}));
    now += 100000;
  }
}

TEST_F(FcSrvTest, RequestsGoToTheCurrentServerOnly) {
  Resolve(HOST_DC0, {IP_A}, 0);
  m_table->OnConnected(IP_A, 5);
  FcRequestEntry entry{0x10000, 0};
  m_table->RequestFiles(&entry, 1);
  EXPECT_EQ(m_transport.sent.count(IP_A), 0u);
  ASSERT_TRUE(Receive(IP_A, Info(), 50));
  m_table->RequestFiles(&entry, 1);
  ASSERT_EQ(m_transport.sent[IP_A].size(), 12u);
  EXPECT_EQ(m_transport.sent[IP_A][1], FC_TYPE_REQUEST);
  EXPECT_EQ(ByteGet32(m_transport.sent[IP_A].data() + 4), 0x10000u);
}

// The port of the server that became current is kept in the default
// archive's file 1 ("File", "ClientPort") for the next start, saved
// FCSRV_PORT_SAVE_TICKS ticks after the change, on the simulated clock.
class FcSrvPortTest : public FcTest::CClientArchiveTest {
 protected:
  void SetUp() override {
    CClientArchiveTest::SetUp();
    SysClockSimulate(1000);
    m_archive = OpenClientArchive();
    ASSERT_NE(m_archive, nullptr);
    FileSetDefaultArchive(m_archive);
  }
  void TearDown() override {
    // Closing the default archive leaves none.
    if (m_archive)
      HandleClose(m_archive);
    SysClockUseReal();
    CClientArchiveTest::TearDown();
  }
  static u32 Now() { return ExeTimeGetMs(); }
  // The saved port, 0 when none is saved.
  static u32 Saved() {
    char16_t name[3];
    FileIdToName(FCSRV_PORT_FILE_ID, name);
    HProfile profile = ProfileCreate();
    const u32 port =
        ProfileAddFile(profile, name) ? ProfileGetUnsigned(profile, u"File", u"ClientPort", 0) : 0;
    HandleClose(profile);
    return port;
  }
  // Runs ticks until the condition holds; false after `ticks` ticks.
  template <typename F>
  static bool TickUntil(CFcServerTable* table, F done, u32 ticks) {
    for (u32 i = 0; i < ticks && !done(); ++i) {
      SysClockAdvance(FCSRV_TICK_MS);
      table->TickIfDue(Now());
    }
    return done();
  }

  HArchive m_archive = nullptr;
};

TEST_F(FcSrvPortTest, APortThatWorkedIsSavedAfterTheCountdownAndUsedAtTheNextStart) {
  EXPECT_EQ(FcSrvReadSavedPort(), FCSRV_PORT_DEFAULT) << "nothing saved yet";
  EmptyWriter writer;
  {
    FakeTransport transport;
    CFcServerTable table(&transport, FcSrvReadSavedPort(), Now());
    FileCliInitialize(&table, &writer);
    // A server current on the table's own port changes nothing.
    table.OnLookup(HOST_DC1, {IP_B}, Now());
    table.OnConnected(IP_B, Now());
    u32 consumed = 0;
    const Bytes info = Info();
    ASSERT_TRUE(table.OnData(IP_B, info.data(), static_cast<u32>(info.size()), &consumed, Now()));
    ASSERT_EQ(table.CurrentIp(), IP_B);
    TickUntil(&table, [] { return false; }, FCSRV_PORT_SAVE_TICKS + 3);
    EXPECT_EQ(Saved(), 0u);
    FileCliShutdown();
  }
  {
    FakeTransport transport;
    CFcServerTable table(&transport, FcSrvReadSavedPort(), Now());
    FileCliInitialize(&table, &writer);
    // Refused on 6112, the server is tried again on 80 and answers there.
    table.OnLookup(HOST_DC0, {IP_A}, Now());
    table.OnDisconnected(IP_A, Now());
    ASSERT_TRUE(TickUntil(&table, [&] { return transport.connects.size() == 2; }, 100));
    ASSERT_EQ(transport.connects[1].second, FCSRV_PORT_ALTERNATE);
    table.OnConnected(IP_A, Now());
    u32 consumed = 0;
    const Bytes info = Info();
    ASSERT_TRUE(table.OnData(IP_A, info.data(), static_cast<u32>(info.size()), &consumed, Now()));
    ASSERT_EQ(table.CurrentIp(), IP_A);
    EXPECT_EQ(FileCliGetPort(), FCSRV_PORT_ALTERNATE);
    for (u32 tick = 1; tick < FCSRV_PORT_SAVE_TICKS; ++tick) {
      SysClockAdvance(FCSRV_TICK_MS);
      table.TickIfDue(Now());
      ASSERT_EQ(Saved(), 0u) << "tick " << tick;
    }
    SysClockAdvance(FCSRV_TICK_MS);
    table.TickIfDue(Now());
    EXPECT_EQ(Saved(), FCSRV_PORT_ALTERNATE) << "tick " << FCSRV_PORT_SAVE_TICKS;
    FileCliShutdown();
  }
  // The next start looks up and connects on the saved port, and gives it to
  // the login and game servers.
  FakeTransport transport;
  CFcServerTable table(&transport, FcSrvReadSavedPort(), Now());
  FileCliInitialize(&table, &writer);
  EXPECT_EQ(FileCliGetPort(), FCSRV_PORT_ALTERNATE);
  table.OnLookup(HOST_DC0, {IP_A}, Now());
  EXPECT_EQ(transport.connects, (std::vector<std::pair<u32, u16>>{{IP_A, FCSRV_PORT_ALTERNATE}}));
  FileCliShutdown();
}

// A saved value that is no port, or a file without it, gives the default.
TEST_F(FcSrvPortTest, ASavedValueThatIsNoPortGivesTheDefault) {
  struct Case {
    const char16_t* section;
    const char16_t* value;
    u16 port;
  } cases[] = {
      {u"File", u"80", 80},
      {u"File", u"65535", 65535},
      {u"File", u"0", FCSRV_PORT_DEFAULT},
      {u"File", u"65536", FCSRV_PORT_DEFAULT},
      {u"File", u"-80", FCSRV_PORT_DEFAULT},
      {u"File", u"port", FCSRV_PORT_DEFAULT},
      {u"Other", u"80", FCSRV_PORT_DEFAULT},
  };
  char16_t name[3];
  FileIdToName(FCSRV_PORT_FILE_ID, name);
  for (const Case& c : cases) {
    HProfile profile = ProfileCreate();
    ProfileSetString(profile, c.section, u"ClientPort", c.value);
    ASSERT_TRUE(ProfileSaveFile(profile, name));
    HandleClose(profile);
    EXPECT_EQ(FcSrvReadSavedPort(), c.port)
        << std::string(c.value, c.value + std::char_traits<char16_t>::length(c.value));
  }
}

}  // namespace
