// The login-library bridge: the library written out of the data archive,
// checked against the version its download named and loaded, its twelve
// entry points, and its notices handed over to the thread of the client's
// event context. Without a library in the archive the built-in one serves.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/os/ospath.h"
#include "base/rtl/bytes.h"
#include "base/rtl/crc.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "engine/event/event.h"
#include "net/cli/gcinternal.h"
#include "net/cli/netcli.h"
#include "platform/login/portal.h"

namespace {

// The posted event that carries a notice to the event thread: u32 code,
// then the notice record.
constexpr u32 GCPORTAL_EVENT_NOTICE = 0x7F01;

const PortalApi* s_api = nullptr;
EventContext* s_portalContext = nullptr;
bool s_missing = false;

// The library loaded from the archive (the built-in one needs none of it).
PortalApi s_loaded{};
void* s_module = nullptr;
std::string s_path;
bool s_temporary = false;
// The version of the archived library that its download named (bytes and
// Crc32FileVersion over its data and file id), kept in the archive's
// client records so the starts after the download can check it too.
constexpr u32 VERSION_RECORD_BYTES = 8;
std::string s_folderOverride;

constexpr const char* LIBRARY_NAME = "libQvLoginClient.so";
constexpr const char* TEMP_PREFIX = "QvA";
// This user's folder of temporary copies: the prefix and the user id.
constexpr const char* TEMP_FOLDER_PREFIX = "QvLogin-";

const char* const ENTRY_NAMES[] = {
    "PortalInitialize",   "PortalInitializeWithParams", "PortalStartCleanup",
    "PortalDestroy",      "PortalRegisterNotify",       "PortalLogin",
    "PortalLoginSecondaryAuth", "PortalGetUserId",      "PortalListGameAccounts",
    "PortalRequestGameToken",   "PortalCancelLogin",    "PortalGetGameAccountList"};
static_assert(sizeof(ENTRY_NAMES) / sizeof(ENTRY_NAMES[0]) == sizeof(PortalApi) / sizeof(void*));

std::string ProgramFolder() {
  if (!s_folderOverride.empty())
    return s_folderOverride;
  char16_t program[MAX_PATH], folder[MAX_PATH];
  PathGetProgramFile(program, MAX_PATH);
  PathGetDirectory(folder, program, MAX_PATH);
  std::string text = PathToSystemText(folder);
  while (text.size() > 1 && text.back() == '/')
    text.pop_back();
  return text;
}

std::string TempFolder() {
  char16_t temp[MAX_PATH];
  PathGetTempDir(temp, MAX_PATH);
  std::string text = PathToSystemText(temp);
  while (text.size() > 1 && text.back() == '/')
    text.pop_back();
  return text.empty() ? "/tmp" : text;
}

// The folder of this user's temporary copies, inside the temporary folder.
// It is used only when it is a folder (not a link) of this user that nobody
// else may enter, so no other user's file is ever touched and no other user
// can swap a copy.
std::string TempCopyFolder() {
  return TempFolder() + "/" + TEMP_FOLDER_PREFIX + std::to_string(::getuid());
}

bool IsOwnFolder(const std::string& folder) {
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::getuid() && !(info.st_mode & 077);
}

// The folder made when missing; empty when it cannot be used (logged).
std::string MakeTempCopyFolder() {
  const std::string folder = TempCopyFolder();
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    LogPrintfAnsi(2, "Portal library folder '%s' not made: %s", folder.c_str(),
                  std::strerror(errno));
    return {};
  }
  if (!IsOwnFolder(folder)) {
    LogPrintfAnsi(2, "Portal library folder '%s' is not this user's own: not used",
                  folder.c_str());
    return {};
  }
  return folder;
}

// Temporary copies an earlier run left behind (one that ended before it
// could remove its own), in this user's folder only.
void DeleteOldTemporaryCopies() {
  const std::string folder = TempCopyFolder();
  if (!IsOwnFolder(folder))
    return;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir)
    return;
  // Only names as WriteLibrary makes them: the prefix and six characters.
  while (const dirent* entry = ::readdir(dir))
    if (std::strlen(entry->d_name) == std::strlen(TEMP_PREFIX) + 6 &&
        std::strncmp(entry->d_name, TEMP_PREFIX, std::strlen(TEMP_PREFIX)) == 0)
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
  ::closedir(dir);
}

