// Install integration: the settings folder and its values, the operation
// list of an install or uninstall, and how a list is run and undone.
#include "base/os/install/install.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/os/ospath.h"
#include "base/os/win32/ospatch.h"
#include "base/os/win32/osreg.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "platform/sys/process.h"
#include "platform/sys/user.h"
#include "platform/window/messagebox.h"

namespace IInstall {

char16_t s_registryFolder[MAX_PATH];
const char* s_installStrings[INSTALL_STRINGS];
char16_t s_gameName[MAX_PATH];
u8 s_guid[16];
bool s_elevatedRestartPending;
std::mutex s_recordLock;
std::vector<std::string> s_recorded;
std::map<u32, std::u16string> s_folderOverrides;

std::u16string Wide(const std::string& text) {
  std::u16string wide(text.size() + 1, 0);
  wide.resize(StrAnsiToUnicode(wide.data(), text.c_str(), unsigned(wide.size())));
  return wide;
}

void Record(const std::string& line) {
  std::lock_guard<std::mutex> guard(s_recordLock);
  s_recorded.push_back(line);
  LogPrintfAnsi(0, "Install: %s (recorded only)", line.c_str());
}

std::string GuidText() {
  char text[40];
  std::snprintf(
      text, sizeof(text), "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
      s_guid[3], s_guid[2], s_guid[1], s_guid[0], s_guid[5], s_guid[4], s_guid[7], s_guid[6],
      s_guid[8], s_guid[9], s_guid[10], s_guid[11], s_guid[12], s_guid[13], s_guid[14], s_guid[15]);
  return text;
}

OsRegRoot RootOf(u32 kind) {
  return (kind & INSTALL_SCOPE_MACHINE) ? OS_REG_LOCAL_MACHINE : OS_REG_CURRENT_USER;
}

bool DeletePath(const std::u16string& path) {
  return unlink(PathToSystemText(path.c_str()).c_str()) == 0;
}

// --- Operations ------------------------------------------------------------

class COpDirectory : public CInstallOp {
 public:
  COpDirectory(u32 kind, std::u16string path, bool removes)
      : CInstallOp(kind), m_path(std::move(path)), m_removes(removes) {}
  bool Apply() override {
    return PathCreateDirectory(m_path.c_str(), PATH_CREATE_PARENTS) == PATH_RESULT_OK;
  }
  void Remove() override {
    if (m_removes)
      rmdir(PathToSystemText(m_path.c_str()).c_str());
  }
  std::u16string m_path;
  bool m_removes;
};

class COpWriteFile : public CInstallOp {
 public:
  COpWriteFile(u32 kind, std::u16string path, std::string bytes)
      : CInstallOp(kind), m_path(std::move(path)), m_bytes(std::move(bytes)) {}
  bool Apply() override {
    const std::string path = PathToSystemText(m_path.c_str());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file && std::fwrite(m_bytes.data(), 1, m_bytes.size(), file) == m_bytes.size();
    if (file && std::fclose(file) != 0)
      written = false;
    if (!written)
      m_path.clear();  // nothing of ours to delete
    return written;
  }
  void Remove() override {
    if (!m_path.empty())
      DeletePath(m_path);
  }
  std::u16string m_path;
  std::string m_bytes;
};

class COpProgramFile : public CInstallOp {
 public:
  COpProgramFile(u32 kind, std::u16string path, const void* data, u32 bytes)
      : CInstallOp(kind), m_path(std::move(path)), m_data(data), m_bytes(bytes) {}
  // A file in use is moved aside to ".000" .. ".099" and written anew.
  bool Apply() override { return m_data ? OsPatch(m_path.c_str(), m_data, m_bytes, 0) : true; }
  // A running program file can be deleted on this system, so no helper
  // script is needed to delete it after the program ends.
  void Remove() override { DeletePath(m_path); }
  std::u16string m_path;
  const void* m_data;
  u32 m_bytes;
};

// A desktop entry: an application shortcut, or a web link (Link type).
class COpDesktopEntry : public CInstallOp {
 public:
  COpDesktopEntry(u32 kind, std::u16string path, std::string name, std::string target,
                  std::string arguments, bool link)
      : CInstallOp(kind), m_path(std::move(path)) {
    std::string text = "[Desktop Entry]\n";
    text += link ? "Type=Link\n" : "Type=Application\n";
    text += "Name=" + name + "\n";
    if (link) {
      text += "URL=" + target + "\n";
    } else {
      text += "Exec=" + Quote(target) + (arguments.empty() ? "" : " " + arguments) + "\n";
      text += "Terminal=false\nCategories=Game;\n";
    }
    m_text = text;
  }
  // Exec quoting of the desktop entry format: the path in double quotes
  // with '"', '`', '$' and '\' escaped.
  static std::string Quote(const std::string& path) {
    std::string quoted = "\"";
    for (char c : path) {
      if (c == '"' || c == '`' || c == '$' || c == '\\')
        quoted += '\\';
      quoted += c;
    }
    return quoted + "\"";
  }
  bool Apply() override {
    const std::string path = PathToSystemText(m_path.c_str());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file && std::fwrite(m_text.data(), 1, m_text.size(), file) == m_text.size();
    if (file && std::fclose(file) != 0)
      written = false;
    if (!written) {
      m_path.clear();
      return false;
    }
    chmod(path.c_str(), 0755);  // desktops start only entries marked runnable
    return true;
  }
  void Remove() override {
    if (!m_path.empty())
      DeletePath(m_path);
  }
  std::u16string m_path;
  std::string m_text;
};

class COpRegValue : public CInstallOp {
 public:
  COpRegValue(u32 kind, std::u16string key, std::u16string name, const char16_t* text, u32 number)
      : CInstallOp(kind),
        m_key(std::move(key)),
        m_name(std::move(name)),
        m_isString(text != nullptr),
        m_text(text ? text : u""),
        m_number(number) {}
  bool Apply() override {
    HOsRegKey key = OsRegCreateKey(RootOf(m_kind), m_key.c_str(), OS_REG_ACCESS_ALL);
    if (!key)
      return false;
    m_opened = true;
    bool stored = true;
    if (!m_name.empty()) {
      // The store refuses a change of a read-only scope: read it back.
      if (m_isString) {
        OsRegSetString(key, m_name.c_str(), m_text.c_str());
        char16_t check[MAX_PATH];
        OsRegReadString(key, m_name.c_str(), MAX_PATH, check);
        stored = m_text.size() >= MAX_PATH || m_text == check;
      } else {
        OsRegSetDword(key, m_name.c_str(), m_number);
        u32 check = 0;
        stored = OsRegReadDword(key, m_name.c_str(), &check) && check == m_number;
      }
    }
    OsRegCloseKey(key);
    return stored;
  }
  void Remove() override {
    if (!m_name.empty()) {
      HOsRegKey key = OsRegOpenKey(RootOf(m_kind), m_key.c_str(), OS_REG_ACCESS_ALL);
      OsRegDeleteValue(key, m_name.c_str());
      OsRegCloseKey(key);
    }
    OsRegDeleteKey(RootOf(m_kind), m_key.c_str());
  }
  std::u16string m_key, m_name;
  bool m_isString;
  std::u16string m_text;
  u32 m_number;
  bool m_opened = false;
};

class COpDeleteFiles : public CInstallOp {
 public:
  COpDeleteFiles(u32 kind, std::u16string pattern)
      : CInstallOp(kind), m_pattern(std::move(pattern)) {}
  bool Apply() override { return true; }
  void Remove() override {
    TArray<PathFoundFile> found;
    PathFindFiles(&found, m_pattern.c_str(), PATH_FIND_FILES);
    for (const PathFoundFile& file : found)
      DeletePath(file.path);
  }
  std::u16string m_pattern;
};

// Game-library entries have no meaning on this system: recorded only.
class COpRecorded : public CInstallOp {
 public:
  COpRecorded(u32 kind, std::string apply, std::string remove)
      : CInstallOp(kind), m_apply(std::move(apply)), m_remove(std::move(remove)) {}
  bool Apply() override {
    if (!m_apply.empty())
      Record(m_apply);
    return true;
  }
  void Remove() override {
    if (!m_remove.empty())
      Record(m_remove);
  }
  std::string m_apply, m_remove;
};

// --- Building the list -------------------------------------------------------

void Add(CInstallOpList* list, CInstallOp* op) {
  list->LinkTail(op);
}

std::u16string FolderOf(const char16_t* path) {
  char16_t folder[MAX_PATH];
  PathGetDirectory(folder, path, MAX_PATH);
  std::u16string text = folder;
  while (text.size() > 1 && text.back() == u'/')
    text.pop_back();
  return text;
}

void AddGameLibraryOps(CInstallOpList* list, const char16_t* targetPath) {
  const std::string target = PathToSystemText(targetPath);
  const std::string name = PathToSystemText(s_gameName);
  const std::string guid = GuidText();
  const std::pair<u32, const char*> scopes[] = {{INSTALL_SCOPE_MACHINE, "machine"},
                                                {INSTALL_SCOPE_USER, "user"}};
  for (const auto& [kind, scope] : scopes) {
    Add(list, new COpRecorded(kind,
                              std::string("game library (") + scope + "): add " + guid + " " +
                                  name + " " + target,
                              std::string("game library (") + scope + "): remove " + guid));
    Add(list,
        new COpRecorded(
            kind, std::string("game library (") + scope + "): play task \"Play\" -> " + target,
            ""));
    Add(list, new COpRecorded(kind,
                              std::string("game library (") + scope + "): support task \"" +
                                  InstallGetString(INSTALL_STR_WEB_LINK_NAME) + "\" -> " +
                                  InstallGetString(INSTALL_STR_WEB_ADDRESS),
                              ""));
    Add(list, new COpRecorded(kind,
                              std::string("game library (") + scope + "): support task \"" +
                                  InstallGetString(INSTALL_STR_SUPPORT_LINK_NAME) + "\" -> " +
                                  InstallGetString(INSTALL_STR_SUPPORT_ADDRESS),
                              ""));
  }
  // The media-centre programs folder exists only on media-centre systems,
  // which this system never is.
}

}  // namespace IInstall

