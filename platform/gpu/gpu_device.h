// The software graphics device: a factory that enumerates one or more
// adapters and makes devices, and the device with its states, resources,
// vertex processing and presentation. Rasterisation is handed to an
// IGpuRasterizer: the device's own software rasteriser unless another is set;
// with none, draws are processed up to transformed vertices and go no further.
//
// A device is used from one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/gpu_calls.h"
#include "platform/gpu/gpu_present.h"
#include "platform/gpu/gpu_resource.h"
#include "platform/gpu/gpu_types.h"
#include "platform/gpu/gpu_vertex.h"
#include "platform/gpu/gpu_workers.h"

class CGpuDevice;
class CGpuRasterizer;

// A draw through a vertex program as the application made it, before the
// device processes any vertex: what a rasteriser that runs vertex programs
// itself (a GPU's) needs. The device has checked it: every vertex it reads
// lies inside its streams, every index inside the index buffer.
struct GpuDrawCall {
  std::uint32_t type;  // GpuPrimitiveType
  std::uint32_t primitiveCount;
  const GpuVertexInput* input;  // elements, streams (as the fetch sees them) and the program
  const CGpuVertexShader* shader;
  // The buffer of each stream and the offset of the stream's first byte in
  // it; null where the stream is the application's memory (a draw from a
  // user pointer) or not bound.
  CGpuVertexBuffer* buffers[GPU_MAX_STREAMS];
  std::uint32_t offsets[GPU_MAX_STREAMS];
  // The draw reads vertices firstVertex .. firstVertex + vertexCount - 1.
  // Without an index buffer it reads them in order.
  std::uint32_t firstVertex, vertexCount;
  // Indexed draws: the primitives' indices from index startIndex on, each
  // plus baseVertex.
  CGpuIndexBuffer* indexBuffer;
  std::uint32_t startIndex;
  std::int32_t baseVertex;
};

// Receives every draw after vertex processing.
class IGpuRasterizer {
 public:
  virtual ~IGpuRasterizer() = default;
  // Offered every draw through a vertex program before the device runs the
  // program: true when the rasteriser drew it, vertices included (the device
  // then does nothing more); false leaves the draw to the device, which
  // processes the vertices and calls DrawBatch.
  virtual bool DrawVertexProgram(CGpuDevice& device, const GpuDrawCall& call) {
    (void)device, (void)call;
    return false;
  }
  // Draws the batch into the device's current render target with its
  // current states. Called between BeginScene and EndScene.
  virtual void DrawBatch(CGpuDevice& device, const GpuPrimitiveBatch& batch) = 0;

  // A rasteriser that draws into copies of its own (a GPU's) writes back
  // what it drew into `image` (every image when null) before the device or
  // a caller reads or writes those pixels in memory.
  virtual void Resolve(CGpuDevice& device, const GpuImage* image) {
    (void)device, (void)image;
  }
  // Clears `rect` of the current render target and depth surface as
  // CGpuDevice::Clear describes; false leaves the clear to the device.
  virtual bool Clear(CGpuDevice& device, const GpuRect& rect, std::uint32_t flags,
                     std::uint32_t color, float z, std::uint32_t stencil) {
    (void)device, (void)rect, (void)flags, (void)color, (void)z, (void)stencil;
    return false;
  }
  // Whether what the rasteriser draws with was lost (a GPU reset); the
  // device is then lost until Reset, which calls Restore.
  virtual bool Lost() { return false; }
  // Makes the rasteriser ready to draw again after a loss; false when it
  // cannot yet (the device stays lost).
  virtual bool Restore(CGpuDevice& device) {
    (void)device;
    return true;
  }
  // Shows the back buffer itself (a GPU drawing straight into its window),
  // with `gamma` applied when it is not null, paced by `interval`
  // (GPU_PRESENT_INTERVAL_*); the result goes to `*result`. False leaves the
  // frame to the device, which reads it into memory for its present target.
  virtual bool Present(CGpuDevice& device, const GpuImage& backBuffer, const GpuGammaRamp* gamma,
                       std::uint32_t interval, GpuResult* result) {
    (void)device, (void)backBuffer, (void)gamma, (void)interval, (void)result;
    return false;
  }
  // A short name for logs ("software", "OpenGL").
  virtual const char* Name() const { return "software"; }
};