bool ReadWhole(int fd, std::vector<u8>* data) {
  data->clear();
  u8 buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return false;
    if (n == 0)
      return true;
    data->insert(data->end(), buffer, buffer + n);
  }
}

bool WriteWhole(int fd, const std::vector<u8>& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool SameFile(const std::string& path, const std::vector<u8>& data) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  std::vector<u8> existing;
  const bool same = ReadWhole(fd, &existing) && existing == data;
  ::close(fd);
  return same;
}

// Writes the library beside the program, replacing what is there through a
// new file renamed over it; when that folder refuses, to a new temporary
// file. The path written, or empty.
std::string WriteLibrary(const std::vector<u8>& data) {
  const std::string path = ProgramFolder() + "/" + LIBRARY_NAME;
  if (SameFile(path, data))
    return path;
  const std::string fresh = path + ".new";
  int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (fd >= 0) {
    const bool written = WriteWhole(fd, data) && ::fsync(fd) == 0;
    ::close(fd);
    if (written && ::rename(fresh.c_str(), path.c_str()) == 0)
      return path;
    ::unlink(fresh.c_str());
  }
  LogPrintfAnsi(1, "Portal library not written beside the program (%s): a temporary copy is used",
                std::strerror(errno));
  const std::string folder = MakeTempCopyFolder();
  if (folder.empty())
    return {};
  std::string temp = folder + "/" + TEMP_PREFIX + "XXXXXX";
  fd = ::mkstemp(temp.data());
  if (fd < 0)
    return {};
  const bool written = WriteWhole(fd, data);
  ::close(fd);
  if (!written) {
    ::unlink(temp.c_str());
    return {};
  }
  s_temporary = true;
  return temp;
}

// The version check of the library's bytes against the recorded version;
// without a record (or with a damaged one) nothing matches.
bool MatchesVersion(const std::vector<u8>& data) {
  std::vector<u8> record;
  if (!GcArchiveRead(GC_FILE_CLIENT_RECORDS, GC_STREAM_LOGIN_LIBRARY, &record) ||
      record.empty())
    return false;
  if (record.size() != VERSION_RECORD_BYTES) {
    LogPrintfAnsi(2, "Portal library version record of %u bytes ignored",
                  static_cast<u32>(record.size()));
    return false;
  }
  return data.size() == ByteGet32(record.data()) &&
         Crc32FileVersion(data.data(), data.size(), GC_FILE_LOGIN_LIBRARY) ==
             ByteGet32(record.data() + 4);
}

// Loads the library at the path after checking the bytes it holds now, and
// loads those very bytes (through the open descriptor), so a file changed
// after the check is never what runs.
void* LoadChecked(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    LogPrintfAnsi(2, "Failed to load Portal library '%s': %s", path.c_str(), std::strerror(errno));
    return nullptr;
  }
  // A temporary copy has done its work once it is open.
  if (s_temporary) {
    ::unlink(path.c_str());
    s_temporary = false;
  }
  std::vector<u8> onDisk;
  void* module = nullptr;
  if (!ReadWhole(fd, &onDisk) || !MatchesVersion(onDisk)) {
    LogPrintfAnsi(2, "Portal library '%s' changed on disk: not loaded", path.c_str());
  } else {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    module = ::dlopen(self.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
      LogPrintfAnsi(2, "Failed to load Portal library '%s': %s", path.c_str(), ::dlerror());
  }
  ::close(fd);
  return module;
}

void ForgetLoaded() {
  if (s_module)
    ::dlclose(s_module);
  s_module = nullptr;
  if (s_temporary)
    ::unlink(s_path.c_str());
  s_temporary = false;
  s_path.clear();
  s_loaded = PortalApi{};
}

