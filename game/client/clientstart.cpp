#include "game/client/clientstart.h"

#include "base/os/errdump/ederror.h"
#include "base/os/install/install.h"
#include "base/os/ospath.h"
#include "base/os/win32/ospatch.h"
#include "base/rtl/file.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "base/rtl/log.h"
#include "game/const/const.h"
#include "game/const/constemb.h"
#include "game/const/constqct.h"
#include "game/download/dldialog.h"
#include "game/param/param.h"

namespace {

constexpr u32 TEXT_INSTALL_FIRST = 27;
constexpr unsigned PATH_CHARS = 260;

// The product's identifier in the game library entries the installer makes.
constexpr u8 PRODUCT_GUID[16] = {0x5A, 0x1C, 0x6E, 0x93, 0x2B, 0x47, 0x4D, 0x0F,
                                 0x9E, 0x31, 0xC8, 0x72, 0x0B, 0xD4, 0x65, 0xA7};

bool s_installedCopy = false;

// Prepared before main with the start-up tables: the derived skill indexes
// over the constant tables' default rows, built again once the archive's
// tables load (ClientLoadConstTables).
const bool s_skillTables = (ConstSkillBuildTables(), true);

}  // namespace

void ClientLoadConstTables() {
  const u32 loaded = ConstTablesLoadFromArchive();
  LogPrintfAnsi(0, "Constant tables: %u of %u loaded from the archive", loaded, CONST_TABLES - 1);
}

void ClientSetInstallTexts() {
  const char* strings[INSTALL_STRINGS];
  for (u32 i = 0; i < INSTALL_STRINGS; ++i)
    strings[i] = ConstTextEmbGetFormat(TEXT_INSTALL_FIRST + i);
  InstallSetRegistryFolder(strings, PRODUCT_GUID);
}

bool ClientCheckInstall(bool imageOption) {
  char16_t installPath[PATH_CHARS];
  InstallGetPath(PATH_CHARS, installPath);
  if (!installPath[0])
    return true;
  const bool uninstall = ParamGetFlag(PARAM_FLAG_UNINSTALL) != 0;
  // The program file has no extension on this system, so every program
  // takes part in the check.
  if (!uninstall) {
    char16_t program[PATH_CHARS];
    PathGetProgramFile(program, PATH_CHARS);
    if (StrCmp(program, installPath) == 0) {
      s_installedCopy = true;
      return true;
    }
    char16_t folder[PATH_CHARS], name[PATH_CHARS], archive[PATH_CHARS];
    PathGetProgramDir(folder, PATH_CHARS);
    PathCombine(name, folder, AppGetShortName(), PATH_CHARS);
    PathSetExtension(archive, name, u".dat", PATH_CHARS);
    if (PathFileExists(archive)) {
      s_installedCopy = true;
      return true;
    }
  }
  if (!InstallCheckAdmin())
    return false;
  switch (DownloadRunSplashDialog(installPath, uninstall, imageOption)) {
    case DOWNLOAD_CHOICE_RUN:
      if (!PathFileExists(installPath))
        return true;
      OsPatchRun(installPath, nullptr, 0, imageOption);
      return false;
    case DOWNLOAD_CHOICE_REINSTALL:
      s_installedCopy = false;
      return true;
    case DOWNLOAD_CHOICE_UNINSTALL:
      InstallUninstall();
      return false;
    case DOWNLOAD_CHOICE_CLOSED:
      return false;
    default:
      ASSERTMSG(false, "No valid case for switch variable 'inst'");
      return false;
  }
}

bool ClientIsInstalledCopy() {
  return s_installedCopy;
}

void ClientResetForTest() {
  s_installedCopy = false;
}
