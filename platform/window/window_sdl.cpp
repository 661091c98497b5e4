// The desktop back end: SDL2 windows whose events become window messages.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/window/imm.h"
#include "platform/window/keymap.h"
#include "platform/window/window_internal.h"

namespace {

struct ScanEntry {
  SDL_Scancode sdl;
  std::uint8_t scan;
  bool extended;
};

// Physical keys: SDL's position codes to set-1 scan codes.
constexpr ScanEntry SCAN_TABLE[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, false},
    {SDL_SCANCODE_1, 0x02, false},
    {SDL_SCANCODE_2, 0x03, false},
    {SDL_SCANCODE_3, 0x04, false},
    {SDL_SCANCODE_4, 0x05, false},
    {SDL_SCANCODE_5, 0x06, false},
    {SDL_SCANCODE_6, 0x07, false},
    {SDL_SCANCODE_7, 0x08, false},
    {SDL_SCANCODE_8, 0x09, false},
    {SDL_SCANCODE_9, 0x0A, false},
    {SDL_SCANCODE_0, 0x0B, false},
    {SDL_SCANCODE_MINUS, 0x0C, false},
    {SDL_SCANCODE_EQUALS, 0x0D, false},
    {SDL_SCANCODE_BACKSPACE, 0x0E, false},
    {SDL_SCANCODE_TAB, 0x0F, false},
    {SDL_SCANCODE_Q, 0x10, false},
    {SDL_SCANCODE_W, 0x11, false},
    {SDL_SCANCODE_E, 0x12, false},
    {SDL_SCANCODE_R, 0x13, false},
    {SDL_SCANCODE_T, 0x14, false},
    {SDL_SCANCODE_Y, 0x15, false},
    {SDL_SCANCODE_U, 0x16, false},
    {SDL_SCANCODE_I, 0x17, false},
    {SDL_SCANCODE_O, 0x18, false},
    {SDL_SCANCODE_P, 0x19, false},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, false},
    {SDL_SCANCODE_RETURN, 0x1C, false},
    {SDL_SCANCODE_LCTRL, 0x1D, false},
    {SDL_SCANCODE_A, 0x1E, false},
    {SDL_SCANCODE_S, 0x1F, false},
    {SDL_SCANCODE_D, 0x20, false},
    {SDL_SCANCODE_F, 0x21, false},
    {SDL_SCANCODE_G, 0x22, false},
    {SDL_SCANCODE_H, 0x23, false},
    {SDL_SCANCODE_J, 0x24, false},
    {SDL_SCANCODE_K, 0x25, false},
    {SDL_SCANCODE_L, 0x26, false},
    {SDL_SCANCODE_SEMICOLON, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, 0x28, false},
    {SDL_SCANCODE_GRAVE, 0x29, false},
    {SDL_SCANCODE_LSHIFT, 0x2A, false},
    {SDL_SCANCODE_BACKSLASH, 0x2B, false},
    {SDL_SCANCODE_NONUSHASH, 0x2B, false},
    {SDL_SCANCODE_Z, 0x2C, false},
    {SDL_SCANCODE_X, 0x2D, false},
    {SDL_SCANCODE_C, 0x2E, false},
    {SDL_SCANCODE_V, 0x2F, false},
    {SDL_SCANCODE_B, 0x30, false},
    {SDL_SCANCODE_N, 0x31, false},
    {SDL_SCANCODE_M, 0x32, false},
    {SDL_SCANCODE_COMMA, 0x33, false},
    {SDL_SCANCODE_PERIOD, 0x34, false},
    {SDL_SCANCODE_SLASH, 0x35, false},
    {SDL_SCANCODE_RSHIFT, 0x36, false},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, false},
    {SDL_SCANCODE_LALT, 0x38, false},
    {SDL_SCANCODE_SPACE, 0x39, false},
    {SDL_SCANCODE_CAPSLOCK, 0x3A, false},
    {SDL_SCANCODE_F1, 0x3B, false},
    {SDL_SCANCODE_F2, 0x3C, false},
    {SDL_SCANCODE_F3, 0x3D, false},
    {SDL_SCANCODE_F4, 0x3E, false},
    {SDL_SCANCODE_F5, 0x3F, false},
    {SDL_SCANCODE_F6, 0x40, false},
    {SDL_SCANCODE_F7, 0x41, false},
    {SDL_SCANCODE_F8, 0x42, false},
    {SDL_SCANCODE_F9, 0x43, false},
    {SDL_SCANCODE_F10, 0x44, false},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, true},
    {SDL_SCANCODE_SCROLLLOCK, 0x46, false},
    {SDL_SCANCODE_KP_7, 0x47, false},
    {SDL_SCANCODE_KP_8, 0x48, false},
    {SDL_SCANCODE_KP_9, 0x49, false},
    {SDL_SCANCODE_KP_MINUS, 0x4A, false},
    {SDL_SCANCODE_KP_4, 0x4B, false},
    {SDL_SCANCODE_KP_5, 0x4C, false},
    {SDL_SCANCODE_KP_6, 0x4D, false},
    {SDL_SCANCODE_KP_PLUS, 0x4E, false},
    {SDL_SCANCODE_KP_1, 0x4F, false},
    {SDL_SCANCODE_KP_2, 0x50, false},
    {SDL_SCANCODE_KP_3, 0x51, false},
    {SDL_SCANCODE_KP_0, 0x52, false},
    {SDL_SCANCODE_KP_PERIOD, 0x53, false},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false},
    {SDL_SCANCODE_F11, 0x57, false},
    {SDL_SCANCODE_F12, 0x58, false},
    {SDL_SCANCODE_KP_ENTER, 0x1C, true},
    {SDL_SCANCODE_RCTRL, 0x1D, true},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, true},
    {SDL_SCANCODE_PRINTSCREEN, 0x37, true},
    {SDL_SCANCODE_RALT, 0x38, true},
    {SDL_SCANCODE_PAUSE, 0x45, false},
    {SDL_SCANCODE_HOME, 0x47, true},
    {SDL_SCANCODE_UP, 0x48, true},
    {SDL_SCANCODE_PAGEUP, 0x49, true},
    {SDL_SCANCODE_LEFT, 0x4B, true},
    {SDL_SCANCODE_RIGHT, 0x4D, true},
    {SDL_SCANCODE_END, 0x4F, true},
    {SDL_SCANCODE_DOWN, 0x50, true},
    {SDL_SCANCODE_PAGEDOWN, 0x51, true},
    {SDL_SCANCODE_INSERT, 0x52, true},
    {SDL_SCANCODE_DELETE, 0x53, true},
    {SDL_SCANCODE_LGUI, 0x5B, true},
    {SDL_SCANCODE_RGUI, 0x5C, true},
    {SDL_SCANCODE_APPLICATION, 0x5D, true},
};