// Makes the rasteriser a new device draws through instead of its own
// software one (a GPU back end); returning null keeps the software one.
using GpuRasterizerMaker = std::function<std::unique_ptr<IGpuRasterizer>(CGpuDevice& device)>;

struct GpuAdapterConfig {
  std::string description = "software stand-in";
  std::string driver = "platform_gpu";
  std::uint32_t vendorId = 0xFFFF;
  std::uint32_t deviceId = 0xFFFF;
  std::uint64_t driverVersion = 0x0001000000000001ull;
  // Display modes; the first is the desktop mode.
  std::vector<GpuDisplayMode> modes = {
      {1280, 1024, 60, GPU_FMT_X8R8G8B8},
      {1024, 768, 60, GPU_FMT_X8R8G8B8},
      {800, 600, 60, GPU_FMT_X8R8G8B8},
      {640, 480, 60, GPU_FMT_X8R8G8B8},
  };
  std::uint64_t videoMemory = 256ull << 20;
  std::uint32_t maxVertexShaderConst = 256;
  // Capability tier. 1: fixed-function pixels only (pixel-shader version 0,
  // power-of-two textures). 2: pixel shaders up to ps_2_0 and 2-D textures
  // of any size with one level (the non-power-of-two-conditional cap).
  std::uint32_t tier = 2;
  // Whether the adapter has a gamma ramp (the full-screen gamma cap). The
  // device applies the ramp to every frame it presents, in every mode.
  bool gammaRamp = true;
};

struct GpuFactoryConfig {
  std::vector<GpuAdapterConfig> adapters = {GpuAdapterConfig()};
  // Empty: devices draw through the software rasteriser.
  GpuRasterizerMaker rasterizerMaker;
};

class CGpuFactory {
 public:
  std::uint32_t AddRef() { return ++m_refs; }
  std::uint32_t Release();

  std::uint32_t GetAdapterCount() const { return std::uint32_t(m_config.adapters.size()); }
  GpuResult GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags,
                                 GpuAdapterIdentifier* identifier);
  std::uint32_t GetAdapterModeCount(std::uint32_t adapter, std::uint32_t format) const;
  GpuResult EnumAdapterModes(std::uint32_t adapter, std::uint32_t format, std::uint32_t mode,
                             GpuDisplayMode* out) const;
  GpuResult GetAdapterDisplayMode(std::uint32_t adapter, GpuDisplayMode* mode);
  GpuResult GetDeviceCaps(std::uint32_t adapter, std::uint32_t deviceType, GpuCaps* caps) const;
  GpuResult CheckDeviceFormat(std::uint32_t adapter, std::uint32_t deviceType,
                              std::uint32_t adapterFormat, std::uint32_t usage,
                              std::uint32_t resourceType, std::uint32_t format) const;
  GpuResult CheckDepthStencilMatch(std::uint32_t adapter, std::uint32_t deviceType,
                                   std::uint32_t adapterFormat, std::uint32_t renderTargetFormat,
                                   std::uint32_t depthStencilFormat) const;
  GpuResult CheckDeviceMultiSampleType(std::uint32_t adapter, std::uint32_t deviceType,
                                       std::uint32_t surfaceFormat, std::uint32_t windowed,
                                       std::uint32_t type, std::uint32_t* qualityLevels) const;
  // Makes a device; `params` gets the values filled in (size and format).
  GpuResult CreateDevice(std::uint32_t adapter, std::uint32_t deviceType, IGpuPresentTarget* focus,
                         std::uint32_t behaviorFlags, GpuPresentParams* params,
                         CGpuDevice** device);
  // The adapter's video memory in bytes.
  std::uint64_t GetAdapterVideoMemory(std::uint32_t adapter) const;

  // Test access: the call counters and scripted failures, shared with every
  // device of this factory.
  CGpuCallLog& CallLog() { return m_log; }
  const GpuAdapterConfig* Adapter(std::uint32_t adapter) const;

 private:
  explicit CGpuFactory(const GpuFactoryConfig& config) : m_config(config) {}
  friend CGpuFactory* GpuFactoryCreate(const GpuFactoryConfig* config);

  GpuFactoryConfig m_config;
  CGpuCallLog m_log;
  std::uint32_t m_refs = 1;
};