using namespace IInstall;

CInstallOpList::~CInstallOpList() {
  while (CInstallOp* op = Head()) {
    Unlink(op);
    delete op;
  }
}

void InstallSetRegistryFolder(const char* const strings[INSTALL_STRINGS], const u8 guid[16]) {
  ASSERTMSG(!s_registryFolder[0], "!s_registryFolder[0]");
  ASSERT(strings);
  for (u32 i = 0; i < INSTALL_STRINGS; ++i)
    s_installStrings[i] = strings[i] ? strings[i] : "";
  StrAnsiToUnicode(s_gameName, s_installStrings[INSTALL_STR_GAME_NAME], MAX_PATH);
  for (u32 i = 0; i < 16; ++i)
    s_guid[i] = guid ? guid[i] : 0;
  StrPrintf(s_registryFolder, MAX_PATH, u"Software\\Kestrava\\%s", AppGetName());
}

const char* InstallGetString(u32 index) {
  ASSERTMSG(index < ArrSize(s_installStrings), "index < arrsize(s_installStrings)");
  return s_installStrings[index] ? s_installStrings[index] : "";
}

void InstallGetWideString(u32 index, unsigned chars, char16_t* dest) {
  StrAnsiToUnicode(dest, InstallGetString(index), chars);
}

const char16_t* InstallGetGameName() {
  return s_gameName;
}

