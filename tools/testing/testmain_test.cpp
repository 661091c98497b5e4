// The test main's private folders: every user folder of a test program lies
// in a folder of its own, so two test programs running side by side (or a
// test program beside a running client) each hold their single-instance
// lock, and a death test's copy of the program neither makes nor removes
// one.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/os/win32/osinstance.h"
#include "platform/sys/instance.h"
#include "platform/sys/user.h"
#include "tools/testing/qvtest.h"
#include "tools/testing/testfolders.h"

namespace testmain_test {

constexpr char PRIVATE_LINE[] = "private folder: ";

std::string Env(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(PrivateFolders, EveryUserFolderLiesInTheProgramsOwn) {
  const std::string own = QvTestPrivateFolder();
  ASSERT_FALSE(own.empty());
  EXPECT_TRUE(StartsWith(own, QV_TEST_TEMP_DIR)) << own;
  struct stat info {};
  ASSERT_EQ(stat(own.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, getuid());
  EXPECT_EQ(info.st_mode & 0777, 0700u) << "other users can reach the folder";

  const struct {
    const char* what;
    std::string path;
  } cases[] = {
      {"documents", SysGetFolder(SYS_FOLDER_DOCUMENTS)},
      {"data", SysGetFolder(SYS_FOLDER_DATA)},
      {"config", SysGetFolder(SYS_FOLDER_CONFIG)},
      {"cache", SysGetFolder(SYS_FOLDER_CACHE)},
      {"home", Env("HOME")},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(StartsWith(c.path, own + "/")) << c.what << ": " << c.path;
    EXPECT_TRUE(std::filesystem::is_directory(c.path)) << c.what << ": " << c.path;
  }
  // The runtime folder is below the program's own unless the build folder
  // is too deep for a socket's name; private to this user either way.
  const std::string runtime = Env("XDG_RUNTIME_DIR");
  EXPECT_TRUE(StartsWith(SysGetRuntimeFolder(), runtime + "/")) << SysGetRuntimeFolder();
  ASSERT_EQ(stat(runtime.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(StartsWith(runtime, own + "/") || runtime.find("/qvrun-") != std::string::npos)
      << runtime;
}

// Run only by TwoProgramsHoldTheLockAtOnce, in a second copy of the program
// while the first holds the lock.
TEST(PrivateFolders, DISABLED_TakesTheLockOfItsOwn) {
  printf("%s%s\n", PRIVATE_LINE, QvTestPrivateFolder().c_str());
  fflush(stdout);
  bool taken = false;
  SysNamedLock* lock = SysNamedLockOpen("KV-Mutex-Window-Vardenholm", &taken);
  ASSERT_NE(lock, nullptr);
  EXPECT_TRUE(taken) << "another program holds this program's lock";
  SysNamedLockClose(lock);
}

TEST(PrivateFolders, TwoProgramsHoldTheLockAtOnce) {
  u32 timedOut = 7;
  ASSERT_FALSE(OsSingleInstanceCheck("Vardenholm", &timedOut)) << "this program runs";
  const std::string command = "'" + SysGetProgramFile() +
                              "' --gtest_also_run_disabled_tests "
                              "--gtest_filter=PrivateFolders.DISABLED_TakesTheLockOfItsOwn";
  FILE* child = popen(command.c_str(), "r");
  ASSERT_NE(child, nullptr);
  std::string output;
  char buffer[512];
  while (fgets(buffer, sizeof(buffer), child))
    output += buffer;
  const int status = pclose(child);
  OsSingleInstanceRelease();

  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  const size_t at = output.find(PRIVATE_LINE);
  ASSERT_NE(at, std::string::npos) << output;
  const size_t start = at + sizeof(PRIVATE_LINE) - 1;
  const std::string theirs = output.substr(start, output.find('\n', start) - start);
  EXPECT_NE(theirs, QvTestPrivateFolder());
  EXPECT_TRUE(StartsWith(theirs, QV_TEST_TEMP_DIR)) << theirs;
  EXPECT_FALSE(std::filesystem::exists(theirs)) << "the second program left its folder";
  EXPECT_TRUE(std::filesystem::is_directory(QvTestPrivateFolder()));
}

// A folder a test program could not remove (stopped at its time limit,
// killed) goes when the next test program starts; a running program's stays.
TEST(PrivateFolders, AFolderLeftByAnEndedProgramGoesWithTheNextStart) {
  const pid_t ended = fork();
  ASSERT_GE(ended, 0);
  if (ended == 0)
    _exit(0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  const std::string left =
      std::string(QV_TEST_TEMP_DIR) + "/qvtest-" + std::to_string(ended) + "-Left01";
  const std::string running =
      std::string(QV_TEST_TEMP_DIR) + "/qvtest-" + std::to_string(getpid()) + "-Runs01";
  std::filesystem::create_directories(left + "/run/vardenholm");
  std::filesystem::create_directories(running);
  FILE* child = popen(("'" + SysGetProgramFile() + "' --gtest_list_tests").c_str(), "r");
  ASSERT_NE(child, nullptr);
  char buffer[512];
  while (fgets(buffer, sizeof(buffer), child)) {
  }
  EXPECT_EQ(pclose(child), 0);
  EXPECT_FALSE(std::filesystem::exists(left));
  EXPECT_TRUE(std::filesystem::exists(running));
  std::filesystem::remove_all(running);
}

// The copy of the program a death test starts runs in the folder of the
// program that started it and leaves it in place when it ends.
TEST(PrivateFoldersDeathTest, TheCopyOfADeathTestSharesTheFolder) {
  const std::string runtime = Env("XDG_RUNTIME_DIR");
  EXPECT_EXIT(
      {
        const bool same = Env("XDG_RUNTIME_DIR") == runtime && QvTestPrivateFolder().empty();
        exit(same ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(std::filesystem::is_directory(runtime));
  EXPECT_TRUE(std::filesystem::is_directory(QvTestPrivateFolder()));
}

}  // namespace testmain_test
