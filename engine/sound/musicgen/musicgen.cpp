#include "engine/sound/musicgen/musicgen.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/os/ospath.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "platform/registry/registry.h"

const char SND_PLUGIN_FILE[] = "ds_Vardenholm.so";

namespace {

constexpr u32 PLUGIN_PATH_CHARS = 512;

using InitializeFn = s32 (*)();
using DestroyFn = void (*)();
using SetLoggingFn = void (*)(s32);
using StartFn = s32 (*)(const u32*);
using StopFn = void (*)();
using GetFormatFn = s32 (*)(SndWaveFormat*);
using GetDataFn = u32 (*)(void*, u32);
using GetVolumeFn = s32 (*)(u32);

struct Plugin {
  void* library = nullptr;
  InitializeFn initialize = nullptr;
  DestroyFn destroy = nullptr;
  SetLoggingFn setLogging = nullptr;
  StartFn start = nullptr;
  StopFn stop = nullptr;
  GetFormatFn getFormat = nullptr;
  GetDataFn getData = nullptr;
  GetVolumeFn getVolume = nullptr;
  u32 instance = 0;
  u32 lastInstance = 0;
  u32 state = SND_PLUGIN_NONE;
};

Plugin s_plugin;
std::recursive_mutex s_lock;  // the update and decode threads both call in

bool ReadFolderFromSettings(char16_t* folder, u32 chars) {
  folder[0] = 0;
  for (RegScope scope : {REG_SCOPE_MACHINE, REG_SCOPE_USER}) {
    RegKey* key = RegKeyOpen(scope, u"Software\\MusicPlugin", false, nullptr);
    if (!key)
      continue;
    std::u16string text;
    u32 type = 0, number = 0;
    const int result = RegValueGet(key, u"MusicPath", &type, &text, &number);
    RegKeyClose(key);
    if (result == REG_OK && type == REG_TYPE_STRING && !text.empty()) {
      StrCopy(folder, text.c_str(), chars);
      return true;
    }
  }
  return false;
}

SndPluginFolderProc s_folderProc = &ReadFolderFromSettings;

// Code is run from the library: it must belong to root or to the player
// and be changeable by nobody else.
bool LibraryIsTrusted(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  if (st.st_uid != 0 && st.st_uid != getuid())
    return false;
  return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

template <typename T>
bool Resolve(T* fn, const char* name) {
  *fn = reinterpret_cast<T>(dlsym(s_plugin.library, name));
  return *fn != nullptr;
}

}  // namespace

void SndPluginSetFolderProc(SndPluginFolderProc proc) {
  s_folderProc = proc ? proc : &ReadFolderFromSettings;
}

bool SndPluginLoad() {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  s_plugin.state = SND_PLUGIN_NONE;
  char16_t folder[PLUGIN_PATH_CHARS];
  if (!s_folderProc(folder, PLUGIN_PATH_CHARS) || !folder[0]) {
    SndPluginUnload();
    return false;
  }
  s_plugin.state = SND_PLUGIN_FAILED;
  char folder8[PLUGIN_PATH_CHARS * 3];
  StrUnicodeToAnsi(folder8, folder, sizeof(folder8));
  std::string path = folder8;
  if (!path.empty() && path.back() != '/' && path.back() != '\\')
    path += '/';
  path += SND_PLUGIN_FILE;
  if (!LibraryIsTrusted(path)) {
    LogPrintfAnsi(2, "Sound: music plug-in '%s' is missing or may be changed by other users",
                  path.c_str());
    SndPluginUnload();
    return false;
  }
  s_plugin.library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!s_plugin.library) {
    SndPluginUnload();
    return false;
  }
  if (!Resolve(&s_plugin.initialize, "MusicGenInitialize") ||
      !Resolve(&s_plugin.destroy, "MusicGenDestroy") ||
      !Resolve(&s_plugin.setLogging, "MusicGenSetLogging") ||
      !Resolve(&s_plugin.start, "MusicGenStart") || !Resolve(&s_plugin.stop, "MusicGenStop") ||
      !Resolve(&s_plugin.getFormat, "MusicGenGetFormat") ||
      !Resolve(&s_plugin.getData, "MusicGenGetData") ||
      !Resolve(&s_plugin.getVolume, "MusicGenGetVolume")) {
    SndPluginUnload();
    return false;
  }
  if (!s_plugin.initialize()) {
    SndPluginUnload();
    return false;
  }
  s_plugin.state = SND_PLUGIN_IDLE;
  return true;
}

void SndPluginUnload() {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  if (s_plugin.destroy)
    s_plugin.destroy();
  if (s_plugin.library)
    dlclose(s_plugin.library);
  const u32 state = s_plugin.state == SND_PLUGIN_FAILED ? SND_PLUGIN_FAILED : SND_PLUGIN_NONE;
  const u32 last = s_plugin.lastInstance;
  s_plugin = Plugin();
  s_plugin.state = state;
  s_plugin.lastInstance = last;
}

u32 SndPluginStart(const SndPluginStartRecord* record) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  if (!s_plugin.start || !s_plugin.start(record->words))
    return 0;
  s_plugin.instance = ++s_plugin.lastInstance;
  s_plugin.state = SND_PLUGIN_PLAYING;
  return s_plugin.instance;
}

void SndPluginStop(u32 instance) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  if (!instance || instance != s_plugin.instance)
    return;
  ASSERT(s_plugin.stop);
  s_plugin.stop();
  s_plugin.instance = 0;
  s_plugin.state = SND_PLUGIN_IDLE;
}

bool SndPluginGetFormat(u32 instance, SndWaveFormat* format) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  if (!instance || instance != s_plugin.instance)
    return false;
  ASSERT(s_plugin.getFormat);
  return s_plugin.getFormat(format) != 0;
}

u32 SndPluginGetData(u32 instance, void* dst, u32 bytes) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  if (!instance || instance != s_plugin.instance)
    return 0;
  ASSERT(s_plugin.getData);
  u32 total = 0;
  while (total < bytes) {
    const u32 n = s_plugin.getData(static_cast<u8*>(dst) + total, bytes - total);
    if (!n)
      break;
    // A plug-in that claims more than it was given room for is held to it.
    total += n < bytes - total ? n : bytes - total;
  }
  return total;
}

s32 SndPluginGetVolume(u32 instance) {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  if (!instance || instance != s_plugin.instance)
    return 0;
  ASSERT(s_plugin.getVolume);
  return s_plugin.getVolume(instance);
}

u32 SndPluginGetState() {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  return s_plugin.state;
}

u32 SndPluginCurrentInstance() {
  std::lock_guard<std::recursive_mutex> lock(s_lock);
  return s_plugin.instance;
}
