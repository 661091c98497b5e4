#include "base/os/install/folder.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "base/os/errdump/ederror.h"
#include "base/os/install/install.h"
#include "base/os/ospath.h"
#include "base/os/win32/osdialog.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "platform/window/messagebox.h"
#include "platform/window/window.h"

namespace IInstallFolder {

constexpr u32 ERROR_PATH_NOT_FOUND = 3;
constexpr u32 ERROR_ACCESS_DENIED = 5;
constexpr u32 ERROR_GEN_FAILURE = 31;
constexpr u32 ERROR_DISK_FULL = 112;
constexpr u32 KEY_ESCAPE = 9;
constexpr u32 KEY_BACKSPACE = 18;

int s_lastErrno;
bool s_haveChoice;
bool s_choiceCancels;
std::u16string s_choice;
InstallFreeSpaceProc s_freeSpaceProc;

u32 ErrorCode(int error) {
  s_lastErrno = error;
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
      return ERROR_DISK_FULL;
    default:
      return ERROR_GEN_FAILURE;
  }
}

void RemoveTestFolder(const char16_t* path) {
  rmdir(PathToSystemText(path).c_str());
}

// The folder dialog: the proposed folder in an editable line.
class CFolderDialog : public COsWindowOwner {
 public:
  explicit CFolderDialog(const char16_t* path) { m_path = PathToSystemText(path); }
  void Input(const OsMsg& msg) override {
    if (msg.type == OS_MSG_CHAR && msg.value >= 0x20 && msg.value != 0x7F) {
      char16_t wide[2] = {char16_t(msg.value), 0};
      m_path += PathToSystemText(wide);
    } else if (msg.type == OS_MSG_KEY_DOWN && msg.value == KEY_BACKSPACE) {
      while (!m_path.empty() && (u8(m_path.back()) & 0xC0) == 0x80)
        m_path.pop_back();
      if (!m_path.empty())
        m_path.pop_back();
    } else if (msg.type == OS_MSG_KEY_DOWN && msg.value == KEY_ENTER) {
      m_answer = 1;
    } else if (msg.type == OS_MSG_KEY_DOWN && msg.value == KEY_ESCAPE) {
      m_answer = 2;
    } else {
      return;
    }
    OsWindowInvalidate(this);
  }
  void Paint(u8*, u32 width) override {
    const s32 right = s32(width) - 8;
    OsWindowDrawText(this, m_font, 0, OsRect{8, 8, right, 24}, 0,
                     InstallGetString(INSTALL_STR_LOCATION_LABEL), nullptr);
    OsWindowDrawText(this, m_font, 0, OsRect{8, 28, right, 44}, 0, m_path.c_str(), nullptr);
    std::string keys = std::string("Enter: ") + InstallGetString(INSTALL_STR_OK) +
                       "    Esc: " + InstallGetString(INSTALL_STR_CANCEL);
    OsWindowDrawText(this, m_font, 0x404040, OsRect{8, 52, right, 68}, OS_TEXT_RIGHT, keys.c_str(),
                     nullptr);
  }
  std::string m_path;
  u32 m_font = 0;
  int m_answer = 0;  // 1 OK, 2 cancel
};

}  // namespace IInstallFolder

using namespace IInstallFolder;

u32 InstallTryFolder(unsigned chars, char16_t* path, bool* created) {
  ASSERT(path);
  if (created)
    *created = false;
  if (!path[0])
    return ERROR_PATH_NOT_FOUND;
  char16_t normalised[MAX_PATH];
  if (!PathFromString(normalised, path, MAX_PATH))
    return ErrorCode(ENAMETOOLONG);
  const std::string folder = PathToSystemText(normalised);
  const bool existed = access(folder.c_str(), F_OK) == 0;
  const u32 result = PathCreateDirectory(normalised, PATH_CREATE_PARENTS | PATH_CREATE_SYS_ERROR);
  if (result != PATH_RESULT_OK)
    return ErrorCode(int(result));
  if (created)
    *created = !existed;
  // A file can be made there (and goes again at once).
  const std::string probe = folder + "/_temp$.dat";
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    const u32 code = ErrorCode(errno);
    if (!existed)
      RemoveTestFolder(normalised);
    if (created)
      *created = false;
    return code;
  }
  close(fd);
  unlink(probe.c_str());
  StrCopy(path, normalised, chars);
  return 0;
}