const ScanEntry* FindScan(SDL_Scancode code) {
  for (const ScanEntry& entry : SCAN_TABLE) {
    if (entry.sdl == code)
      return &entry;
  }
  return nullptr;
}

SDL_Window* Sdl(IWinRecord* record) {
  return SDL_GetWindowFromID(
      static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(record->desktop)));
}

// UTF-8 to UTF-16; malformed bytes become U+FFFD.
std::u16string Utf16(const char* text) {
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    std::uint32_t c = *p++;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c >= 0x80 && c < 0xC0) {
      out.push_back(0xFFFD);
      continue;
    }
    c &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
    for (int i = 0; i < extra; ++i) {
      if ((*p & 0xC0) != 0x80) {
        c = 0xFFFD;
        break;
      }
      c = c << 6 | (*p++ & 0x3F);
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::uint32_t ButtonNumber(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_MIDDLE:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    case SDL_BUTTON_X1:
      return 3;
    case SDL_BUTTON_X2:
      return 4;
    default:
      return 5;
  }
}

// The desktop's composition: its text, the caret and the part being
// converted (`length` characters from the caret). The converted part is the
// target clause; the text around it is input still being typed.
void Compose(HWin window, const char* utf8, Sint32 start, Sint32 length) {
  std::u16string text = Utf16(utf8 ? utf8 : "");
  if (text.empty()) {
    WinImeEndComposition(window);
    return;
  }
  const std::uint32_t size = static_cast<std::uint32_t>(text.size());
  const std::uint32_t first = start < 0 ? 0 : std::min(static_cast<std::uint32_t>(start), size);
  const std::uint32_t last =
      length <= 0 ? first : std::min(first + static_cast<std::uint32_t>(length), size);
  std::vector<std::uint8_t> attributes(size, WIN_ATTR_INPUT);
  std::vector<std::uint32_t> clauses = {0};
  if (last > first) {
    std::fill(attributes.begin() + first, attributes.begin() + last, WIN_ATTR_TARGET_CONVERTED);
    for (std::uint32_t boundary : {first, last, size}) {
      if (boundary > clauses.back())
        clauses.push_back(boundary);
    }
  } else {
    clauses.push_back(size);
  }
  WinImeCompose(window, text, static_cast<std::int32_t>(first), attributes, clauses);
}

void HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      IWinRecord* record = IWinFindDesktop(event.key.windowID);
      const ScanEntry* entry = FindScan(event.key.keysym.scancode);
      if (!record)
        return;
      std::uint32_t scan = entry ? entry->scan : 0;
      bool extended = entry && entry->extended;
      std::uint32_t vk = event.key.keysym.scancode == SDL_SCANCODE_PRINTSCREEN
                             ? WIN_VK_SNAPSHOT
                             : WinMapScanToVk(scan, WinGetKeyboardLayout());
      IWinKeyInput(record->id, vk, scan, extended, event.type == SDL_KEYUP);
      return;
    }
    case SDL_TEXTINPUT: {
      IWinRecord* record = IWinFindDesktop(event.text.windowID);
      if (!record)
        return;
      std::u16string text = Utf16(event.text.text);
      if (WinImeIsComposing()) {
        WinImeCommit(record->id, text);
        return;
      }
      for (char16_t ch : text)
        IWinQueue(record->id, WINMSG_CHAR, ch, 1);
      return;
    }
    case SDL_TEXTEDITING: {
      if (IWinRecord* record = IWinFindDesktop(event.edit.windowID))
        Compose(record->id, event.edit.text, event.edit.start, event.edit.length);
      return;
    }
    case SDL_TEXTEDITING_EXT: {
      // A composition too long for the short event; its text is ours to free.
      if (IWinRecord* record = IWinFindDesktop(event.editExt.windowID))
        Compose(record->id, event.editExt.text, event.editExt.start, event.editExt.length);
      SDL_free(event.editExt.text);
      return;
    }
    case SDL_MOUSEMOTION: {
      if (IWinRecord* record = IWinFindDesktop(event.motion.windowID))
        IWinMouseMove(record->id, event.motion.x, event.motion.y);
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      IWinRecord* record = IWinFindDesktop(event.button.windowID);
      if (!record)
        return;
      bool up = event.type == SDL_MOUSEBUTTONUP;
      bool doubleClick = !up && event.button.clicks == 2;
      IWinMouseButton(record->id, ButtonNumber(event.button.button), up, doubleClick,
                      event.button.x, event.button.y);
      return;
    }
    case SDL_MOUSEWHEEL: {
      IWinRecord* record = IWinFindDesktop(event.wheel.windowID);
      if (!record)
        return;
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      IWinMouseWheel(record->id, event.wheel.y * WIN_WHEEL_DELTA, x, y);
      return;
    }
    case SDL_DISPLAYEVENT: {
      // Every window hears of it, as every top-level window does.
      WinRect bounds, usable;
      const std::uint32_t size =
          IDesktopBounds(&bounds, &usable)
              ? WinPackPoint(bounds.right - bounds.left, bounds.bottom - bounds.top)
              : 0;
      for (IWinRecord* record : IWinRecords())
        IWinQueue(record->id, WINMSG_DISPLAYCHANGE, 32, size);
      return;
    }
    case SDL_WINDOWEVENT: {
      IWinRecord* record = IWinFindDesktop(event.window.windowID);
      if (!record)
        return;
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          IWinFocus(record->id, true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          IWinFocus(record->id, false);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          record->width = event.window.data1;
          record->height = event.window.data2;
          IWinQueue(record->id, WINMSG_SIZE, 0,
                    WinPackPoint(event.window.data1, event.window.data2));
          break;
        case SDL_WINDOWEVENT_MOVED:
          record->x = event.window.data1;
          record->y = event.window.data2;
          IWinQueue(record->id, WINMSG_MOVE, 0,
                    WinPackPoint(event.window.data1, event.window.data2));
          break;
        case SDL_WINDOWEVENT_ENTER:
          IWinCursorEnter(record);
          break;
        case SDL_WINDOWEVENT_LEAVE:
          if (record->leaveArmed) {
            record->leaveArmed = false;
            IWinQueue(record->id, WINMSG_MOUSELEAVE, 0, 0);
          }
          break;
        case SDL_WINDOWEVENT_CLOSE:
          IWinQueue(record->id, WINMSG_CLOSE, 0, 0);
          break;
        default:
          break;
      }
      return;
    }
    default:
      return;
  }
}