namespace IInstall {

// The named string of the settings folder, the user's first; which root
// held it.
bool ReadFolderString(const char16_t* name, char16_t* out, unsigned chars, OsRegRoot* foundIn) {
  ASSERTMSG(s_registryFolder[0], "s_registryFolder[0]");
  out[0] = 0;
  for (OsRegRoot root : {OS_REG_CURRENT_USER, OS_REG_LOCAL_MACHINE}) {
    HOsRegKey key = OsRegOpenKey(root, s_registryFolder, OS_REG_ACCESS_READ);
    OsRegReadString(key, name, chars, out);
    OsRegCloseKey(key);
    if (out[0]) {
      if (foundIn)
        *foundIn = root;
      return true;
    }
  }
  return false;
}

bool FindInstallPath(char16_t* out, unsigned chars, OsRegRoot* foundIn) {
  char16_t raw[MAX_PATH];
  if (!ReadFolderString(u"Path", raw, MAX_PATH, foundIn) || !PathFromString(out, raw, chars)) {
    out[0] = 0;
    return false;
  }
  return true;
}

void WriteInInstallHive(const std::u16string& name, const char16_t* text, u32 number) {
  char16_t path[MAX_PATH];
  OsRegRoot root = OS_REG_CURRENT_USER;
  if (!FindInstallPath(path, MAX_PATH, &root))
    return;
  HOsRegKey key = OsRegOpenKey(root, s_registryFolder, OS_REG_ACCESS_ALL);
  if (text)
    OsRegSetString(key, name.c_str(), text);
  else
    OsRegSetDword(key, name.c_str(), number);
  OsRegCloseKey(key);
}

}  // namespace IInstall

