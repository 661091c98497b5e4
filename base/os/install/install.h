// The client installs, updates and uninstalls itself. This module keeps the
// product's settings folder ("Software\Kestrava\<product>") and its values
// (install path, source, territory, installed chapters, disc), knows the
// folders for user files, checks whether the program may write where it is
// installed, and turns an install or an uninstall into a list of operations
// on files, menu and desktop entries, settings and game-library entries.
//
// Running a list: operations marked for the machine (every user) or for the
// current user are tried in order; the first machine-wide success commits
// the run to the machine, and a machine-wide failure before that falls back
// to the current user. A failed operation that is not optional stops the run
// and the operations from it on are undone.
//
// On this system the program's shortcuts are desktop entries (".desktop"
// files) in the applications menu folder and on the desktop; web links are
// desktop entries of the Link type. Game-library registration has no
// meaning here: those operations only record what they would do
// (InstallGetRecordedOps). Every text here is UTF-8 or UTF-16 as typed.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/list.h"
#include "base/rtl/types.h"

constexpr u32 INSTALL_STRINGS = 15;
constexpr u32 INSTALL_SCOPE_MACHINE = 1;
constexpr u32 INSTALL_SCOPE_USER = 2;
constexpr u32 INSTALL_OPTIONAL = 4;
constexpr u32 INSTALL_NOTIFY_SHELL = 8;
constexpr u32 INSTALL_REQUIRED_MB = 3600;

// The install strings by index.
enum : u32 {
  INSTALL_STR_GAME_NAME,
  INSTALL_STR_LOCATION_LABEL,
  INSTALL_STR_TREE_LABEL,
  INSTALL_STR_FOLDER_TITLE,
  INSTALL_STR_INVALID_FOLDER,
  INSTALL_STR_CREATE_ERROR,
  INSTALL_STR_OK,
  INSTALL_STR_CANCEL,
  INSTALL_STR_DEFAULT_BASE,
  INSTALL_STR_WEB_LINK_NAME,
  INSTALL_STR_SUPPORT_LINK_NAME,
  INSTALL_STR_WEB_ADDRESS,
  INSTALL_STR_SUPPORT_ADDRESS,
  INSTALL_STR_NO_SPACE,  // two %u: required and available megabytes
  INSTALL_STR_UNINSTALLED,
};

// Folders by the system's shell-folder numbers.
enum : u32 {
  INSTALL_FOLDER_PERSONAL = 5,
  INSTALL_FOLDER_PROGRAMS = 2,
  INSTALL_FOLDER_DESKTOP = 0x10,
  INSTALL_FOLDER_COMMON_PROGRAMS = 0x17,
  INSTALL_FOLDER_COMMON_DESKTOP = 0x19,
  INSTALL_FOLDER_LOCAL_APPDATA = 0x1C,
  INSTALL_FOLDER_COMMON_APPDATA = 0x23,
  INSTALL_FOLDER_PROGRAM_FILES = 0x26,
};

// One step of an install, undone by Remove.
class CInstallOp {
 public:
  explicit CInstallOp(u32 kind) : m_kind(kind) {}
  virtual ~CInstallOp() = default;
  virtual bool Apply() = 0;
  virtual void Remove() = 0;
  u32 m_kind;
  TLink m_link;
};
class CInstallOpList : public TList<CInstallOp> {
 public:
  CInstallOpList() : TList<CInstallOp>(LINK_OFFSET(CInstallOp, m_link)) {}
  ~CInstallOpList();  // destroys the operations still listed
};

void InstallSetRegistryFolder(const char* const strings[INSTALL_STRINGS], const u8 guid[16]);
const char* InstallGetString(u32 index);
void InstallGetWideString(u32 index, unsigned chars, char16_t* dest);
const char16_t* InstallGetGameName();

void InstallGetPath(unsigned chars, char16_t* out);
void InstallReadValue(char16_t* out, unsigned chars);
s32 InstallGetTerritory();
void InstallWriteTerritory(u32 territory);
void InstallWriteChapter(u32 chapter);
void InstallGetUserDataPath(char16_t* dest, unsigned chars);
bool InstallGetFolderPath(u32 folder, unsigned chars, char16_t* dest);

// True when the program may write where it is installed; otherwise a
// restart with raised rights is noted for InstallRunElevated.
bool InstallCheckAdmin();
void InstallRunElevated();

void InstallBuildOps(CInstallOpList* list, const char16_t* targetPath, const char16_t* writePath,
                     const void* data, u32 bytes);
bool InstallSelfUpdate(const void* data, u32 bytes, const char16_t* targetPath, bool patchArg);
void InstallUninstall();

// What the operations without meaning on this system did, one line each
// ("game library: add {guid} /games/Vardenholm"); a call empties the list.
std::vector<std::string> InstallTakeRecordedOps();

// Tests: forgets the settings folder and strings; places a folder number
// somewhere else (null restores it).
void InstallReset();
void InstallSetFolderForTest(u32 folder, const char16_t* path);
