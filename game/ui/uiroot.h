// The root frame "Root": the caption buttons, the quit confirmation, URL
// launch with its confirmation, the per-frame duties while no game view
// runs them, the message-dialog icons and cursors of the interface, the
// chat log of a play session, the hidden interface (Ctrl+Shift+H), the
// performance graphs (Shift+F10) and the rating notice.
//
// Event-pump thread only.
#pragma once

#include "engine/frame/frame.h"

// Child ids of the root frame.
constexpr u32 UI_ROOT_CHILD_OPTIONS = 0;
constexpr u32 UI_ROOT_CHILD_LOGOUT = 1;
constexpr u32 UI_ROOT_CHILD_GAME = 2;
constexpr u32 UI_ROOT_CHILD_EXIT = 3;
constexpr u32 UI_ROOT_CHILD_RESTORE = 4;
constexpr u32 UI_ROOT_CHILD_MINIMIZE = 5;
constexpr u32 UI_ROOT_CHILD_URL = 8;
constexpr u32 UI_ROOT_CHILD_QUIT = 9;

// The warning flags of URL launch.
constexpr u32 UI_PREF_FLAG_WARN_URL_GENERIC = 67;
constexpr u32 UI_PREF_FLAG_WARN_URL_WIKI = 68;

// The root reads and clears its warning flags (and reads the rating
// notice flag) in the preference store;
// tests give their own access here (null members: the store).
struct UiRootPrefAccess {
  u32 (*getFlag)(u32 flag);
  void (*setFlag)(u32 flag, u32 value);
};
void UiRootSetPrefAccess(const UiRootPrefAccess& access);

// Creates the root frame and binds the form "SCREEN" to the screen frame.
u32 UiCreateRootFrame();
u32 UiRootFrameProc(const FrameMsgHeader* hdr, void* msg, void* param);
// Opens the address with the system shell: http: and https: only; anything
// else is refused with a log line and UI_MSG_URL_LAUNCH_DECLINED.
void UiRootLaunchUrlNow(const char* url);
// The hidden interface: hiding leaves the hideable frames undrawn (a
// counted hide of the frame system, undone by the show); asking for the
// state the interface is in changes nothing. Ctrl+Shift+H toggles it, the
// noui option starts with it hidden.
void UiRootShowInterface(bool show);
bool UiRootIsInterfaceHidden();
// The caption buttons' class (over the engine button).
u32 UiWindowButtonProc(const FrameMsgHeader* hdr, void* msg, void* param);
