#include "tools/testing/testfolders.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// The folders this process made, and the process that made them: a forked
// child that ends through exit() must not remove its parent's.
std::string s_privateFolder;
std::string s_shortRuntimeFolder;
pid_t s_owner = 0;

// Room the runtime folder leaves for ".../vardenholm/<point name>.sock" in a
// Unix socket's address.
constexpr size_t RUNTIME_NAME_ROOM = 64;

void RemovePrivateFolders() {
  if (getpid() != s_owner)
    return;
  std::error_code ignored;
  if (!s_privateFolder.empty())
    std::filesystem::remove_all(s_privateFolder, ignored);
  if (!s_shortRuntimeFolder.empty())
    std::filesystem::remove_all(s_shortRuntimeFolder, ignored);
}

bool IsDeathTestChild(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0)
      return true;
  }
  return false;
}

// Removes the folders of test programs that ended without removing them
// (stopped at their time limit, killed, or ended without exit handlers):
// the process named in a folder's name no longer runs.
void RemoveAbandonedFolders() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(QV_TEST_TEMP_DIR, error)) {
    const std::string name = entry.path().filename().string();
    unsigned long pid = 0;
    char rest = 0;
    if (std::sscanf(name.c_str(), "qvtest-%lu-%c", &pid, &rest) != 2 || pid == 0)
      continue;
    if (kill(pid_t(pid), 0) != 0 && errno == ESRCH)
      std::filesystem::remove_all(entry.path(), error);
  }
}

// A new folder of mode 0700 from a mkdtemp pattern; empty on failure.
std::string MakeFolder(std::string pattern) {
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace

const std::string& QvTestPrivateFolder() {
  return s_privateFolder;
}

void QvTestUsePrivateFolders(int argc, char** argv) {
  if (!s_privateFolder.empty() || IsDeathTestChild(argc, argv))
    return;
  std::error_code error;
  std::filesystem::create_directories(QV_TEST_TEMP_DIR, error);
  RemoveAbandonedFolders();
  s_privateFolder =
      MakeFolder(std::string(QV_TEST_TEMP_DIR) + "/qvtest-" + std::to_string(getpid()) + "-XXXXXX");
  if (s_privateFolder.empty()) {
    std::fprintf(stderr, "test main: cannot make a private folder in %s: %s\n", QV_TEST_TEMP_DIR,
                 std::strerror(errno));
    std::exit(1);
  }
  s_owner = getpid();
  std::atexit(RemovePrivateFolders);

  std::string runtime = s_privateFolder + "/run";
  if (runtime.size() + RUNTIME_NAME_ROOM > sizeof(sockaddr_un::sun_path)) {
    // A deep build folder leaves no room for a socket's name.
    const char* temp = getenv("TMPDIR");
    s_shortRuntimeFolder =
        MakeFolder(std::string(temp && temp[0] == '/' ? temp : "/tmp") + "/qvrun-XXXXXX");
    runtime = s_shortRuntimeFolder;
  }
  const struct {
    const char* variable;
    std::string folder;
  } folders[] = {
      {"XDG_RUNTIME_DIR", runtime},
      {"XDG_DATA_HOME", s_privateFolder + "/data"},
      {"XDG_CONFIG_HOME", s_privateFolder + "/config"},
      {"XDG_CACHE_HOME", s_privateFolder + "/cache"},
      {"XDG_DOCUMENTS_DIR", s_privateFolder + "/documents"},
      {"HOME", s_privateFolder + "/home"},
  };
  for (const auto& [variable, folder] : folders) {
    if (folder.empty() || (!std::filesystem::create_directories(folder, error) && error)) {
      std::fprintf(stderr, "test main: cannot make %s for %s\n", folder.c_str(), variable);
      std::exit(1);
    }
    setenv(variable, folder.c_str(), 1);
  }
}