void InstallGetPath(unsigned chars, char16_t* out) {
  FindInstallPath(out, chars, nullptr);
}

void InstallReadValue(char16_t* out, unsigned chars) {
  ReadFolderString(u"CD", out, chars, nullptr);
}

s32 InstallGetTerritory() {
  ASSERTMSG(s_registryFolder[0], "s_registryFolder[0]");
  for (OsRegRoot root : {OS_REG_CURRENT_USER, OS_REG_LOCAL_MACHINE}) {
    HOsRegKey key = OsRegOpenKey(root, s_registryFolder, OS_REG_ACCESS_READ);
    u32 territory = 0;
    const bool found = key && OsRegReadDword(key, u"Territory", &territory);
    OsRegCloseKey(key);
    if (found)
      return s32(territory);
  }
  return -1;
}

void InstallWriteTerritory(u32 territory) {
  WriteInInstallHive(u"Territory", nullptr, territory);
}

void InstallWriteChapter(u32 chapter) {
  char16_t name[32];
  StrPrintf(name, ArrSize(name), u"%s %d", u"Chapter", chapter);
  WriteInInstallHive(name, u"1", 0);
}

void InstallGetUserDataPath(char16_t* dest, unsigned chars) {
  ASSERTMSG(dest, "userDataPath");
  ASSERTMSG(chars, "chars");
  char16_t documents[MAX_PATH];
  PathGetPersonalDir(documents, MAX_PATH);
  if (!documents[0]) {
    dest[0] = 0;
    return;
  }
  PathCombine(dest, documents, s_gameName, chars);
}

bool InstallGetFolderPath(u32 folder, unsigned chars, char16_t* dest) {
  dest[0] = 0;
  if (auto it = s_folderOverrides.find(folder); it != s_folderOverrides.end()) {
    StrCopy(dest, it->second.c_str(), chars);
    return dest[0] != 0;
  }
  std::string path;
  switch (folder) {
    case INSTALL_FOLDER_PERSONAL:
      path = SysGetFolder(SYS_FOLDER_DOCUMENTS);
      break;
    case INSTALL_FOLDER_PROGRAMS:  // the user's applications menu
      path = SysGetFolder(SYS_FOLDER_DATA);
      if (!path.empty())
        path += "/applications";
      break;
    case INSTALL_FOLDER_COMMON_PROGRAMS:
      path = "/usr/local/share/applications";
      break;
    case INSTALL_FOLDER_DESKTOP: {
      const std::string documents = SysGetFolder(SYS_FOLDER_DOCUMENTS);
      if (!documents.empty())
        path = documents.substr(0, documents.rfind('/')) + "/Desktop";
      break;
    }
    case INSTALL_FOLDER_LOCAL_APPDATA:
      path = SysGetFolder(SYS_FOLDER_DATA);
      break;
    case INSTALL_FOLDER_COMMON_APPDATA:
      path = "/var/lib";
      break;
    case INSTALL_FOLDER_PROGRAM_FILES:
      path = "/opt";
      break;
    default:  // no all-users desktop here
      break;
  }
  if (path.empty())
    return false;
  StrAnsiToUnicode(dest, path.c_str(), chars);
  return true;
}

bool InstallCheckAdmin() {
  if (geteuid() == 0)
    return true;
  // Without raised rights the program may still own its folder.
  char16_t program[MAX_PATH];
  PathGetProgramFile(program, MAX_PATH);
  const std::u16string folder = program[0] ? FolderOf(program) : u"";
  if (!folder.empty() && access(PathToSystemText(folder.c_str()).c_str(), W_OK) == 0)
    return true;
  s_elevatedRestartPending = true;
  return false;
}

