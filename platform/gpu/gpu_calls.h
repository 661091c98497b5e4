// The device's call log and scripted failures. Every public call of the
// factory, the device and its resources counts itself here, and a test can
// tell any of them to fail with a chosen result.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpu/gpu_types.h"

enum GpuCall : std::uint32_t {
  GPU_CALL_CREATE_DEVICE,
  GPU_CALL_RESET,
  GPU_CALL_TEST_COOPERATIVE_LEVEL,
  GPU_CALL_PRESENT,
  GPU_CALL_BEGIN_SCENE,
  GPU_CALL_END_SCENE,
  GPU_CALL_CLEAR,
  GPU_CALL_CREATE_VERTEX_BUFFER,
  GPU_CALL_CREATE_INDEX_BUFFER,
  GPU_CALL_VERTEX_BUFFER_LOCK,
  GPU_CALL_INDEX_BUFFER_LOCK,
  GPU_CALL_CREATE_TEXTURE,
  GPU_CALL_CREATE_CUBE_TEXTURE,
  GPU_CALL_TEXTURE_LOCK_RECT,
  GPU_CALL_UPDATE_TEXTURE,
  GPU_CALL_CREATE_RENDER_TARGET,
  GPU_CALL_CREATE_DEPTH_STENCIL_SURFACE,
  GPU_CALL_CREATE_OFFSCREEN_PLAIN_SURFACE,
  GPU_CALL_SURFACE_LOCK_RECT,
  GPU_CALL_STRETCH_RECT,
  GPU_CALL_GET_RENDER_TARGET_DATA,
  GPU_CALL_GET_BACK_BUFFER,
  GPU_CALL_SET_RENDER_TARGET,
  GPU_CALL_SET_DEPTH_STENCIL_SURFACE,
  GPU_CALL_SET_VIEWPORT,
  GPU_CALL_SET_RENDER_STATE,
  GPU_CALL_SET_SAMPLER_STATE,
  GPU_CALL_SET_TEXTURE_STAGE_STATE,
  GPU_CALL_SET_TEXTURE,
  GPU_CALL_SET_STREAM_SOURCE,
  GPU_CALL_SET_INDICES,
  GPU_CALL_SET_FVF,
  GPU_CALL_CREATE_VERTEX_DECLARATION,
  GPU_CALL_SET_VERTEX_DECLARATION,
  GPU_CALL_CREATE_VERTEX_SHADER,
  GPU_CALL_CREATE_PIXEL_SHADER,
  GPU_CALL_SET_VERTEX_SHADER,
  GPU_CALL_SET_PIXEL_SHADER,
  GPU_CALL_SET_VERTEX_SHADER_CONSTANT_F,
  GPU_CALL_SET_PIXEL_SHADER_CONSTANT_F,
  GPU_CALL_DRAW_PRIMITIVE,
  GPU_CALL_DRAW_INDEXED_PRIMITIVE,
  GPU_CALL_DRAW_PRIMITIVE_UP,
  GPU_CALL_SET_GAMMA_RAMP,
  GPU_CALL_GET_DISPLAY_MODE,
  GPU_CALL_GET_ADAPTER_DISPLAY_MODE,
  GPU_CALL_COUNT,
};

// The call's name as the back end writes it ("CreateVertexBuffer"); the name
// of a resource's own call carries its class ("VertexBuffer::Lock").
const char* GpuCallName(GpuCall call);
// The call of a name; GPU_CALL_COUNT when unknown.
GpuCall GpuCallFromName(const char* name);

// One scripted failure: the `skip` calls that match pass, then the next
// `times` matching calls (0: every one) return `result`. A call matches when
// (key & keyMask) == keyValue and key >= keyAtLeast. The key of a call is its
// depth format for Reset; the depth format | behaviour flags << 8 for
// CreateDevice; usage | pool << 28 for resource
// creation; the instruction slots of a valid stream for CreateVertexShader
// (so that larger shaders can be made to fail); 0 otherwise.
struct GpuFailure {
  GpuCall call;
  GpuResult result;
  std::uint32_t times = 1;
  std::uint32_t skip = 0;
  std::uint32_t keyMask = 0;
  std::uint32_t keyValue = 0;
  std::uint32_t keyAtLeast = 0;
};

// The counters and the script, shared by a factory and every device it makes.
class CGpuCallLog {
 public:
  // Counts the call and returns the scripted result for it, GPU_OK when none.
  GpuResult Enter(GpuCall call, std::uint32_t key = 0);

  void Script(const GpuFailure& failure) { m_script.push_back(failure); }
  void ClearScript() { m_script.clear(); }
  // How many of the scripted failures have fired.
  std::uint32_t FailuresFired() const { return m_fired; }

  std::uint64_t Count(GpuCall call) const { return m_counts[call]; }
  void ResetCounts();

 private:
  std::uint64_t m_counts[GPU_CALL_COUNT] = {};
  std::vector<GpuFailure> m_script;
  std::uint32_t m_fired = 0;
};
