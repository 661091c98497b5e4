// Show states live beside the window records, so the window module itself
// needs no change; an entry is dropped when its window is gone.
#include "platform/window/window_show.h"

#include <SDL.h>

#include <map>
#include <mutex>

#include "platform/window/window_internal.h"

namespace {

struct ShowEntry {
  WinShowState state = WIN_SHOW_NORMAL;
  std::uint32_t fronts = 0;
};

std::map<HWin, ShowEntry>& Entries() {
  static std::map<HWin, ShowEntry> entries;
  return entries;
}

// The entry of a live window; stale entries of destroyed windows go.
ShowEntry* Entry(HWin window) {
  auto& entries = Entries();
  std::erase_if(entries, [](const auto& item) { return !IWinFind(item.first); });
  if (!IWinFind(window)) return nullptr;
  return &entries[window];
}

SDL_Window* DesktopWindow(HWin window) {
  if (WinGetBackend() != WIN_BACKEND_DESKTOP) return nullptr;
  IWinRecord* record = IWinFind(window);
  if (!record || !record->desktop) return nullptr;
  return SDL_GetWindowFromID(static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(record->desktop)));
}

}  // namespace

void WinShow(HWin window, WinShowState state) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  ShowEntry* entry = Entry(window);
  if (!entry) return;
  entry->state = state;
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
  ShowEntry* entry = Entry(window);
  return entry ? entry->state : WIN_SHOW_HIDDEN;
}

void WinBringToFront(HWin window) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  ShowEntry* entry = Entry(window);
  if (!entry) return;
  entry->state = WIN_SHOW_NORMAL;
  ++entry->fronts;
  if (SDL_Window* desktop = DesktopWindow(window)) {
    SDL_RestoreWindow(desktop);
    SDL_ShowWindow(desktop);
    SDL_RaiseWindow(desktop);
  }
}

std::uint32_t WinHeadlessFrontCount(HWin window) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  ShowEntry* entry = Entry(window);
  return entry ? entry->fronts : 0;
}
