// Opening an address in the user's web browser.
#pragma once

// Hands a web address (http or https only) to the desktop's opener, as one
// argument and without a shell. Returns false when the address is refused or
// the opener cannot be started.
bool SysShellOpenUrl(const char* address);

// Tests replace the opener so that nothing is started; null restores it.
using SysShellOpenHook = bool (*)(const char* address);
SysShellOpenHook SysSetShellOpenHook(SysShellOpenHook hook);