// SDL keeps the current OpenGL context and window (and the last error) in
// data of the thread that set them, and frees that data itself only when a
// thread it started ends. The program draws from threads of its own: each
// one that makes a context current frees the data when it ends.
struct SdlThreadData {
  bool armed = false;
  ~SdlThreadData() {
    if (armed)
      SDL_TLSCleanup();
  }
};
thread_local SdlThreadData t_sdlThreadData;

void ArmSdlThreadCleanup() {
  t_sdlThreadData.armed = true;
}

}  // namespace

bool IDesktopInit(std::string* error) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Long compositions arrive whole instead of cut to 32 bytes.
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  // Without a display the desktop library falls back to its off-screen
  // driver, whose windows nobody sees (and which loads the system's OpenGL
  // driver to make them): that is no desktop, and the program's headless
  // windows serve instead. A driver named in SDL_VIDEODRIVER is used as
  // named.
  const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (!named || !*named)
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error)
      *error = SDL_GetError();
    return false;
  }
  // Characters arrive as text input until the program's input method is
  // first switched off (WinImeSetEnabled).
  SDL_StartTextInput();
  return true;
}

void IDesktopSetTextInput(bool on) {
  if (on)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

bool IDesktopTextInput() {
  return SDL_IsTextInputActive() == SDL_TRUE;
}

void IDesktopShutdown() {
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool IDesktopCreate(IWinRecord* record) {
  // Windows can carry an OpenGL context (the GPU device draws into them);
  // where the desktop has no OpenGL they are made without.
  const Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
  SDL_Window* window = SDL_CreateWindow(record->title.c_str(), record->x, record->y, record->width,
                                        record->height, flags | SDL_WINDOW_OPENGL);
  if (!window)
    window = SDL_CreateWindow(record->title.c_str(), record->x, record->y, record->width,
                              record->height, flags);
  if (!window)
    return false;
  record->desktop = reinterpret_cast<void*>(static_cast<std::uintptr_t>(SDL_GetWindowID(window)));
  SDL_RaiseWindow(window);
  return true;
}

void IDesktopDestroy(IWinRecord* record) {
  IDesktopGlDestroy(record);
  if (record->texture)
    SDL_DestroyTexture(static_cast<SDL_Texture*>(record->texture));
  if (record->renderer)
    SDL_DestroyRenderer(static_cast<SDL_Renderer*>(record->renderer));
  record->texture = nullptr;
  record->renderer = nullptr;
  if (SDL_Window* window = Sdl(record))
    SDL_DestroyWindow(window);
  record->desktop = nullptr;
}

void IDesktopSetTitle(IWinRecord* record) {
  if (SDL_Window* window = Sdl(record))
    SDL_SetWindowTitle(window, record->title.c_str());
}

void IDesktopPump() {
  SDL_Event event;
  while (SDL_PollEvent(&event))
    HandleEvent(event);
}

bool IDesktopBounds(WinRect* bounds, WinRect* usable) {
  SDL_Rect full, work;
  if (SDL_GetDisplayBounds(0, &full) != 0 || SDL_GetDisplayUsableBounds(0, &work) != 0)
    return false;
  *bounds = {full.x, full.y, full.x + full.w, full.y + full.h};
  *usable = {work.x, work.y, work.x + work.w, work.y + work.h};
  return true;
}

bool IDesktopWait(std::uint32_t timeoutMs) {
  return SDL_WaitEventTimeout(nullptr, static_cast<int>(timeoutMs)) == 1;
}

bool IDesktopPresent(IWinRecord* record, std::uint32_t width, std::uint32_t height,
                     const std::uint32_t* pixels, std::string* error) {
  auto fail = [error](const char* what) {
    if (error)
      *error = std::string(what) + ": " + SDL_GetError();
    return false;
  };
  SDL_Window* window = Sdl(record);
  if (!window || width == 0 || height == 0) {
    if (error)
      *error = window ? "no frame" : "no desktop window";
    return false;
  }
  auto* renderer = static_cast<SDL_Renderer*>(record->renderer);
  if (!renderer) {
    // The caller paces frames by its presentation interval; the renderer
    // never waits for the retrace itself.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer)
      renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer)
      return fail("no renderer");
    record->renderer = renderer;
  }
  auto* texture = static_cast<SDL_Texture*>(record->texture);
  if (!texture || record->textureWidth != width || record->textureHeight != height) {
    if (texture)
      SDL_DestroyTexture(texture);
    record->textureWidth = record->textureHeight = 0;
    // The frame's alpha is not shown: the texture has none.
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                static_cast<int>(width), static_cast<int>(height));
    record->texture = texture;
    if (!texture)
      return fail("no texture");
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    record->textureWidth = width;
    record->textureHeight = height;
  }
  void* data = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture, nullptr, &data, &pitch) != 0)
    return fail("texture lock");
  for (std::uint32_t y = 0; y < height; ++y) {
    std::memcpy(static_cast<std::uint8_t*>(data) + static_cast<std::size_t>(y) * pitch,
                pixels + static_cast<std::size_t>(y) * width, static_cast<std::size_t>(width) * 4);
  }
  SDL_UnlockTexture(texture);
  // The whole output is the client area: the frame is scaled to fill it.
  if (SDL_RenderCopy(renderer, texture, nullptr, nullptr) != 0)
    return fail("copy");
  SDL_RenderPresent(renderer);
  return true;
}

