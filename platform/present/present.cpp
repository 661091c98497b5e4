#include "platform/present/present.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/gpu/gpu_log.h"

CPresentPacer::CPresentPacer(Clock clock, Sleeper sleep)
    : m_clock(std::move(clock)), m_sleep(std::move(sleep)) {
  if (!m_clock) {
    m_clock = [] {
      return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                            std::chrono::steady_clock::now().time_since_epoch())
                                            .count());
    };
  }
  if (!m_sleep)
    m_sleep = [](std::uint64_t ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); };
}

void CPresentPacer::Pace(std::uint32_t interval, std::uint32_t refreshRate) {
  const std::uint64_t now = m_clock();
  std::uint64_t shown = now;
  if (interval != GPU_PRESENT_INTERVAL_IMMEDIATE && m_shownBefore) {
    const std::uint64_t period =
        1000000000ull / (refreshRate ? refreshRate : PRESENT_DEFAULT_REFRESH_RATE);
    const std::uint64_t due = m_lastShown + period;
    if (now < due) {
      m_sleep(due - now);
      shown = due;
    }
  }
  m_lastShown = shown;
  m_shownBefore = true;
}

void CPresentWindowTarget::GetClientSize(std::uint32_t* width, std::uint32_t* height) {
  WinRect rect;
  if (!WinGetClientRect(m_window, &rect)) {
    *width = *height = 0;
    return;
  }
  *width = static_cast<std::uint32_t>(std::max(0, rect.right - rect.left));
  *height = static_cast<std::uint32_t>(std::max(0, rect.bottom - rect.top));
}

GpuResult CPresentWindowTarget::PresentFrame(const GpuFrame& frame) {
  if (!WinIsWindow(m_window))
    return GPU_ERR_INVALIDCALL;
  // Only a frame shown on a display waits for its refresh; captured frames
  // are taken at once.
  if (WinGetBackend() == WIN_BACKEND_DESKTOP)
    m_pacer.Pace(frame.presentInterval, WinGetRefreshRate(m_window));
  std::string error;
  const bool shown =
      frame.store && frame.store->data() == frame.pixels
          ? WinPresentStore(m_window, frame.width, frame.height, frame.store, &error)
          : WinPresent(m_window, frame.width, frame.height, frame.pixels, &error);
  if (!shown) {
    if (!m_failing)
      GpuLog("Present: the window could not show the frame (%s)", error.c_str());
    m_failing = true;
    return WinIsWindow(m_window) ? GPU_ERR_DRIVERINTERNALERROR : GPU_ERR_INVALIDCALL;
  }
  m_failing = false;
  return GPU_OK;
}

CPresentWindowTarget* PresentWindowTarget(HWin window) {
  static std::mutex s_lock;
  static std::map<HWin, std::unique_ptr<CPresentWindowTarget>> s_targets;
  if (!WinIsWindow(window))
    return nullptr;
  std::lock_guard<std::mutex> lock(s_lock);
  std::unique_ptr<CPresentWindowTarget>& target = s_targets[window];
  if (!target)
    target = std::make_unique<CPresentWindowTarget>(window);
  return target.get();
}

std::unique_ptr<CGpuGlContext> PresentGlContext(CGpuDevice& device, std::string* why) {
  auto* target = dynamic_cast<CPresentWindowTarget*>(device.PresentParams().target);
  if (!target || WinGetBackend() != WIN_BACKEND_DESKTOP)
    return CGpuGlContext::OpenHeadless(why);
  const HWin window = target->Window();
  std::string error;
  if (!WinGlCreateContext(window, &error)) {
    if (why)
      *why = "no OpenGL context on the window (" + error + ")";
    return nullptr;
  }
  GpuGlSurface surface;
  surface.makeCurrent = [window] { return WinGlMakeCurrent(window); };
  surface.size = [window](std::uint32_t* width, std::uint32_t* height) {
    WinGlDrawableSize(window, width, height);
  };
  surface.swap = [window](std::uint32_t interval) { return WinGlSwap(window, interval); };
  surface.release = [window] { WinGlDestroyContext(window); };
  return CGpuGlContext::Adopt(why, std::move(surface));
}