// The library of the archive, written out, checked and loaded, with its
// entry points resolved; null when it cannot be used (logged). *present
// tells whether the archive holds one at all.
const PortalApi* LoadFromArchive(bool* present) {
  std::vector<u8> data;
  *present = GcArchiveRead(GC_FILE_LOGIN_LIBRARY, 0, &data);
  if (!*present)
    return nullptr;
  DeleteOldTemporaryCopies();
  if (!MatchesVersion(data)) {
    LogPrintfAnsi(2, "Portal library in the archive (%u bytes, CRC %08X) is not the version "
                  "its download named: not loaded",
                  static_cast<u32>(data.size()),
                  Crc32FileVersion(data.data(), data.size(), GC_FILE_LOGIN_LIBRARY));
    return nullptr;
  }
  s_path = WriteLibrary(data);
  if (s_path.empty()) {
    LogPrintfAnsi(2, "Portal library could not be written out");
    return nullptr;
  }
  s_module = LoadChecked(s_path);
  if (!s_module) {
    ForgetLoaded();
    return nullptr;
  }
  void** entries = reinterpret_cast<void**>(&s_loaded);
  for (size_t i = 0; i < sizeof(ENTRY_NAMES) / sizeof(ENTRY_NAMES[0]); ++i) {
    entries[i] = ::dlsym(s_module, ENTRY_NAMES[i]);
    if (!entries[i]) {
      LogPrintfAnsi(2, "Portal function %s not found in DLL", ENTRY_NAMES[i]);
      ForgetLoaded();
      return nullptr;
    }
  }
  return &s_loaded;
}

const char16_t* const LANGUAGE_TAGS[] = {u"en", u"ko", u"fr",      u"de", u"it", u"es",
                                         u"zh-Hant", u"zh-Hans", u"ja", u"pl", u"ru"};

// The game-account list notice carries a pointer to the library's names
// (offset 8) and their count (offset 16).
constexpr u32 NOTICE_GAME_ACCOUNTS = 4;
constexpr u32 NOTICE_NAMES_MAX = 256;
constexpr u32 NOTICE_NAME_CHARS = 64;

// A notice is posted by value: a recording keeps what it says, and a
// replay, another process, must never meet the library's pointers. The
// game-account names follow the notice, each as a 16-bit unit count and its
// units; the pointer itself is posted as zero.
void OnLibraryNotice(u32 code, u32, const void* notice) {
  std::vector<u8> record(4 + PORTAL_NOTICE_BYTES);
  std::memcpy(record.data(), &code, 4);
  std::memcpy(record.data() + 4, notice, PORTAL_NOTICE_BYTES);
  if (code == NOTICE_GAME_ACCOUNTS) {
    const char16_t* const* names = nullptr;
    u32 count = 0;
    std::memcpy(&names, static_cast<const u8*>(notice) + 8, sizeof(names));
    std::memcpy(&count, static_cast<const u8*>(notice) + 16, 4);
    std::memset(record.data() + 4 + 8, 0, sizeof(names));
    for (u32 i = 0; names && i < count && i < NOTICE_NAMES_MAX; ++i) {
      u16 units = 0;
      while (names[i] && units < NOTICE_NAME_CHARS && names[i][units])
        ++units;
      const u8* bytes = reinterpret_cast<const u8*>(names[i]);
      record.insert(record.end(), reinterpret_cast<const u8*>(&units),
                    reinterpret_cast<const u8*>(&units) + 2);
      record.insert(record.end(), bytes, bytes + 2 * units);
    }
  }
  if (s_portalContext)
    EventPost(s_portalContext, 0, GCPORTAL_EVENT_NOTICE, record.data(), u32(record.size()));
}

