#include "platform/window/clipboard.h"

#include <SDL.h>

#include <mutex>

#include "platform/window/window.h"

namespace {

std::mutex s_lock;
std::string s_text;
bool s_hasText;

}  // namespace

bool WinClipboardGetText(std::string* text) {
  if (WinGetBackend() == WIN_BACKEND_DESKTOP && SDL_WasInit(SDL_INIT_VIDEO)) {
    if (!SDL_HasClipboardText())
      return false;
    char* shared = SDL_GetClipboardText();
    if (!shared)
      return false;
    *text = shared;
    SDL_free(shared);
    return true;
  }
  std::lock_guard<std::mutex> guard(s_lock);
  *text = s_text;
  return s_hasText;
}

bool WinClipboardSetText(const std::string& text) {
  if (WinGetBackend() == WIN_BACKEND_DESKTOP && SDL_WasInit(SDL_INIT_VIDEO))
    return SDL_SetClipboardText(text.c_str()) == 0;
  std::lock_guard<std::mutex> guard(s_lock);
  s_text = text;
  s_hasText = true;
  return true;
}
