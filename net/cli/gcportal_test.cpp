// The login-library bridge loading the library out of the data archive: it
// is written beside the program (or to a temporary file), checked against
// the version its download named, and only then loaded.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "base/rtl/bytes.h"
#include "base/rtl/crc.h"
#include "net/cli/gcinternal.h"
#include "net/cli/netcli_eventtest.h"

namespace {

bool IsRealDirectory(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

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
    // Temporary copies go to a temporary folder of the test's own.
    if (const char* temp = std::getenv("TMPDIR"))
      m_savedTemp = temp;
    m_temp = m_dir + "/tmp";
    std::filesystem::create_directories(m_temp);
    ::setenv("TMPDIR", m_temp.c_str(), 1);
  }
  void TearDown() override {
    NetCliEventTest::TearDown();
    GcPortalSetLibraryFolder(nullptr);
    NetCliSetLoginLibraryVersion(0, 0);
    if (m_savedTemp)
      ::setenv("TMPDIR", m_savedTemp->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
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
  std::string m_temp;
  std::optional<std::string> m_savedTemp;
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

// A program folder that cannot be written sends the library to a temporary
// copy in a folder of this user's own inside the temporary folder. Only
// that folder is cleaned of earlier copies; files of the same pattern in the
// shared temporary folder (other users', other programs') stay. A folder of
// that name that others may enter, or a link, is not used.
TEST_F(GcPortalArchiveTest, TemporaryCopiesLiveInAFolderOfThisUsersOwn) {
  const std::vector<u8> whole = ReadFile(QV_TEST_PORTAL_WHOLE);
  ASSERT_FALSE(whole.empty());
  const std::string temp = m_temp;
  const std::string own = temp + "/QvLogin-" + std::to_string(::getuid());
  const std::string elsewhere = m_dir + "/elsewhere";
  StartClient(u"127.0.0.1");
  m_archive->Put(GC_FILE_LOGIN_LIBRARY, 0, whole);
  NetCliSetLoginLibraryVersion(static_cast<u32>(whole.size()),
                               Crc32FileVersion(whole.data(), whole.size(), GC_FILE_LOGIN_LIBRARY));
  const std::string unwritable = m_dir + "/missing";
  GcPortalSetLibraryFolder(unwritable.c_str());

  enum Folder { NONE, OWN, OPEN_TO_OTHERS, LINK };
  struct Case {
    const char* name;
    Folder folder;
    s32 loginResult;  // 77 from the test library; 248 when none is loaded
    bool leftoverRemoved;
    const char* logged;
  };
  const Case cases[] = {
      {"no folder yet", NONE, 77, false, "a temporary copy is used"},
      {"this user's folder", OWN, 77, true, "a temporary copy is used"},
      {"a folder others may enter", OPEN_TO_OTHERS, 248, false, "is not this user's own"},
      {"a link to another folder", LINK, 248, false, "is not this user's own"},
  };
  auto touch = [](const std::string& path) { std::ofstream(path) << "x"; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(temp);
    std::filesystem::remove_all(elsewhere);
    ASSERT_TRUE(std::filesystem::create_directories(temp));
    ASSERT_TRUE(std::filesystem::create_directories(elsewhere));
    touch(temp + "/QvA123456");  // someone else's, in the shared folder
    std::string leftover;
    if (c.folder == OWN || c.folder == OPEN_TO_OTHERS) {
      ASSERT_EQ(::mkdir(own.c_str(), c.folder == OWN ? 0700 : 0777), 0);
      ::chmod(own.c_str(), c.folder == OWN ? 0700 : 0777);
      leftover = own + "/QvA654321";
    } else if (c.folder == LINK) {
      ASSERT_EQ(::symlink(elsewhere.c_str(), own.c_str()), 0);
      leftover = elsewhere + "/QvA654321";
    }
    if (!leftover.empty()) {
      touch(leftover);
      touch(own + "/notes.txt");
    }
    CLogLines log;
    EXPECT_EQ(ReloadAndLogIn(), c.loginResult);
    EXPECT_TRUE(log.Has(c.logged));
    EXPECT_TRUE(std::filesystem::exists(temp + "/QvA123456")) << "another user's file";
    if (!leftover.empty()) {
      EXPECT_EQ(std::filesystem::exists(leftover), !c.leftoverRemoved);
      EXPECT_TRUE(std::filesystem::exists(own + "/notes.txt")) << "not a copy's name";
    }
    // The loaded copy is gone from the disk once it is open.
    size_t copies = 0;
    if (IsRealDirectory(own))
      for (const auto& entry : std::filesystem::directory_iterator(own)) {
        const std::string name = entry.path().filename().string();
        copies += name.rfind("QvA", 0) == 0 && name != "QvA654321";
      }
    EXPECT_EQ(copies, 0u);
    Within([] { GcPortalUnload(); });
  }
}

}  // namespace
