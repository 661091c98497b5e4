#include "platform/window/messagebox.h"

#include <SDL.h>

#include <mutex>

#include "platform/window/window.h"

namespace {

std::mutex s_boxLock;
std::string s_shown;

}  // namespace

void WinMessageBox(const std::string& caption, const std::string& text, bool error) {
  if (WinGetBackend() == WIN_BACKEND_DESKTOP && SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_ShowSimpleMessageBox(error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION,
                             caption.c_str(), text.c_str(), nullptr);
    return;
  }
  std::lock_guard<std::mutex> guard(s_boxLock);
  s_shown += caption + ": " + text + "\n";
}

std::string WinHeadlessTakeMessageBoxes() {
  std::lock_guard<std::mutex> guard(s_boxLock);
  std::string shown;
  shown.swap(s_shown);
  return shown;
}