bool IDesktopGlCreate(IWinRecord* record, std::string* error) {
  SDL_Window* window = Sdl(record);
  if (!window) {
    if (error)
      *error = "no desktop window";
    return false;
  }
  if (record->glContext)
    return IDesktopGlMakeCurrent(record);
  if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
    if (error)
      *error = "the desktop made the window without OpenGL";
    return false;
  }
  ArmSdlThreadCleanup();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    if (error)
      *error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    return false;
  }
  record->glContext = context;
  return true;
}

void IDesktopGlDestroy(IWinRecord* record) {
  if (!record->glContext)
    return;
  ArmSdlThreadCleanup();
  SDL_GL_MakeCurrent(Sdl(record), nullptr);
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(record->glContext));
  record->glContext = nullptr;
}

bool IDesktopGlMakeCurrent(IWinRecord* record) {
  SDL_Window* window = Sdl(record);
  if (!window || !record->glContext)
    return false;
  if (SDL_GL_GetCurrentContext() == record->glContext && SDL_GL_GetCurrentWindow() == window)
    return true;
  ArmSdlThreadCleanup();
  return SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(record->glContext)) == 0;
}

bool IDesktopGlSwap(IWinRecord* record, std::uint32_t interval) {
  SDL_Window* window = Sdl(record);
  if (!window || !record->glContext)
    return false;
  // Immediate frames never wait; any other interval waits for one retrace.
  const int wanted = interval == 0x80000000u ? 0 : 1;
  if (SDL_GL_GetSwapInterval() != wanted)
    SDL_GL_SetSwapInterval(wanted);
  SDL_GL_SwapWindow(window);
  return true;
}