// Makes a factory (the default configuration when `config` is null).
CGpuFactory* GpuFactoryCreate(const GpuFactoryConfig* config = nullptr);

class CGpuDevice {
 public:
  std::uint32_t AddRef() { return ++m_refs; }
  std::uint32_t Release();

  // ------------------------------------------------------------ lifecycle
  GpuResult TestCooperativeLevel();
  // Resizes the swap chain and restores every state to its default. Refused
  // (GPU_ERR_INVALIDCALL, and the device stays lost) while any default-pool
  // resource other than the implicit back buffer and depth surface is alive.
  GpuResult Reset(GpuPresentParams* params);
  GpuResult Present();
  GpuResult BeginScene();
  GpuResult EndScene();
  GpuResult GetDeviceCaps(GpuCaps* caps) const;
  GpuResult GetDisplayMode(std::uint32_t swapChain, GpuDisplayMode* mode);
  GpuResult GetCreationFlags(std::uint32_t* flags) const;
  void SetDialogBoxMode(bool enable) { m_dialogBoxMode = enable; }
  // The ramp maps each 8-bit channel of a presented frame to the high byte
  // of its 16-bit entry; frames leave unchanged while it is the identity.
  void SetGammaRamp(std::uint32_t swapChain, std::uint32_t flags, const GpuGammaRamp* ramp);
  void GetGammaRamp(std::uint32_t swapChain, GpuGammaRamp* ramp) const;
  GpuResult SetMaterial(const GpuMaterial* material);
  GpuResult EvictManagedResources() { return GPU_OK; }
  std::uint64_t GetAvailableTextureMem() const;
  GpuResult SetClipPlane(std::uint32_t index, const float* plane);

