// The back end's record of an adapter and of a device. An adapter record is
// built once per binding for every adapter that offers a hardware device
// (dxadapter.h) and copied whole into each device context made on it; a
// device context lives from the create-device command to the destroy-device
// command of one core device id and holds everything the back end keeps for
// that device: the software device, the game window, and the state of the
// modules that draw through it. Every field is owned by the module named in
// its comment; the executor only creates, stores and deletes contexts.
#pragma once

#include <cstdint>
#include <vector>

#include "base/rtl/types.h"
#include "platform/gpu/gpu_types.h"
#include "platform/window/winmsg.h"

class CGpuDevice;
class CGpuSurface;
class CDxShader;
class CDxShaderCache;
struct DxDeclCache;
struct DxDrawState;
struct DxPerfDisplay;
struct DxTexture;
struct DxBufferAllocator;
struct DxStateCache;
class IGpuPresentTarget;

// Capability bits of an adapter (the core's GR_METRIC_CAPS).
constexpr u32 GR_CAPS_CUBE_MIPMAP = 0x1;
constexpr u32 GR_CAPS_ANISOTROPY_4 = 0x2;
constexpr u32 GR_CAPS_ANISOTROPY_8 = 0x4;
constexpr u32 GR_CAPS_ANISOTROPY_16 = 0x8;
constexpr u32 GR_CAPS_MIP_LINEAR = 0x10;
constexpr u32 GR_CAPS_GAMMA_RAMP = 0x20;
constexpr u32 GR_CAPS_HARDWARE_DEVICE = 0x40;
constexpr u32 GR_CAPS_HARDWARE_RASTER = 0x80;
constexpr u32 GR_CAPS_HARDWARE_TNL = 0x100;
constexpr u32 GR_CAPS_MSAA_LEVEL1 = 0x400;
constexpr u32 GR_CAPS_MSAA_LEVEL2 = 0x800;
constexpr u32 GR_CAPS_MSAA_LEVEL3 = 0x1000;
constexpr u32 GR_CAPS_MSAA_LEVEL4 = 0x2000;
constexpr u32 GR_CAPS_NONPOW2 = 0x4000;
constexpr u32 GR_CAPS_PS_1_1 = 0x8000;
constexpr u32 GR_CAPS_PS_1_4 = 0x10000;
constexpr u32 GR_CAPS_PS_2_0 = 0x20000;
// GR_CAPS_REFERENCE 0x40000 is in grddi.h (the core's probe reads it).
constexpr u32 GR_CAPS_RENDER_TARGET = 0x80000;
constexpr u32 GR_CAPS_RENDER_TARGET_ALPHA = 0x100000;
constexpr u32 GR_CAPS_STENCIL = 0x200000;
constexpr u32 GR_CAPS_VS_CONSTANTS = 0x400000;
constexpr u32 GR_CAPS_VS_1_1 = 0x800000;
constexpr u32 GR_CAPS_VALID = 0x2000000;

// Compatibility flags of an adapter (dxcompat.h).
constexpr u32 COMPAT_NO_CLIP_PLANES = 0x1;
constexpr u32 COMPAT_SKIP_SETCURSOR = 0x2;
constexpr u32 COMPAT_RT16_MATCH_DISPLAY = 0x4;
constexpr u32 COMPAT_NO_HAZE = 0x8;
constexpr u32 COMPAT_NO_ANISOTROPY = 0x10;
constexpr u32 COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING = 0x40;
constexpr u32 COMPAT_NO_LOCK_HINTS = 0x100;
constexpr u32 COMPAT_NO_MULTISAMPLE = 0x200;
constexpr u32 COMPAT_NO_BUMP_LUMINANCE = 0x400;
constexpr u32 COMPAT_NO_PIXEL_SHADERS = 0x800;
constexpr u32 COMPAT_NO_RENDER_TARGETS = 0x1000;
constexpr u32 COMPAT_NO_RESET_COMMAND = 0x2000;
constexpr u32 COMPAT_WINDOWED_DEPTH16 = 0x4000;
constexpr u32 COMPAT_NO_32BIT_TEXTURES = 0x8000;
constexpr u32 COMPAT_NO_VERTEX_SHADERS = 0x10000;
constexpr u32 COMPAT_SOFTWARE_SKINNING = 0x20000;
constexpr u32 COMPAT_FULLSCREEN_ONLY = 0x40000;
constexpr u32 COMPAT_ALWAYS_CLEAR = 0x80000;
constexpr u32 COMPAT_NO_DXT1_ALPHA = 0x200000;
constexpr u32 COMPAT_OLD_DRIVER = 0x400000;
constexpr u32 COMPAT_RT_DEPTH_ALWAYS = 0x800000;
constexpr u32 COMPAT_SOFTWARE_VERTEX_SHADERS = 0x4000000;
constexpr u32 COMPAT_VIDMEM_16MB = 0x8000000;
constexpr u32 COMPAT_VIDMEM_64MB = 0x10000000;

constexpr u32 DX_VENDOR_NAME_CHARS = 32;  // with the terminator

struct DxAdapterInfo {
  u32 ordinal;
  u32 compatFlags;
  u32 deviceType;
  u32 devCaps;  // GR_CAPS_*
  u32 deviceId;
  u32 vendorId;
  u32 maxUserClipPlanes;
  u32 vsConstants;     // 96..256 with vertex shaders, else 0
  u32 vsInstructions;  // 128 with vertex shaders, else 0
  u32 nonMaskableOnly;
  const u32* msaaQuality;  // quality by multisample level 0..4, or null
  u32 perfHint[2];
  u32 pixelShaderVersion;
  u32 stageLimit;
  char16_t vendorName[DX_VENDOR_NAME_CHARS];
  u32 vertexShaderVersion;
  // Video memory in bytes. Kept in 64 bits: adapters of 4 GiB and more are
  // reported to the core clamped to 0xFFFFFFFF.
  u64 videoMemory;
};