void OnNoticeEvent(const EventHeader& header, const void* record) {
  u32 words[3];
  std::memcpy(words, record, sizeof(words));
  if (words[1] != GCPORTAL_EVENT_NOTICE || words[2] < 4 + PORTAL_NOTICE_BYTES)
    return;
  const u8* data = static_cast<const u8*>(record) + sizeof(words);
  const u8* end = data + words[2];
  u32 code;
  std::memcpy(&code, data, 4);
  u8 notice[PORTAL_NOTICE_BYTES];
  std::memcpy(notice, data + 4, PORTAL_NOTICE_BYTES);
  // The names read back into this process's memory: the notice points at
  // them while it is handled.
  std::vector<std::u16string> names;
  std::vector<const char16_t*> pointers;
  if (code == NOTICE_GAME_ACCOUNTS) {
    const u8* at = data + 4 + PORTAL_NOTICE_BYTES;
    while (end - at >= 2 && names.size() < NOTICE_NAMES_MAX) {
      u16 units;
      std::memcpy(&units, at, 2);
      if (units > NOTICE_NAME_CHARS || end - at - 2 < 2 * units)
        break;
      std::u16string name(units, u'\0');
      std::memcpy(name.data(), at + 2, 2u * units);
      names.push_back(std::move(name));
      at += 2 + 2 * units;
    }
    for (const std::u16string& name : names)
      pointers.push_back(name.c_str());
    const char16_t* const* list = pointers.empty() ? nullptr : pointers.data();
    const u32 count = u32(names.size());
    std::memcpy(notice + 8, &list, sizeof(list));
    std::memcpy(notice + 16, &count, 4);
  }
  *header.handled = 1;
  GcApiOnPortalNotify(code, 0, notice);
}

const char16_t* ProductCode() {
  return AppGetProductCode();
}

}  // namespace

bool GcPortalLoad(const char16_t* portalText, bool* fatal) {
  *fatal = false;
  if (s_missing)
    return false;
  bool present = false;
  s_api = LoadFromArchive(&present);
  if (!present)
    s_api = PortalGetApi();
  if (!s_api)
    return false;
  s_portalContext = EventContextGetActive();
  EventRegisterHandler(EVENT_POST, &OnNoticeEvent);
  if (portalText && *portalText) {
    SockAddr address;
    if (!AddrFromString(&address, portalText, 6600))
      AddrFromIpv4(&address, 0x7F000001, 6600);
    LogPrintfAnsi(1, "Using Portal library %s with %u, %u, %S",
                  s_path.empty() ? "(built in)" : s_path.c_str(), 1u, 0u, portalText);
    s_api->InitializeWithParams(1, 0, &address, AddrGetPort(&address), ProductCode());
  } else {
    s_api->Initialize(6112);
  }
  return true;
}

void GcPortalSetMissingForTests(bool missing) {
  s_missing = missing;
}

void NetCliSetLoginLibraryVersion(u32 bytes, u32 crc) {
  u8 record[VERSION_RECORD_BYTES];
  BytePut32(record, bytes);
  BytePut32(record + 4, crc);
  // An empty record forgets the version.
  GcArchiveWrite(GC_FILE_CLIENT_RECORDS, GC_STREAM_LOGIN_LIBRARY, record,
                 bytes ? VERSION_RECORD_BYTES : 0);
}

void GcPortalSetLibraryFolder(const char* folder) {
  s_folderOverride = folder ? folder : "";
}

void GcPortalUnload() {
  if (!s_api)
    return;
  s_api->Destroy();
  EventUnregisterHandler(EVENT_POST, &OnNoticeEvent);
  s_api = nullptr;
  s_portalContext = nullptr;
  ForgetLoaded();
}

bool GcPortalIsLoaded() {
  return s_api != nullptr;
}

void GcPortalLogin(const char16_t* email, const char16_t* password, u32 language) {
  s_api->RegisterNotify(&OnLibraryNotice, 0);
  s_api->Login(email, password, language <= 10 ? LANGUAGE_TAGS[language] : nullptr);
}

void GcPortalCancelLogin() {
  if (s_api)
    s_api->CancelLogin();
}

const u8* GcPortalGetUserId() {
  return s_api->GetUserId();
}

void GcPortalListGameAccounts() {
  s_api->ListGameAccounts(ProductCode());
}

void GcPortalRequestGameToken(const char16_t* accountName) {
  if (s_api)
    s_api->RequestGameToken(ProductCode(), accountName);
}

void GcPortalStartCleanup() {
  if (s_api)
    s_api->StartCleanup();
}

void GcPortalLoginSecondaryAuth(const char16_t* code, u32 remember) {
  if (s_api)
    s_api->LoginSecondaryAuth(code, remember);
}

void GcPortalGetGameAccountList(void* record16) {
  if (s_api)
    s_api->GetGameAccountList(record16);
}
