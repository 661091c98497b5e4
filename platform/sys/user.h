// Who and where: the user's and the machine's names, the user's folders and
// the program's own file. Texts are UTF-8.
#pragma once

#include <string>

// Empty when the system cannot tell.
std::string SysGetUserName();
std::string SysGetHostName();

// The user's folders, mapped to the XDG base and user directories.
enum SysFolder {
  SYS_FOLDER_DOCUMENTS,  // XDG_DOCUMENTS_DIR, else ~/Documents
  SYS_FOLDER_DATA,       // XDG_DATA_HOME, else ~/.local/share
  SYS_FOLDER_CONFIG,     // XDG_CONFIG_HOME, else ~/.config
  SYS_FOLDER_CACHE,      // XDG_CACHE_HOME, else ~/.cache
  SYS_FOLDER_TEMP,       // TMPDIR, else /tmp
};
// The folder's absolute path without a trailing slash; empty when no home
// folder is known. The folder is not created.
std::string SysGetFolder(SysFolder folder);

// The absolute path of the running program; empty when unknown.
std::string SysGetProgramFile();

// The absolute path of the module (program or shared library) that holds
// the address; the program's for null. Empty when unknown.
std::string SysGetModuleFile(const void* address);
