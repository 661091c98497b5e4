#include "platform/window/window_monitor.h"

#include <algorithm>
#include <mutex>

#include "platform/window/window_internal.h"

namespace {

std::vector<WinMonitorInfo> s_headless;

std::vector<WinMonitorInfo> Monitors() {
  if (IWinIsDesktop()) {
    std::vector<WinRect> bounds, work;
    if (IDesktopMonitors(&bounds, &work) && !bounds.empty()) {
      std::vector<WinMonitorInfo> out;
      for (std::size_t i = 0; i < bounds.size(); ++i)
        out.push_back({bounds[i], work[i]});
      return out;
    }
  } else if (!s_headless.empty()) {
    return s_headless;
  }
  WinMonitorInfo one = {};
  WinGetDesktopSize(&one.bounds.right, &one.bounds.bottom);
  WinGetWorkArea(&one.work);
  return {one};
}

std::int64_t Overlap(const WinRect& a, const WinRect& b) {
  const std::int64_t w = std::int64_t(std::min(a.right, b.right)) - std::max(a.left, b.left);
  const std::int64_t h = std::int64_t(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance between the rectangles (0 when they touch or overlap).
std::int64_t Distance(const WinRect& a, const WinRect& b) {
  const std::int64_t dx =
      std::max<std::int64_t>({0, std::int64_t(b.left) - a.right, std::int64_t(a.left) - b.right});
  const std::int64_t dy =
      std::max<std::int64_t>({0, std::int64_t(b.top) - a.bottom, std::int64_t(a.top) - b.bottom});
  return dx * dx + dy * dy;
}

}  // namespace

std::uint32_t WinGetMonitorCount() {
  return std::uint32_t(Monitors().size());
}

HWinMonitor WinMonitorFromRect(const WinRect& rect, std::uint32_t flags) {
  const std::vector<WinMonitorInfo> monitors = Monitors();
  std::size_t best = 0;
  std::int64_t bestArea = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const std::int64_t area = Overlap(rect, monitors[i].bounds);
    if (area > bestArea) {
      bestArea = area;
      best = i;
    }
  }
  if (bestArea)
    return best + 1;
  if (flags == WIN_MONITOR_DEFAULTTOPRIMARY)
    return 1;
  if (flags != WIN_MONITOR_DEFAULTTONEAREST)
    return 0;
  for (std::size_t i = 1; i < monitors.size(); ++i) {
    if (Distance(rect, monitors[i].bounds) < Distance(rect, monitors[best].bounds))
      best = i;
  }
  return best + 1;
}

HWinMonitor WinMonitorFromWindow(HWin window, std::uint32_t flags) {
  WinRect rect = {};
  {
    std::lock_guard<std::recursive_mutex> lock(IWinLock());
    IWinRecord* record = IWinFind(window);
    if (!record)
      return flags == WIN_MONITOR_DEFAULTTONULL ? 0 : 1;
    if (IWinIsDesktop() && record->desktop) {
      const int display = IDesktopWindowDisplay(record);
      if (display >= 0)
        return HWinMonitor(display) + 1;
    }
    rect = {record->x, record->y, record->x + record->width, record->y + record->height};
  }
  return WinMonitorFromRect(rect, flags);
}

bool WinGetMonitorInfo(HWinMonitor monitor, WinMonitorInfo* info) {
  const std::vector<WinMonitorInfo> monitors = Monitors();
  if (monitor == 0 || monitor > monitors.size())
    return false;
  *info = monitors[monitor - 1];
  return true;
}

void WinHeadlessSetMonitors(const std::vector<WinMonitorInfo>& monitors) {
  s_headless = monitors;
}

bool IWinHeadlessPrimary(WinRect* bounds, WinRect* work) {
  if (s_headless.empty())
    return false;
  *bounds = s_headless[0].bounds;
  *work = s_headless[0].work;
  return true;
}

void IWinMonitorReset() {
  s_headless.clear();
}