  // ------------------------------------------------------------ resources
  GpuResult CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                               std::uint32_t pool, CGpuVertexBuffer** buffer);
  GpuResult CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t format,
                              std::uint32_t pool, CGpuIndexBuffer** buffer);
  GpuResult CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                          std::uint32_t usage, std::uint32_t format, std::uint32_t pool,
                          CGpuTexture** texture);
  GpuResult CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                              std::uint32_t format, std::uint32_t pool, CGpuCubeTexture** texture);
  GpuResult CreateRenderTarget(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                               std::uint32_t multiSample, std::uint32_t quality,
                               std::uint32_t lockable, CGpuSurface** surface);
  GpuResult CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height,
                                      std::uint32_t format, std::uint32_t multiSample,
                                      std::uint32_t quality, std::uint32_t discard,
                                      CGpuSurface** surface);
  GpuResult CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height,
                                        std::uint32_t format, std::uint32_t pool,
                                        CGpuSurface** surface);
  // Copies the dirty region of a system-memory texture to a default-pool one.
  GpuResult UpdateTexture(CGpuBaseTexture* source, CGpuBaseTexture* destination);
  // Copies between default-pool surfaces; sizes may differ (nearest pixel).
  GpuResult StretchRect(CGpuSurface* source, const GpuRect* sourceRect, CGpuSurface* destination,
                        const GpuRect* destRect, std::uint32_t filter);
  // Copies a render target into a system-memory surface of the same size and format.
  GpuResult GetRenderTargetData(CGpuSurface* renderTarget, CGpuSurface* destination);
  GpuResult GetBackBuffer(std::uint32_t swapChain, std::uint32_t index, std::uint32_t type,
                          CGpuSurface** surface);
  GpuResult GetDepthStencilSurface(CGpuSurface** surface);
  GpuResult GetRenderTarget(std::uint32_t index, CGpuSurface** surface);
  GpuResult SetRenderTarget(std::uint32_t index, CGpuSurface* surface);
  GpuResult SetDepthStencilSurface(CGpuSurface* surface);

  // ------------------------------------------------------------ states
  GpuResult Clear(std::uint32_t count, const GpuRect* rects, std::uint32_t flags,
                  std::uint32_t color, float z, std::uint32_t stencil);
  GpuResult SetViewport(const GpuViewport* viewport);
  GpuResult GetViewport(GpuViewport* viewport) const;
  GpuResult SetRenderState(std::uint32_t state, std::uint32_t value);
  GpuResult GetRenderState(std::uint32_t state, std::uint32_t* value) const;
  GpuResult SetSamplerState(std::uint32_t sampler, std::uint32_t type, std::uint32_t value);
  GpuResult GetSamplerState(std::uint32_t sampler, std::uint32_t type, std::uint32_t* value) const;
  // An operation or argument the stages cannot carry out is refused
  // (GPU_ERR_INVALIDCALL, logged once per value) and the stage keeps its
  // previous value.
  GpuResult SetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value);
  GpuResult GetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                 std::uint32_t* value) const;
  GpuResult SetTexture(std::uint32_t sampler, CGpuBaseTexture* texture);
  GpuResult SetStreamSource(std::uint32_t stream, CGpuVertexBuffer* buffer, std::uint32_t offset,
                            std::uint32_t stride);
  GpuResult SetIndices(CGpuIndexBuffer* buffer);
  GpuResult SetFVF(std::uint32_t fvf);
  GpuResult GetFVF(std::uint32_t* fvf) const;
  // `elements` ends with GPU_DECL_END.
  GpuResult CreateVertexDeclaration(const GpuVertexElement* elements,
                                    CGpuVertexDeclaration** declaration);
  GpuResult SetVertexDeclaration(CGpuVertexDeclaration* declaration);
  // `tokens` holds `count` tokens; the shader ends at its end token.
  GpuResult CreateVertexShader(const std::uint32_t* tokens, std::size_t count,
                               CGpuVertexShader** shader);
  GpuResult CreatePixelShader(const std::uint32_t* tokens, std::size_t count,
                              CGpuPixelShader** shader);
  GpuResult SetVertexShader(CGpuVertexShader* shader);
  GpuResult SetPixelShader(CGpuPixelShader* shader);
  GpuResult SetVertexShaderConstantF(std::uint32_t start, const float* values, std::uint32_t count);
  GpuResult GetVertexShaderConstantF(std::uint32_t start, float* values, std::uint32_t count) const;
  GpuResult SetPixelShaderConstantF(std::uint32_t start, const float* values, std::uint32_t count);

  // ------------------------------------------------------------ draws
  GpuResult DrawPrimitive(std::uint32_t type, std::uint32_t startVertex,
                          std::uint32_t primitiveCount);
  GpuResult DrawIndexedPrimitive(std::uint32_t type, std::int32_t baseVertex,
                                 std::uint32_t minIndex, std::uint32_t numVertices,
                                 std::uint32_t startIndex, std::uint32_t primitiveCount);
  GpuResult DrawPrimitiveUP(std::uint32_t type, std::uint32_t primitiveCount, const void* data,
                            std::uint32_t stride);

  // ------------------------------------------------------------ for the rasteriser
  // Replaces the rasteriser draws go to; null draws nothing.
  void SetRasterizer(IGpuRasterizer* rasterizer) {
    if (rasterizer != m_rasterizer)
      FinishSoftwareDrawing();
    m_rasterizer = rasterizer;
  }
  // The device's own rasteriser (installed at creation).
  CGpuRasterizer* SoftwareRasterizer() const { return m_ownRasterizer.get(); }
  // The rasteriser draws go to (null when none).
  IGpuRasterizer* Rasterizer() const { return m_rasterizer; }
  // Has the rasteriser write back what it drew into `image` (every image
  // when null), before those pixels are read or written in memory.
  void ResolveDrawing(const GpuImage* image) {
    if (m_rasterizer)
      m_rasterizer->Resolve(*this, image);
  }
  // Has the software rasteriser draw what it keeps waiting, before anything
  // those draws read or write goes away or changes in place.
  void FinishSoftwareDrawing();
  // Threads (the caller's included) that share the pixels of large draws;
  // 0 picks the machine's cores, the default. Pictures do not depend on it.
  void SetRasterThreads(std::uint32_t threads);
  // Worker threads (besides the caller's) that share the vertex processing
  // of large draws; results do not depend on the number. The default is one
  // less than the machine's cores (at most 63).
  void SetVertexThreads(std::uint32_t threads);
  std::uint32_t RenderState(std::uint32_t state) const { return m_renderStates[state & 0xFF]; }
  std::uint32_t SamplerState(std::uint32_t sampler, std::uint32_t type) const {
    return m_samplerStates[sampler % GPU_SAMPLERS][type % GPU_SAMP_COUNT];
  }
  std::uint32_t StageState(std::uint32_t stage, std::uint32_t type) const {
    return m_stageStates[stage % GPU_STAGES][type % GPU_TSS_COUNT];
  }
  CGpuBaseTexture* Texture(std::uint32_t sampler) const {
    return m_textures[sampler % GPU_SAMPLERS];
  }
  CGpuPixelShader* PixelShader() const { return m_pixelShader; }
  // The vertex-program constants (the adapter's maxVertexShaderConst of
  // them).
  const float (*VertexShaderConstants() const)[4] { return m_vsConstants; }
  std::uint32_t VertexShaderConstantCount() const;
  const float (*PixelShaderConstants() const)[4] { return m_psConstants; }
  CGpuSurface* CurrentRenderTarget() const { return m_renderTarget; }
  CGpuSurface* CurrentDepthStencil() const { return m_depthStencil; }
  const GpuViewport& Viewport() const { return m_viewport; }
  const GpuGammaRamp& GammaRamp() const { return m_gamma; }
  // The presentation parameters in effect (the present target among them).
  const GpuPresentParams& PresentParams() const { return m_params; }

  // ------------------------------------------------------------ for tests
  CGpuCallLog& CallLog() { return m_factory->CallLog(); }
  bool IsLost() const { return m_lost; }
  bool InScene() const { return m_inScene; }
  // Why the last CreateVertexShader failed, and the token it failed at.
  GpuVsError LastShaderError() const { return m_lastShaderError; }
  const std::string& LastShaderErrorDetail() const { return m_lastShaderDetail; }
  // Why the last CreatePixelShader failed (the detail is LastShaderErrorDetail).
  GpuPsError LastPixelShaderError() const { return m_lastPixelShaderError; }
  std::uint32_t FrameCount() const { return m_frames; }
  std::uint64_t DefaultPoolBytes() const { return m_defaultPoolBytes; }

 private:
  CGpuDevice(CGpuFactory* factory, std::uint32_t adapter, std::uint32_t flags);
  ~CGpuDevice();
  friend class CGpuFactory;
  friend class CGpuObject;
  friend class CGpuResource;

  GpuResult ValidateParams(GpuPresentParams* params) const;
  GpuResult BuildSwapChain(const GpuPresentParams& params);
  void ResetStates();
  void Track(CGpuObject* object) { m_objects.push_back(object); }
  void Untrack(CGpuObject* object);
  bool Reserve(std::size_t bytes);  // video memory for a default-pool resource
  void Unreserve(std::size_t bytes) { m_defaultPoolBytes -= bytes; }
  template <class T>
  void Bind(T*& slot, T* object);
  // Counts a call that makes an object, clears its result and gives the
  // scripted result, or GPU_ERR_INVALIDCALL without a place for the result.
  template <class T>
  GpuResult EnterCreate(T** out, GpuCall call, std::uint32_t key = 0);
  // Bind for the Set calls: counts the call and checks the object's device.
  template <class T>
  GpuResult BindChecked(GpuCall call, T*& slot, T* object);
  // `call` describes the draw for a rasteriser that runs the vertex program
  // itself; Draw fills in the rest (type, counts, input, buffers).
  GpuResult Draw(std::uint32_t type, std::uint32_t primitiveCount, const GpuVertexInput& input,
                 std::uint32_t firstVertex, const std::uint32_t* indices, std::uint32_t indexCount,
                 std::uint32_t vertexCount, GpuDrawCall* call);
  template <class T>
  GpuResult MakeTexture(GpuCall call, std::uint32_t type, std::uint32_t faces, std::uint32_t width,
                        std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                        std::uint32_t format, std::uint32_t pool, T** texture);
  GpuResult MakeSurface(GpuCall call, std::uint32_t width, std::uint32_t height,
                        std::uint32_t format, bool formatOk, std::uint32_t multiSample,
                        std::uint32_t quality, std::uint32_t usage, std::uint32_t pool,
                        bool lockable, CGpuSurface** surface);
  // The vertex input of the current bindings.
  GpuVertexInput BoundInput() const;
  // The threads of the parallel vertex stage (m_vertexThreads workers),
  // with a vertex context for each.
  CGpuWorkers* VertexWorkers();
  // Runs rows(top, bottom) over bands of the rows [top, bottom), shared by
  // the software rasteriser's threads when it draws and the rows hold
  // enough pixels (`rowPixels` each) to be worth waking them.
  void ForRowBands(std::int32_t top, std::int32_t bottom, std::uint64_t rowPixels,
                   const std::function<void(std::int32_t, std::int32_t)>& rows);

  CGpuFactory* m_factory;
  std::uint32_t m_adapter;
  std::uint32_t m_flags;
  std::uint32_t m_refs = 1;
  GpuPresentParams m_params = {};
  bool m_lost = false;
  bool m_inScene = false;
  bool m_dialogBoxMode = false;
  std::uint32_t m_frames = 0;
  std::uint64_t m_defaultPoolBytes = 0;
  std::vector<CGpuObject*> m_objects;

  CGpuSurface* m_backBuffer = nullptr;    // implicit, owned by the device
  CGpuSurface* m_autoDepth = nullptr;     // implicit, owned by the device
  CGpuSurface* m_renderTarget = nullptr;  // bound
  CGpuSurface* m_depthStencil = nullptr;  // bound
  GpuViewport m_viewport = {};
  std::uint32_t m_renderStates[GPU_RS_COUNT];
  std::uint32_t m_samplerStates[GPU_SAMPLERS][GPU_SAMP_COUNT];
  std::uint32_t m_stageStates[GPU_STAGES][GPU_TSS_COUNT];
  std::vector<std::uint64_t> m_refusedStageValues;  // (type, value) pairs already logged
  CGpuBaseTexture* m_textures[GPU_SAMPLERS] = {};
  struct Stream {
    CGpuVertexBuffer* buffer = nullptr;
    std::uint32_t offset = 0, stride = 0;
  } m_streams[GPU_MAX_STREAMS];
  CGpuIndexBuffer* m_indices = nullptr;
  std::uint32_t m_fvf = 0;
  std::vector<GpuVertexElement> m_fvfElements;
  CGpuVertexDeclaration* m_declaration = nullptr;
  CGpuVertexShader* m_vertexShader = nullptr;
  CGpuPixelShader* m_pixelShader = nullptr;
  float m_vsConstants[GPU_VS_MAX_CONSTS][4] = {};
  float m_psConstants[GPU_PS_CONSTS][4] = {};
  GpuMaterial m_material = {};
  GpuGammaRamp m_gamma = {};
  bool m_gammaIdentity = true;

  GpuVsError m_lastShaderError = GPU_VS_OK;
  GpuPsError m_lastPixelShaderError = GPU_PS_OK;
  std::string m_lastShaderDetail;
  std::unique_ptr<CGpuRasterizer> m_ownRasterizer;
  std::unique_ptr<IGpuRasterizer> m_madeRasterizer;  // from the factory's maker
  IGpuRasterizer* m_rasterizer = nullptr;
  std::unique_ptr<GpuVsContext> m_vsContext;
  std::uint32_t m_vertexThreads;
  std::unique_ptr<CGpuWorkers> m_workers;  // when the vertex stage cannot share the rasteriser's
  std::vector<std::unique_ptr<GpuVsContext>> m_workerContexts;
  std::vector<GpuTransformedVertex> m_transformed;
  std::vector<std::uint32_t> m_batchIndices;
  std::vector<std::uint32_t> m_presentPixels;  // the frame handed to the target
};
