// Screenshots: the screenshot key arms a capture; the next drawn frame is
// drawn at raised detail (and, when asked, without the interface, the
// agents' markers and the system cursor), then read from the back buffer
// and written as "Screens/qvNNN.jpg" (".bmp" with the bmp option or when
// the JPEG cannot be written) in the user-data folder, the file named in
// the chat. Every setting the capture raised or hid is restored after it,
// whether or not a file was written.
//
// Event-pump thread only; the root frame calls the request on the key and
// the capture on the frame system's post-render broadcast.
#pragma once

#include "base/rtl/types.h"

// Numbers 1 to 999; a path holds at most this many characters.
constexpr u32 UI_SCREENSHOT_MAX_NUMBER = 999;
constexpr u32 UI_SCREENSHOT_PATH_CHARS = 260;
// Chat texts: the file written (with its path), no file could be named.
constexpr u32 UI_SCREENSHOT_TEXT_SAVED = 1862;
constexpr u32 UI_SCREENSHOT_TEXT_FAILED = 1863;
constexpr u32 UI_SCREENSHOT_CHAT_CHANNEL = 10;

// Arms a capture (showInterface 0: without the interface); ignored while
// one is armed.
void UiScreenshotRequest(u32 showInterface);
// Runs the armed capture; asserts that one is armed.
void UiScreenshotCapture();
bool UiScreenshotIsArmed();
// The path of the next shot in the folder "Screens" of the user-data
// folder (made when missing): one above the highest number present, or the
// lowest free one when 999 is taken; 0 when the folder cannot be made or
// every number is taken.
u32 UiScreenshotMakePath(u32 chars, char16_t* path);
// Writes the back buffer to path; the extension becomes ".bmp" when the
// BMP branch runs. 1 when a file was written.
u32 UiScreenshotSaveImage(u32 chars, char16_t* path);
