// Shared by the back end's tests: a software device of its own (no window,
// no core) presenting into a capture target, and a core device on the back
// end.
#pragma once

#include <gtest/gtest.h>

#include "base/os/input/osinput.h"
#include "engine/gr/dx9/dxadapter.h"
#include "engine/gr/dx9/dxbind.h"
#include "engine/gr/dx9/dxexec.h"
#include "engine/gr/grdevice.h"
#include "platform/gpu/gpu_device.h"
#include "platform/window/window.h"

struct DxTestDevice {
  explicit DxTestDevice(u32 behaviour = GPU_CREATE_SOFTWARE_VERTEXPROCESSING) {
    factory = GpuFactoryCreate();
    GpuPresentParams params = {};
    params.backBufferWidth = params.backBufferHeight = 16;
    params.backBufferFormat = GPU_FMT_X8R8G8B8;
    params.windowed = 1;
    params.swapEffect = GPU_SWAPEFFECT_DISCARD;
    params.target = &capture;
    EXPECT_EQ(factory->CreateDevice(0, GPU_DEVTYPE_HAL, &capture, behaviour, &params, &device),
              GPU_OK);
  }
  ~DxTestDevice() {
    if (device)
      device->Release();
    factory->Release();
  }
  CGpuCallLog& Calls() { return factory->CallLog(); }

  CGpuFactory* factory = nullptr;
  CGpuCaptureTarget capture;
  CGpuDevice* device = nullptr;
};

// A core device on this back end, through the headless window layer: tests
// drive it with the core's calls or with records of their own.
class DxCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WinInitialize(WIN_BACKEND_HEADLESS));
    OsInputReset();
    IDxAdapterForgetVideoMemory();
    DxBindSetFactoryConfig(&config);
    previous = DxBackendInstall();
  }
  void TearDown() override {
    if (device)
      HandleClose(device);
    GrDdiSetExecute(DDI_INTERFACE_DX9, previous);
    DxBindSetFactoryConfig(nullptr);
    WinShutdown();
  }
  u32 Execute(const void* record, u32 bytes, u32 deviceId = 0) {
    return IDxDdiExecute(deviceId, bytes, record);
  }
  // A windowed device (320 x 240 by default) with its Direct3D device made.
  void CreateDevice(u32 width = 320, u32 height = 240) {
    device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(device, nullptr);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, width);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, height);
    GrDeviceSetMode(device, GR_MODE_WINDOWED);
    ASSERT_TRUE(GrDeviceValidate(device));
    context = IDxContext(u32(IGrDeviceGetDefaultId()));
    ASSERT_NE(context, nullptr);
    ASSERT_NE(context->device, nullptr);
  }
  CGpuCallLog& Calls() { return IDxGetD3D()->CallLog(); }
  // Messages in the OS input queue since the last OsInputReset.
  u32 Queued() { return OsInputQueuedCount(); }
  // Input records of a type the queue gives out.
  u32 Records(u32 type) {
    u32 count = 0;
    OsMsg msg;
    while (OsInputGetRecord(&msg))
      if (msg.type == type)
        ++count;
    return count;
  }

  GpuFactoryConfig config;
  DdiExecuteProc previous = nullptr;
  HGrDevice device = nullptr;
  DxDeviceContext* context = nullptr;
};
