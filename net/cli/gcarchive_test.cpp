// The client's records in the data archive: the machine id and the login
// server's address cache, read, refused when damaged, and written anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "base/os/ostime.h"
#include "base/rtl/propctx.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "net/cli/gcinternal.h"
#include "net/cli/netcli_eventtest.h"

namespace {

using Bytes = std::vector<u8>;

class GcArchiveRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_archive.Ok());
    // A clock of the test's own: 2026-01-01 00:00 UTC.
    m_clock = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(m_clock);
    TimeUseSimulated();
    TimeSetSimulated(116444736000000000ull + u64{NOW} * 10000000u, 0);
    ASSERT_EQ(GcUnixNow(), NOW);
    GcConnReset();
    GcAuthForgetMachineGuid();
  }
  void TearDown() override {
    GcConnReset();
    GcAuthForgetMachineGuid();
    TimeUseReal();
    PropContextSet(nullptr);
    PropContextDestroy(m_clock);
  }

  static Bytes MachineRecord(u8 fill, u32 generation, u32 nameHash) {
    Bytes record(GC_MACHINE_ID_RECORD_BYTES, fill);
    BytePut32(record.data() + 16, generation);
    BytePut32(record.data() + 20, nameHash);
    return record;
  }
  static u32 ComputerNameHash() {
    char16_t name[257];
    OsGetComputerName(256, name);
    return StrHashI(name);
  }

  static constexpr u32 NOW = 1767225600;
  CClientArchive m_archive;
  PropContext* m_clock = nullptr;
};

TEST_F(GcArchiveRecords, MachineIdIsKeptOrMadeAnewByNameAndGeneration) {
  const u32 hash = ComputerNameHash();
  struct Case {
    const char* name;
    bool stored;
    Bytes record;
    bool kept;
    u32 generationAfter;
  };
  const Case cases[] = {
      {"no record", false, {}, false, 1},
      {"same computer name", true, MachineRecord(0xA1, 1, hash), true, 1},
      {"renamed computer, first id", true, MachineRecord(0xA2, 1, hash + 1), false, 2},
      {"renamed computer, second id", true, MachineRecord(0xA3, 2, hash + 1), false, 3},
      {"renamed computer, third id", true, MachineRecord(0xA4, 3, hash + 1), true, 3},
      {"damaged record", true, Bytes(23, 0xA5), false, 1},
      {"empty record", true, Bytes{}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GcArchiveDelete(GC_FILE_CLIENT_RECORDS);
    if (c.stored)
      m_archive.Put(GC_FILE_CLIENT_RECORDS, GC_STREAM_MACHINE_ID, c.record);
    CLogLines log;
    GcAuthForgetMachineGuid();
    const Bytes id(GcAuthGetMachineGuid(), GcAuthGetMachineGuid() + 16);
    const Bytes stored = m_archive.Get(GC_FILE_CLIENT_RECORDS, GC_STREAM_MACHINE_ID);
    ASSERT_EQ(stored.size(), GC_MACHINE_ID_RECORD_BYTES);
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 16), id);
    EXPECT_EQ(ByteGet32(stored.data() + 16), c.generationAfter);
    const Bytes oldId(c.record.begin(), c.record.begin() + std::min<size_t>(16, c.record.size()));
    if (c.kept) {
      EXPECT_EQ(id, oldId);
      EXPECT_EQ(ByteGet32(stored.data() + 20), ByteGet32(c.record.data() + 20));
    } else {
      EXPECT_NE(id, oldId);
      EXPECT_NE(id, Bytes(16, 0));
      EXPECT_EQ(ByteGet32(stored.data() + 20), hash);
    }
    EXPECT_EQ(log.Has("Machine id record of"),
              c.stored && c.record.size() != GC_MACHINE_ID_RECORD_BYTES);
    // Read once: later uses give the same id without reading again.
    m_archive.Put(GC_FILE_CLIENT_RECORDS, GC_STREAM_MACHINE_ID, MachineRecord(0x55, 9, 9));
    EXPECT_EQ(Bytes(GcAuthGetMachineGuid(), GcAuthGetMachineGuid() + 16), id);
  }
}

TEST_F(GcArchiveRecords, CachedAddressIsUsedForTwelveHoursAndDamageIsIgnored) {
  SockAddr cached;
  AddrFromIpv4(&cached, 0x7F000002, 16112);
  auto record = [&](u32 time, u32 bytes = GC_ADDRESS_RECORD_BYTES) {
    Bytes r(GC_ADDRESS_RECORD_BYTES);
    std::memcpy(r.data(), &cached, sizeof(cached));
    BytePut32(r.data() + sizeof(cached), time);
    r.resize(bytes);
    return r;
  };
  struct Case {
    const char* name;
    Bytes record;
    bool used;
    bool logged;
  };
  const Case cases[] = {
      {"written just now", record(NOW), true, false},
      {"43199 seconds old", record(NOW - 43199), true, false},
      {"43200 seconds old", record(NOW - 43200), false, false},
      {"written in the future", record(NOW + 60), false, false},
      {"cut short", record(NOW, 27), false, true},
      {"too long", record(NOW, 40), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GcConnReset();
    m_archive.Put(GC_FILE_CLIENT_RECORDS, GC_STREAM_AUTH_ADDRESS, c.record);
    CLogLines log;
    const SockAddr got = GcAuthGetCachedAddress();
    EXPECT_EQ(std::memcmp(&got, &cached, sizeof(got)) == 0, c.used);
    if (!c.used) {
      EXPECT_EQ(AddrGetIpv4(&got), 0u);
    }
    EXPECT_EQ(log.Has("Login server address cache of"), c.logged);
  }

  // A saved address is written with the time and read back by the next
  // process; an unchanged one is not written again.
  GcConnReset();
  SockAddr saved;
  AddrFromIpv4(&saved, 0x7F000003, 16113);
  GcConnSaveAddress(saved);
  Bytes stored = m_archive.Get(GC_FILE_CLIENT_RECORDS, GC_STREAM_AUTH_ADDRESS);
  ASSERT_EQ(stored.size(), GC_ADDRESS_RECORD_BYTES);
  EXPECT_EQ(std::memcmp(stored.data(), &saved, sizeof(saved)), 0);
  EXPECT_EQ(ByteGet32(stored.data() + 24), NOW);
  TimeAdvance(5000);
  GcConnSaveAddress(saved);
  EXPECT_EQ(ByteGet32(m_archive.Get(GC_FILE_CLIENT_RECORDS, GC_STREAM_AUTH_ADDRESS).data() + 24),
            NOW);
  GcConnReset();
  const SockAddr reread = GcAuthGetCachedAddress();
  EXPECT_EQ(std::memcmp(&reread, &saved, sizeof(saved)), 0);
}

}  // namespace