void InstallRunElevated() {
  if (!s_elevatedRestartPending)
    return;
  char16_t program[MAX_PATH];
  PathGetProgramFile(program, MAX_PATH);
  if (!program[0])
    return;
  std::string line = "restart with raised rights: \"" + PathToSystemText(program) + "\"";
  const std::vector<std::string> arguments = SysGetArguments();
  for (size_t i = 1; i < arguments.size(); ++i)
    line += " " + arguments[i];
  Record(line);
}

void InstallBuildOps(CInstallOpList* list, const char16_t* targetPath, const char16_t* writePath,
                     const void* data, u32 bytes) {
  ASSERTMSG(s_registryFolder[0], "s_registryFolder[0]");
  const std::u16string installFolder = FolderOf(targetPath);
  Add(list, new COpDirectory(0, installFolder, true));
  Add(list, new COpProgramFile(0, writePath, data, bytes));
  for (u32 kind : {INSTALL_SCOPE_MACHINE, INSTALL_SCOPE_USER})
    Add(list, new COpRegValue(kind, u"Software\\Kestrava\\", u"", nullptr, 0));
  char16_t program[MAX_PATH];
  PathGetProgramFile(program, MAX_PATH);
  for (u32 kind : {INSTALL_SCOPE_MACHINE, INSTALL_SCOPE_USER}) {
    Add(list, new COpRegValue(kind, s_registryFolder, u"Path", targetPath, 0));
    Add(list, new COpRegValue(kind, s_registryFolder, u"Src", program, 0));
  }
  if (!bytes)
    AddGameLibraryOps(list, targetPath);

  struct Shortcut {
    u32 folder, kind, flags;
  } shortcuts[] = {
      {INSTALL_FOLDER_COMMON_PROGRAMS, 5, 3},
      {INSTALL_FOLDER_PROGRAMS, 6, 3},
      {INSTALL_FOLDER_COMMON_DESKTOP, 13, 0},
      {INSTALL_FOLDER_DESKTOP, 14, 0},
  };
  const std::string name = PathToSystemText(s_gameName);
  for (const Shortcut& row : shortcuts) {
    char16_t folder[MAX_PATH];
    if (!InstallGetFolderPath(row.folder, MAX_PATH, folder))
      continue;
    std::u16string base = folder;
    if (row.flags & 2)
      base += u"/" + std::u16string(s_gameName);
    Add(list, new COpDirectory(row.kind, base, false));
    Add(list, new COpDesktopEntry(row.kind, base + u"/" + s_gameName + u".desktop", name,
                                  PathToSystemText(targetPath), "", false));
    if (row.flags & 1) {
      const std::pair<u32, u32> links[] = {
          {INSTALL_STR_WEB_LINK_NAME, INSTALL_STR_WEB_ADDRESS},
          {INSTALL_STR_SUPPORT_LINK_NAME, INSTALL_STR_SUPPORT_ADDRESS}};
      for (const auto& [label, address] : links)
        Add(list,
            new COpDesktopEntry(row.kind, base + u"/" + Wide(InstallGetString(label)) + u".desktop",
                                InstallGetString(label), InstallGetString(address), "", true));
    }
  }

  char16_t uninstallKey[MAX_PATH];
  StrPrintf(uninstallKey, MAX_PATH, u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\%s",
            AppGetName());
  char16_t uninstallString[MAX_PATH + 16];
  StrPrintf(uninstallString, ArrSize(uninstallString), u"\"%s\" -uninstall", targetPath);
  for (u32 kind : {INSTALL_SCOPE_MACHINE, INSTALL_SCOPE_USER}) {
    Add(list, new COpRegValue(kind, uninstallKey, u"", nullptr, 0));
    Add(list, new COpRegValue(kind, uninstallKey, u"DisplayName", s_gameName, 0));
    Add(list, new COpRegValue(kind, uninstallKey, u"UninstallString", uninstallString, 0));
  }

  if (!data) {
    for (const char16_t* extension : {u".dat", u".tmp"}) {
      char16_t pattern[MAX_PATH];
      PathSetExtension(pattern, targetPath, extension, MAX_PATH);
      Add(list, new COpDeleteFiles(0, pattern));
    }
    Add(list, new COpDeleteFiles(0, installFolder + u"/*.log"));
  }
}

