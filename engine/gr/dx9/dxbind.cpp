#include "engine/gr/dx9/dxbind.h"

#include <memory>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/gr/dx9/dxadapter.h"
#include "platform/gpu/gpu_device.h"

namespace {

CGpuFactory* s_factory = nullptr;
u32 s_refCount = 0;
bool s_unavailable = false;
std::unique_ptr<GpuFactoryConfig> s_config;

void FreeBinding() {
  IDxAdapterListFree();
  if (s_factory)
    s_factory->Release();
  s_factory = nullptr;
}

}  // namespace

void DxBindSetFactoryConfig(const GpuFactoryConfig* config) {
  s_config = config ? std::make_unique<GpuFactoryConfig>(*config) : nullptr;
  if (!s_refCount)
    FreeBinding();
}

void DxBindSetUnavailable(bool unavailable) {
  s_unavailable = unavailable;
  if (unavailable && !s_refCount)
    FreeBinding();
}

bool IDxBind() {
  if (s_unavailable)
    return false;
  if (!s_factory) {
    s_factory = GpuFactoryCreate(s_config.get());
    if (!s_factory) {
      LogPrintfAnsi(2, "Direct3D9 initialization exception caught");
      return false;
    }
  }
  IDxAdapterEnumAll(s_factory);
  return true;
}

CGpuFactory* IDxGetD3D() {
  if (!s_factory && !IDxBind())
    return nullptr;
  return s_factory;
}

bool IDxBindAddRef() {
  const bool bound = s_factory || IDxBind();
  ++s_refCount;
  return bound;
}

void IDxBindRelease() {
  ASSERTMSG(s_refCount, "m_refCount");
  if (--s_refCount == 0)
    FreeBinding();
}

void IDxBindShutdown() {
  ASSERTMSG(!s_refCount, "!m_refCount");
  FreeBinding();
}

u32 IDxBindRefCount() {
  return s_refCount;
}
