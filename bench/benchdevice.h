// The graphics device the drawing benchmarks measure: the Direct3D 9-class
// back end on the headless window, windowed at the given size.
#pragma once

#include "base/os/input/osinput.h"
#include "engine/gr/dx9/dxexec.h"
#include "engine/gr/grdevice.h"
#include "platform/window/window.h"

// The device, validated; null when the window, the device or its mode
// cannot be made.
inline HGrDevice BenchCreateDevice(u32 width, u32 height) {
  if (!WinInitialize(WIN_BACKEND_HEADLESS))
    return nullptr;
  OsInputReset();
  DxBackendInstall();
  HGrDevice device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
  if (!device)
    return nullptr;
  GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, width);
  GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, height);
  GrDeviceSetMode(device, GR_MODE_WINDOWED);
  return GrDeviceValidate(device) ? device : nullptr;
}
