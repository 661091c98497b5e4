#include "platform/sys/user.h"

#include <dlfcn.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

namespace {

std::string IEnv(const char* name) {
  const char* value = getenv(name);
  return value ? std::string(value) : std::string();
}

std::string IHome() {
  std::string home = IEnv("HOME");
  if (home.empty()) {
    if (const passwd* pw = getpwuid(getuid()))
      home = pw->pw_dir ? pw->pw_dir : "";
  }
  return home;
}

// An absolute XDG path from the environment, else the home folder with
// `fallback` appended.
std::string IXdg(const char* variable, const char* fallback) {
  std::string value = IEnv(variable);
  if (!value.empty() && value[0] == '/')
    return value;
  const std::string home = IHome();
  return home.empty() ? std::string() : home + fallback;
}

// The documents folder from the user-dirs file, whose line reads
// XDG_DOCUMENTS_DIR="$HOME/Documents".
std::string IDocumentsFromUserDirs() {
  std::ifstream dirs(IXdg("XDG_CONFIG_HOME", "/.config") + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=\"";
  while (std::getline(dirs, line)) {
    if (line.compare(0, key.size(), key) != 0 || line.back() != '"')
      continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.compare(0, 5, "$HOME") == 0)
      value = IHome() + value.substr(5);
    if (!value.empty() && value[0] == '/')
      return value;
  }
  return std::string();
}

std::string IStripSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

}  // namespace

std::string SysGetUserName() {
  if (const passwd* pw = getpwuid(getuid())) {
    if (pw->pw_name && *pw->pw_name)
      return pw->pw_name;
  }
  return IEnv("USER");
}

std::string SysGetHostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof(name) - 1) != 0)
    return std::string();
  return name;
}

std::string SysGetFolder(SysFolder folder) {
  switch (folder) {
    case SYS_FOLDER_DOCUMENTS: {
      std::string documents = IEnv("XDG_DOCUMENTS_DIR");
      if (documents.empty() || documents[0] != '/')
        documents = IDocumentsFromUserDirs();
      if (documents.empty() && !IHome().empty())
        documents = IHome() + "/Documents";
      return IStripSlash(documents);
    }
    case SYS_FOLDER_DATA:
      return IStripSlash(IXdg("XDG_DATA_HOME", "/.local/share"));
    case SYS_FOLDER_CONFIG:
      return IStripSlash(IXdg("XDG_CONFIG_HOME", "/.config"));
    case SYS_FOLDER_CACHE:
      return IStripSlash(IXdg("XDG_CACHE_HOME", "/.cache"));
    case SYS_FOLDER_TEMP: {
      const std::string temp = IEnv("TMPDIR");
      return IStripSlash(!temp.empty() && temp[0] == '/' ? temp : "/tmp");
    }
  }
  return std::string();
}

std::string SysGetProgramFile() {
  char path[PATH_MAX] = {};
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

std::string SysGetModuleFile(const void* address) {
  if (!address)
    return SysGetProgramFile();
  Dl_info info = {};
  if (!dladdr(address, &info) || !info.dli_fname || !info.dli_fname[0])
    return std::string();
  // The program itself is named as it was started: take its own path.
  Dl_info program = {};
  if (dladdr(reinterpret_cast<const void*>(&SysGetProgramFile), &program) &&
      program.dli_fbase == info.dli_fbase)
    return SysGetProgramFile();
  char path[PATH_MAX];
  return realpath(info.dli_fname, path) ? std::string(path) : std::string();
}