bool InstallCheckDiskSpace(unsigned chars, char16_t* path) {
  ASSERT(path);
  char16_t tried[MAX_PATH];
  StrCopy(tried, path, MAX_PATH);
  bool created = false;
  const u32 error = InstallTryFolder(MAX_PATH, tried, &created);
  char message[1024] = "";
  if (error) {
    char16_t systemText[256];
    OsFormatError(error == ERROR_PATH_NOT_FOUND && !s_lastErrno ? ENOENT : s_lastErrno, systemText,
                  ArrSize(systemText));
    s_lastErrno = 0;
    StrPrintfAnsi(message, sizeof(message), "%s %S (%u)",
                  InstallGetString(error == ERROR_PATH_NOT_FOUND ? INSTALL_STR_INVALID_FOLDER
                                                                 : INSTALL_STR_CREATE_ERROR),
                  systemText, error);
  } else {
    const u64 freeBytes = s_freeSpaceProc ? s_freeSpaceProc(tried) : OsGetDiskFreeSpace(tried);
    const u64 freeMb = freeBytes / 1000000;
    if (freeMb < INSTALL_REQUIRED_MB)
      StrPrintfAnsi(message, sizeof(message), InstallGetString(INSTALL_STR_NO_SPACE),
                    INSTALL_REQUIRED_MB, u32(freeMb > 0xFFFFFFFFu ? 0xFFFFFFFFu : freeMb));
  }
  if (created)
    RemoveTestFolder(tried);
  if (!message[0]) {
    StrCopy(path, tried, chars);
    return true;
  }
  LogPrintfAnsi(1, "Install folder refused: %s", message);
  WinMessageBox(InstallGetString(INSTALL_STR_INVALID_FOLDER), message, true);
  return false;
}

void IInStrGetLocalizedGameName(unsigned chars, char16_t* directory) {
  ASSERTMSG(chars, "chars");
  ASSERTMSG(directory, "directory");
  ASSERTMSG(*InstallGetGameName(), "*IInStrGetLocalizedGameName()");
  const char16_t* name = InstallGetGameName();
  char16_t installed[MAX_PATH];
  InstallGetPath(MAX_PATH, installed);
  if (installed[0]) {
    PathGetDirectory(directory, installed, chars);
    return;
  }
  char16_t program[MAX_PATH];
  PathGetProgramFile(program, MAX_PATH);
  const char16_t* file = PathFindFileName(program);
  if (program[0] && StrCmp(file, u"QvSetup") && StrCmp(file, u"QvSetupFull")) {
    PathGetDirectory(directory, program, chars);
    return;
  }
  for (u32 folder : {INSTALL_FOLDER_PROGRAM_FILES, INSTALL_FOLDER_PERSONAL}) {
    char16_t base[MAX_PATH], candidate[MAX_PATH];
    if (!InstallGetFolderPath(folder, MAX_PATH, base))
      continue;
    PathCombine(candidate, base, name, MAX_PATH);
    bool created = false;
    if (InstallTryFolder(MAX_PATH, candidate, &created) == 0) {
      if (created)
        RemoveTestFolder(candidate);
      StrCopy(directory, candidate, chars);
      return;
    }
  }
  // The home folder stands last, where the system drive's root stood.
  char16_t personal[MAX_PATH];
  PathGetPersonalDir(personal, MAX_PATH);
  char16_t home[MAX_PATH];
  PathGetDirectory(home, personal, MAX_PATH);
  PathCombine(directory, home[0] ? home : u"/", name, chars);
}

bool InstallFolderDialog(unsigned chars, char16_t* path) {
  ASSERT(path);
  if (s_haveChoice) {
    if (s_choiceCancels)
      return false;
    char16_t chosen[MAX_PATH];
    StrCopy(chosen, s_choice.c_str(), MAX_PATH);
    if (!InstallCheckDiskSpace(MAX_PATH, chosen))
      return false;
    StrCopy(path, chosen, chars);
    return true;
  }
  if (WinGetBackend() != WIN_BACKEND_DESKTOP) {
    LogPrintfAnsi(1, "Install folder dialog: no desktop and no scripted choice; cancelled");
    return false;
  }
  CFolderDialog dialog(path);
  OsWindowCreate(&dialog, InstallGetString(INSTALL_STR_FOLDER_TITLE), 420, 76, true);
  if (!OsWindowGetHandle(&dialog)) {
    OsWindowDestroy(&dialog);
    return false;
  }
  dialog.m_font = OsWindowCreateFont(&dialog, -12, false, false);
  bool accepted = false;
  while (OsWindowGetHandle(&dialog) && OsWindowPumpMessages(true)) {
    if (dialog.m_answer == 2)
      break;
    if (dialog.m_answer == 1) {
      dialog.m_answer = 0;
      char16_t chosen[MAX_PATH];
      StrAnsiToUnicode(chosen, dialog.m_path.c_str(), MAX_PATH);
      if (InstallCheckDiskSpace(MAX_PATH, chosen)) {  // otherwise the dialog stays
        StrCopy(path, chosen, chars);
        accepted = true;
        break;
      }
    }
  }
  OsWindowDestroy(&dialog);
  return accepted;
}

void InstallSetFolderChoice(const char16_t* choice) {
  s_haveChoice = true;
  s_choiceCancels = choice == nullptr;
  s_choice = choice ? choice : u"";
}

void InstallClearFolderChoice() {
  s_haveChoice = false;
}

void InstallSetFreeSpaceProc(InstallFreeSpaceProc proc) {
  s_freeSpaceProc = proc;
}
