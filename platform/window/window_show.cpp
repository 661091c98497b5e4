// Show states are kept in the window records; the desktop back end also
// asks SDL to show, hide, minimise or raise the window.
#include "platform/window/window_show.h"

#include <SDL.h>

#include <mutex>

#include "platform/window/window_internal.h"

namespace {

SDL_Window* DesktopWindow(HWin window) {
  if (WinGetBackend() != WIN_BACKEND_DESKTOP)
    return nullptr;
  IWinRecord* record = IWinFind(window);
  if (!record || !record->desktop)
    return nullptr;
  return SDL_GetWindowFromID(
      static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(record->desktop)));
}

}  // namespace

void WinShow(HWin window, WinShowState state) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  IWinRecord* entry = IWinFind(window);
  if (!entry)
    return;
  entry->showState = state;
  if (SDL_Window* desktop = DesktopWindow(window)) {
    if (state == WIN_SHOW_HIDDEN)
      SDL_HideWindow(desktop);
    else if (state == WIN_SHOW_MINIMIZED)
      SDL_MinimizeWindow(desktop);
    else
      SDL_ShowWindow(desktop);
  }
}

WinShowState WinGetShowState(HWin window) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  IWinRecord* entry = IWinFind(window);
  return entry ? WinShowState(entry->showState) : WIN_SHOW_HIDDEN;
}

void WinBringToFront(HWin window) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  IWinRecord* entry = IWinFind(window);
  if (!entry)
    return;
  entry->showState = WIN_SHOW_NORMAL;
  ++entry->frontCount;
  if (SDL_Window* desktop = DesktopWindow(window)) {
    SDL_RestoreWindow(desktop);
    SDL_ShowWindow(desktop);
    SDL_RaiseWindow(desktop);
  }
}

void WinSetStyle(HWin window, WinStyle style) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  IWinRecord* entry = IWinFind(window);
  if (!entry || entry->style == style)
    return;
  entry->style = style;
  if (SDL_Window* desktop = DesktopWindow(window)) {
    SDL_SetWindowFullscreen(desktop,
                            style == WIN_STYLE_FULLSCREEN ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_SetWindowBordered(desktop, style == WIN_STYLE_FRAMED ? SDL_TRUE : SDL_FALSE);
  }
}

WinStyle WinGetStyle(HWin window) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  IWinRecord* entry = IWinFind(window);
  return entry ? WinStyle(entry->style) : WIN_STYLE_FRAMED;
}

std::uint32_t WinHeadlessFrontCount(HWin window) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  IWinRecord* entry = IWinFind(window);
  return entry ? entry->frontCount : 0;
}

void WinSetPosition(HWin window, std::int32_t x, std::int32_t y) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  IWinRecord* record = IWinFind(window);
  if (!record)
    return;
  record->x = x;
  record->y = y;
  if (SDL_Window* desktop = DesktopWindow(window))
    SDL_SetWindowPosition(desktop, x, y);
}

bool WinGetPosition(HWin window, std::int32_t* x, std::int32_t* y) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  IWinRecord* record = IWinFind(window);
  if (!record)
    return false;
  *x = record->x;
  *y = record->y;
  return true;
}
