// The desktop's clipboard text (UTF-8). The headless back end keeps it in
// the process; the desktop back end shares it with other programs. Call on
// the thread that runs the windows.
#pragma once

#include <string>

// False when the clipboard holds no text or cannot be read.
bool WinClipboardGetText(std::string* text);
bool WinClipboardSetText(const std::string& text);
