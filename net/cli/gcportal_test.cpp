// The login-library bridge loading the library out of the data archive: it
// is written beside the program (or to a temporary file), checked against
// the version its download named, and only then loaded.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "base/rtl/bytes.h"
#include "base/rtl/crc.h"
#include "net/cli/gcinternal.h"
#include "net/cli/netcli_eventtest.h"

namespace {

std::vector<u8> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class GcPortalArchiveTest : public NetCliEventTest {
 protected:
  void SetUp() override {
    NetCliEventTest::SetUp();
    m_archive = std::make_unique<CClientArchive>();
    ASSERT_TRUE(m_archive->Ok());
    char dir[] = "/tmp/gcportalXXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    m_dir = dir;
  }
  void TearDown() override {
    NetCliEventTest::TearDown();
    GcPortalSetLibraryFolder(nullptr);
    NetCliSetLoginLibraryVersion(0, 0);
    std::filesystem::remove_all(m_dir);
  }
  // Loads the library again as start-up does; the result of a log-in.
  s32 ReloadAndLogIn() {
    const size_t before = Count(NET_EVENT_LOGIN);
    Within([] {
      GcPortalUnload();
      bool fatal = false;
      GcPortalLoad(nullptr, &fatal);
      EXPECT_FALSE(fatal);
      NetCliLogin(u"ayla@example.org", u"secret", u"");
    });
    if (!PumpUntil([&] { return Count(NET_EVENT_LOGIN) > before; }))
      return -999;
    for (size_t i = s_posted.size(); i-- > 0;)
      if (s_posted[i].code == NET_EVENT_LOGIN)
        return s_posted[i].Error();
    return -999;
  }

  std::unique_ptr<CClientArchive> m_archive;
  std::string m_dir;
};

TEST_F(GcPortalArchiveTest, ALibraryIsLoadedOnlyWhenItIsTheVersionItsDownloadNamed) {
  const std::vector<u8> whole = ReadFile(QV_TEST_PORTAL_WHOLE);
  const std::vector<u8> partial = ReadFile(QV_TEST_PORTAL_PARTIAL);
  ASSERT_FALSE(whole.empty());
  ASSERT_FALSE(partial.empty());
  auto crcOf = [](const std::vector<u8>& data) {
    return Crc32FileVersion(data.data(), data.size(), GC_FILE_LOGIN_LIBRARY);
  };
  const std::string beside = m_dir + "/libQvLoginClient.so";
  StartClient(u"127.0.0.1");

  enum Before { NOTHING, SAME_COPY, OTHER_COPY };
  struct Case {
    const char* name;
    const std::vector<u8>* library;
    u32 namedBytes;
    u32 namedCrc;
    const char* folder;  // relative to the test folder
    Before before;
    s32 loginResult;  // 77 from the test library; 248 when none is loaded
    const char* logged;
  };
  const u32 wholeBytes = static_cast<u32>(whole.size());
  const Case cases[] = {
      {"named version", &whole, wholeBytes, crcOf(whole), "", NOTHING, 77, nullptr},
      {"same copy already beside the program", &whole, wholeBytes, crcOf(whole), "", SAME_COPY,
       77, nullptr},
      {"another copy beside the program", &whole, wholeBytes, crcOf(whole), "", OTHER_COPY, 77,
       nullptr},
      {"folder that cannot be written", &whole, wholeBytes, crcOf(whole), "/missing", NOTHING, 77,
       "a temporary copy is used"},
      {"another CRC", &whole, wholeBytes, crcOf(whole) ^ 1, "", NOTHING, 248,
       "is not the version its download named"},
      {"another size", &whole, wholeBytes + 1, crcOf(whole), "", NOTHING, 248,
       "is not the version its download named"},
      {"no version named", &whole, 0, 0, "", NOTHING, 248, "is not the version"},
      {"an entry point missing", &partial, static_cast<u32>(partial.size()), crcOf(partial), "",
       NOTHING, 248, "Portal function PortalGetGameAccountList not found in DLL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(beside);
    if (c.before != NOTHING) {
      std::vector<u8> bytes = *c.library;
      if (c.before == OTHER_COPY)
        bytes[bytes.size() / 2] ^= 0xFF;
      std::ofstream(beside, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    struct stat old {};
    ::stat(beside.c_str(), &old);
    m_archive->Put(GC_FILE_LOGIN_LIBRARY, 0, *c.library);
    NetCliSetLoginLibraryVersion(c.namedBytes, c.namedCrc);
    const std::string folder = m_dir + c.folder;
    GcPortalSetLibraryFolder(folder.c_str());
    CLogLines log;
    EXPECT_EQ(ReloadAndLogIn(), c.loginResult);
    if (c.logged) {
      EXPECT_TRUE(log.Has(c.logged));
    }
    if (c.loginResult == 77 && c.folder[0] == 0) {
      EXPECT_EQ(ReadFile(beside), *c.library);
      struct stat now {};
      ::stat(beside.c_str(), &now);
      EXPECT_EQ(now.st_ino == old.st_ino, c.before == SAME_COPY) << "rewritten only when it differs";
    }
  }

  // The start after the download finds the version in the archive's client
  // records; a damaged record loads nothing.
  u8 named[8];
  BytePut32(named, wholeBytes);
  BytePut32(named + 4, crcOf(whole));
  struct Earlier {
    const char* name;
    std::vector<u8> record;
    s32 loginResult;
    const char* logged;
  } earlier[] = {
      {"recorded by an earlier start", std::vector<u8>(named, named + 8), 77, nullptr},
      {"a damaged record", {1, 2, 3}, 248, "version record of 3 bytes ignored"},
  };
  GcPortalSetLibraryFolder(m_dir.c_str());
  for (const Earlier& e : earlier) {
    SCOPED_TRACE(e.name);
    m_archive->Put(GC_FILE_LOGIN_LIBRARY, 0, whole);
    m_archive->Put(GC_FILE_CLIENT_RECORDS, GC_STREAM_LOGIN_LIBRARY, e.record);
    CLogLines log;
    EXPECT_EQ(ReloadAndLogIn(), e.loginResult);
    if (e.logged) {
      EXPECT_TRUE(log.Has(e.logged));
    }
  }
  Within([] { GcPortalUnload(); });
}

}  // namespace