// A light loaded by command 29, in the form the draw code uploads.
struct DxLightSlot {
  u32 type;         // GR_LIGHT_DIRECTIONAL 0, GR_LIGHT_OMNI 1
  float vector[3];  // direction or position
  float color[3];
  u32 zero0;
  float ambient[3];  // the light's second colour
  u32 zero1;
  float rangeScale;  // 32 / far distance
  float range;       // far distance, at most 1e19
};
static_assert(sizeof(DxLightSlot) == 14 * 4);

constexpr u32 DX_LIGHT_SLOTS = 32;
constexpr u32 DX_MAX_SAMPLERS = 7;

// One per core device id, from command 12 to command 5.
struct DxDeviceContext {
  u32 deviceId = 0;
  DxAdapterInfo adapter = {};

  // Device (dxdevice.cpp).
  CGpuDevice* device = nullptr;
  bool devLost = false;
  bool needsReset = false;  // a driver-internal error, reported after present
  bool inScene = false;
  bool softwareVertexProcessing = false;
  bool stencil = false;
  u32 depthFormat = 0;
  u32 multiSampleType = 0;
  u32 multiSampleQuality = 0;
  u32 backBufferWidth = 0;
  u32 backBufferHeight = 0;
  u32 backBufferFormat = 0;
  GpuDisplayMode displayMode = {};
  u32 frameCounter = 0;
  u32 frameTextureBytes = 0;
  u64 lastPresentTime = 0;  // 100 ns units
  u32 frameInterval = 0;    // ms between presents, 0: no cap
  u32 bonePalette = 0;
  u32 trilinear = 0;
  u32 shaderQuality = 3;

  // Window (dxwindow.cpp).
  HWin devWindow = 0;
  IGpuPresentTarget* presentTarget = nullptr;
  u32 devMode = 1;  // GR_MODE_HIDDEN
  GpuDisplayMode desktopMode = {};
  s32 workArea[4] = {};
  s32 clientRect[4] = {};
  s32 borders[4] = {};
  u32 deferredUpdate = 0;
  std::uintptr_t monitor = 0;  // HWinMonitor of the window, 0 when unknown
  // The hardware cursor (HWinCursor, 0 for none), the texture it is made
  // from (DDI_INVALID_ID for none) and its hot spot; the blank cursor the
  // window shows while there is no hardware cursor lives with the window.
  std::uintptr_t cursor = 0;
  std::uintptr_t blankCursor = 0;
  u32 cursorTexture = 0xFFFFFFFF;
  s32 cursorHotX = 0;
  s32 cursorHotY = 0;

  // Vertex declarations by format code (dxdecl.cpp), made on first need.
  DxDeclCache* declCache = nullptr;
  // Vertex and index buffers (dxbuffer.cpp), made by the first range.
  DxBufferAllocator* bufferAllocator = nullptr;
  // Render, sampler and stage state caches (dxstate.cpp).
  DxStateCache* stateCache = nullptr;

  // Frame operations (dxframe.cpp).
  u32 clipPlaneCount = 0;         // planes last applied
  std::vector<float> clipPlanes;  // four floats (a, b, c, d) per plane
  u32 frustumId = 0xFFFFFFFF;
  float fogColor[4] = {0, 0, 0, 1};
  u32 fogColorWord = 0;
  bool fogEnabled = false;
  float hazeConstants[4] = {};
  bool hazeEnabled = false;
  float fogConstants[4] = {};
  DxLightSlot lights[DX_LIGHT_SLOTS] = {};
  u32 devRenderTarget = 0xFFFFFFFF;
  bool depthDisabled = false;
  float viewport[4] = {0, 0, 1, 1};
  // Depth buffer shared by texture render targets the device's own cannot
  // serve; it only grows.
  CGpuSurface* rtDepth = nullptr;
  u32 rtDepthWidth = 0;
  u32 rtDepthHeight = 0;
  // System-memory copy target of back-buffer read-backs.
  CGpuSurface* readBack = nullptr;
  u32 readBackWidth = 0;
  u32 readBackHeight = 0;
  u32 readBackFormat = 0;
  // The device's back buffer and depth surface, held from the first
  // render-target switch of a frame until present.
  CGpuSurface* heldBackBuffer = nullptr;
  CGpuSurface* heldDepth = nullptr;

  // Textures (dxtexture.cpp).
  std::vector<DxTexture*> texArray;  // by texture id
  std::vector<DxTexture*> texList;   // every texture, in creation order
  u32 texSupportedFormats = 0;       // one bit per GrPixelFormat
  u32 texSupportedRenderTargets = 0;
  u32 texLodBase = 0;
  u32 texReducedCount = 0;  // textures skipping more levels than the base
  u32 texLastOverBudget = 0;
  u32 samplerCount = 0;
  u32 samplerIds[DX_MAX_SAMPLERS] = {};

  // Shader objects by material-shader id (dxshader.cpp) and the cache of
  // vertex and pixel programs (dxshadercache.cpp).
  std::vector<CDxShader*> shaderArray;
  CDxShaderCache* shaderCache = nullptr;

  // Draw batches (dxdraw.cpp).
  DxDrawState* drawState = nullptr;
  bool drawInBatch = false;
  u32 lastAmbient = 0;

  // Performance display (dxperf.cpp), made by command 14.
  DxPerfDisplay* perfDisplay = nullptr;
};