namespace IInstall {

// Whether the run's state leaves the operation out.
bool Skipped(u32 state, u32 kind) {
  return ((state & INSTALL_SCOPE_MACHINE) && (kind & INSTALL_SCOPE_USER)) ||
         ((state & INSTALL_SCOPE_USER) && (kind & INSTALL_SCOPE_MACHINE));
}

// Applies the list; the operation the run stopped at, or null.
CInstallOp* ApplyOps(CInstallOpList* list) {
  u32 state = 0;
  for (CInstallOp* op = list->Head(); op; op = list->Next(op)) {
    if (Skipped(state, op->m_kind))
      continue;
    const u32 scope = op->m_kind & (INSTALL_SCOPE_MACHINE | INSTALL_SCOPE_USER);
    if (op->Apply()) {
      state |= scope;
      continue;
    }
    if (!scope || (state & (INSTALL_SCOPE_MACHINE | INSTALL_SCOPE_USER))) {
      if (op->m_kind & INSTALL_OPTIONAL)
        continue;
      LogPrintfAnsi(2, "Install: an operation failed; the install is undone");
      return op;
    }
    state = (scope & INSTALL_SCOPE_MACHINE) ? INSTALL_SCOPE_USER : INSTALL_SCOPE_MACHINE;
  }
  return nullptr;
}

void RemoveFrom(CInstallOpList* list, CInstallOp* first, u32 state) {
  for (CInstallOp* op = first; op; op = list->Next(op))
    if (!Skipped(state, op->m_kind))
      op->Remove();
}

}  // namespace IInstall

bool InstallSelfUpdate(const void* data, u32 bytes, const char16_t* targetPath, bool patchArg) {
  ASSERT(targetPath);
  char16_t program[MAX_PATH], writePath[MAX_PATH];
  PathGetProgramFile(program, MAX_PATH);
  StrCopy(writePath, targetPath, MAX_PATH);
  if (!StrCmpI(program, targetPath))
    PathSetExtension(writePath, targetPath, u".tmp", MAX_PATH);
  CInstallOpList list;
  InstallBuildOps(&list, targetPath, writePath, data, bytes);
  if (CInstallOp* stopped = ApplyOps(&list)) {
    RemoveFrom(&list, stopped, 0);
    return false;
  }
  OsPatchRun(writePath, data, bytes, patchArg);
  return true;
}

void InstallUninstall() {
  char16_t path[MAX_PATH];
  OsRegRoot root = OS_REG_CURRENT_USER;
  if (!FindInstallPath(path, MAX_PATH, &root))
    return;
  {
    CInstallOpList list;
    InstallBuildOps(&list, path, path, nullptr, 0);
    RemoveFrom(&list, list.Head(),
               root == OS_REG_LOCAL_MACHINE ? INSTALL_SCOPE_MACHINE : INSTALL_SCOPE_USER);
  }
  OsRegDeleteKey(OS_REG_LOCAL_MACHINE, s_registryFolder);
  OsRegDeleteKey(OS_REG_CURRENT_USER, s_registryFolder);
  WinMessageBox(InstallGetString(INSTALL_STR_GAME_NAME), InstallGetString(INSTALL_STR_UNINSTALLED),
                false);
}

std::vector<std::string> InstallTakeRecordedOps() {
  std::lock_guard<std::mutex> guard(s_recordLock);
  std::vector<std::string> recorded;
  recorded.swap(s_recorded);
  return recorded;
}

void InstallReset() {
  s_registryFolder[0] = 0;
  for (const char*& text : s_installStrings)
    text = nullptr;
  s_gameName[0] = 0;
  s_elevatedRestartPending = false;
  s_folderOverrides.clear();
  InstallTakeRecordedOps();
}

void InstallSetFolderForTest(u32 folder, const char16_t* path) {
  if (path)
    s_folderOverrides[folder] = path;
  else
    s_folderOverrides.erase(folder);
}
