// Cursor images are kept here for both back ends; the desktop back end also
// holds an SDL cursor for each. Confinement lives in the window records.
#include "platform/window/window_cursor.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/window/window_internal.h"

namespace {

struct ICursor {
  WinCursorImage image;
  void* desktop = nullptr;  // the desktop back end's cursor
};

struct ICursorState {
  std::map<HWinCursor, ICursor> cursors;
  HWinCursor nextId = 0x20010;
  bool headlessSupport = true;
};

ICursorState& C() {
  static ICursorState s_state;
  return s_state;
}

void* DesktopCursorOf(HWinCursor cursor) {
  auto it = C().cursors.find(cursor);
  return it == C().cursors.end() ? nullptr : it->second.desktop;
}

void Apply(IWinRecord* record) {
  if (IWinIsDesktop() && record->desktop)
    IDesktopApplyCursor(record, DesktopCursorOf(record->cursor));
}

}  // namespace

HWinCursor WinCreateCursor(std::int32_t width, std::int32_t height, const std::uint32_t* pixels,
                           std::int32_t hotX, std::int32_t hotY) {
  if (!pixels || width <= 0 || height <= 0 || width > WIN_CURSOR_MAX_SIDE ||
      height > WIN_CURSOR_MAX_SIDE)
    return 0;
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  ICursor cursor;
  cursor.image.width = width;
  cursor.image.height = height;
  cursor.image.hotX = std::clamp(hotX, 0, width - 1);
  cursor.image.hotY = std::clamp(hotY, 0, height - 1);
  cursor.image.pixels.assign(pixels, pixels + std::size_t(width) * std::size_t(height));
  if (IWinIsDesktop()) {
    cursor.desktop =
        IDesktopCreateCursor(width, height, pixels, cursor.image.hotX, cursor.image.hotY);
    if (!cursor.desktop)
      return 0;
  } else if (!C().headlessSupport) {
    return 0;
  }
  const HWinCursor id = C().nextId;
  C().nextId += 0x10;
  C().cursors.emplace(id, std::move(cursor));
  return id;
}

void WinDestroyCursor(HWinCursor cursor) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  auto it = C().cursors.find(cursor);
  if (it == C().cursors.end())
    return;
  for (IWinRecord* record : IWinRecords()) {
    if (record->cursor == cursor) {
      record->cursor = 0;
      Apply(record);
    }
  }
  if (it->second.desktop)
    IDesktopFreeCursor(it->second.desktop);
  C().cursors.erase(it);
}

bool WinSetWindowCursor(HWin window, HWinCursor cursor) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  IWinRecord* record = IWinFind(window);
  if (!record || (cursor && !C().cursors.count(cursor)))
    return false;
  if (record->cursor != cursor) {
    record->cursor = cursor;
    Apply(record);
  }
  return true;
}

HWinCursor WinGetWindowCursor(HWin window) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  IWinRecord* record = IWinFind(window);
  return record ? record->cursor : 0;
}

bool WinGetCursorImage(HWinCursor cursor, WinCursorImage* image) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  auto it = C().cursors.find(cursor);
  if (it == C().cursors.end())
    return false;
  *image = it->second.image;
  return true;
}

void WinClipCursor(HWin window, const WinRect* clientRect) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  for (IWinRecord* record : IWinRecords()) {
    const bool confine = clientRect && record->id == window;
    if (!confine && !record->clipped)
      continue;
    record->clipped = confine;
    record->clip = confine ? *clientRect : WinRect{};
    if (IWinIsDesktop() && record->desktop)
      IDesktopClipCursor(record, confine ? clientRect : nullptr);
  }
}

bool WinGetCursorClip(HWin* window, WinRect* clientRect) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  for (IWinRecord* record : IWinRecords()) {
    if (record->clipped) {
      *window = record->id;
      *clientRect = record->clip;
      return true;
    }
  }
  return false;
}

void WinHeadlessSetCursorSupport(bool supported) {
  C().headlessSupport = supported;
}

void IWinCursorEnter(IWinRecord* record) {
  Apply(record);
}

void IWinCursorShutdown() {
  for (auto& [id, cursor] : C().cursors) {
    if (cursor.desktop)
      IDesktopFreeCursor(cursor.desktop);
  }
  C() = ICursorState();
}