void IDesktopGlDrawableSize(IWinRecord* record, std::uint32_t* width, std::uint32_t* height) {
  SDL_Window* window = Sdl(record);
  int w = 0, h = 0;
  if (window && record->glContext)
    SDL_GL_GetDrawableSize(window, &w, &h);
  *width = static_cast<std::uint32_t>(w > 0 ? w : 0);
  *height = static_cast<std::uint32_t>(h > 0 ? h : 0);
}

std::uint32_t IDesktopRefreshRate(IWinRecord* record) {
  SDL_Window* window = Sdl(record);
  const int display = window ? SDL_GetWindowDisplayIndex(window) : -1;
  SDL_DisplayMode mode;
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0)
    return 0;
  return static_cast<std::uint32_t>(mode.refresh_rate);
}

void IDesktopWarp(IWinRecord* record, std::int32_t x, std::int32_t y) {
  if (SDL_Window* window = Sdl(record))
    SDL_WarpMouseInWindow(window, x, y);
}

void IDesktopShowCursor(bool show) {
  SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void IDesktopCapture(bool capture) {
  SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

void* IDesktopCreateCursor(std::int32_t width, std::int32_t height, const std::uint32_t* pixels,
                           std::int32_t hotX, std::int32_t hotY) {
  // The surface only lends the pixels: the cursor keeps a copy of its own.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(pixels), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface)
    return nullptr;
  SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
  SDL_FreeSurface(surface);
  return cursor;
}

void IDesktopFreeCursor(void* cursor) {
  SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor));
}

void IDesktopApplyCursor(IWinRecord* record, void* cursor) {
  SDL_Window* window = Sdl(record);
  if (!window || SDL_GetMouseFocus() != window)
    return;
  SDL_SetCursor(cursor ? static_cast<SDL_Cursor*>(cursor) : SDL_GetDefaultCursor());
}

void IDesktopClipCursor(IWinRecord* record, const WinRect* rect) {
  SDL_Window* window = Sdl(record);
  if (!window)
    return;
  if (!rect) {
    SDL_SetWindowMouseRect(window, nullptr);
    return;
  }
  const SDL_Rect area = {rect->left, rect->top, std::max(1, rect->right - rect->left),
                         std::max(1, rect->bottom - rect->top)};
  SDL_SetWindowMouseRect(window, &area);
}

bool IDesktopMonitors(std::vector<WinRect>* bounds, std::vector<WinRect>* work) {
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect full, usable;
    if (SDL_GetDisplayBounds(i, &full) != 0 || SDL_GetDisplayUsableBounds(i, &usable) != 0)
      return false;
    bounds->push_back({full.x, full.y, full.x + full.w, full.y + full.h});
    work->push_back({usable.x, usable.y, usable.x + usable.w, usable.y + usable.h});
  }
  return count > 0;
}

int IDesktopWindowDisplay(IWinRecord* record) {
  SDL_Window* window = Sdl(record);
  return window ? SDL_GetWindowDisplayIndex(window) : -1;
}
