// Presentation into the program's windows: the graphics device's present
// target for a window of the window layer.
//
// The device takes its device window as a present target. A window handle
// becomes one through PresentWindowTarget, which gives the same target for
// the same handle every time, so a device created with a window and reset
// later keeps presenting into it. On the headless back end each frame
// becomes the window's captured frame (WinHeadlessGetFrame); on the desktop
// back end it is shown in the window, scaled to the client area, and paced
// by the device's presentation interval.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/gpu/gl/gl_context.h"
#include "platform/gpu/gpu_device.h"
#include "platform/gpu/gpu_present.h"
#include "platform/window/window.h"

// Paces the frames of one window as a display synchronised to its retrace
// would show them: with any interval but GPU_PRESENT_INTERVAL_IMMEDIATE a
// frame waits until one refresh period has passed since the previous frame
// was shown. A frame that comes later is shown at once. Waits are never
// longer than one period.
class CPresentPacer {
 public:
  // Monotonic nanoseconds, and a wait of some nanoseconds.
  using Clock = std::function<std::uint64_t()>;
  using Sleeper = std::function<void(std::uint64_t)>;

  // The steady clock and a real sleep unless others are given.
  explicit CPresentPacer(Clock clock = nullptr, Sleeper sleep = nullptr);

  // Waits as `interval` asks on a display refreshing `refreshRate` times a
  // second (0: unknown, taken as 60).
  void Pace(std::uint32_t interval, std::uint32_t refreshRate);

 private:
  Clock m_clock;
  Sleeper m_sleep;
  bool m_shownBefore = false;
  std::uint64_t m_lastShown = 0;
};

constexpr std::uint32_t PRESENT_DEFAULT_REFRESH_RATE = 60;

class CPresentWindowTarget : public IGpuPresentTarget {
 public:
  explicit CPresentWindowTarget(HWin window) : m_window(window) {}

  HWin Window() const { return m_window; }
  // The window's client size; 0 x 0 once the window is gone.
  void GetClientSize(std::uint32_t* width, std::uint32_t* height) override;
  // GPU_ERR_INVALIDCALL when the window is gone; GPU_ERR_DRIVERINTERNALERROR
  // when the desktop could not show the frame (reported once per failing run).
  GpuResult PresentFrame(const GpuFrame& frame) override;
  // Test access: the desktop back end's pacing.
  CPresentPacer& Pacer() { return m_pacer; }

 private:
  HWin m_window;
  CPresentPacer m_pacer;
  bool m_failing = false;
};

// The present target of a window; null when `window` is not a window. The
// target stays valid for the life of the process; presenting after the
// window is destroyed fails.
CPresentWindowTarget* PresentWindowTarget(HWin window);

// The OpenGL context the GPU device draws through (GpuChooseDevice's
// context maker): on the desktop back end, a context on the device's window
// (WinGlCreateContext) that shows frames itself, so that presenting reads
// nothing back; anywhere else (the headless back end, a target that is no
// window) a headless one. Null, with the reason in `why`, when none can be
// made.
std::unique_ptr<CGpuGlContext> PresentGlContext(CGpuDevice& device, std::string* why);
