#include "engine/gr/dx9/dxdecl.h"

#include <unordered_map>

#include "base/os/errdump/ederror.h"
#include "engine/gr/grfvf.h"
#include "platform/gpu/gpu_device.h"

struct DxDeclCache {
  std::unordered_map<u32, CGpuVertexDeclaration*> entries{8};
};

namespace {

struct FvfRow {
  u32 grBits;
  u32 code;
};

// Applied in order; a row whose bits are all present adds its code.
constexpr FvfRow kFvfRows[] = {
    {GR_FVF_POSITION | GR_FVF_GROUP, DX_FVF_XYZB1 | DX_FVF_LASTBETA_INDEX},
    {GR_FVF_POSITION, DX_FVF_XYZ},
    {GR_FVF_NORMAL, DX_FVF_NORMAL},
    {GR_FVF_TANGENT, DX_FVF_TANGENT},
    {GR_FVF_BITANGENT, DX_FVF_BITANGENT},
    {GR_FVF_DIFFUSE, DX_FVF_DIFFUSE},
    {GR_FVF_TANGENT_FRAME, DX_FVF_TANGENT_FRAME},
};

constexpr u32 kTexBits = 0xFF00;

}  // namespace

u32 IDxFvfFromGr(u32 grFvf) {
  if (grFvf & GR_FVF_TANGENT_FRAME) {
    ASSERTMSG(!(grFvf & (GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT)),
              "!(grfvf & (GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT))");
  }
  u32 code = 0;
  if (grFvf & kTexBits) {
    code |= GR_FVF_TEXCOORD_COUNT(grFvf) << DX_FVF_TEXCOUNT_SHIFT;
    grFvf &= ~kTexBits;
  }
  for (const FvfRow& row : kFvfRows) {
    if (!grFvf)
      break;
    if ((grFvf & row.grBits) == row.grBits) {
      code |= row.code;
      grFvf &= ~row.grBits;
    }
  }
  ASSERTMSG(!grFvf, "currFlag");
  return code;
}

std::vector<GpuVertexElement> IDxDeclarationElements(u32 code) {
  std::vector<GpuVertexElement> elements;
  elements.reserve(32);
  u16 offset = 0;
  auto add = [&](u8 type, u8 usage, u8 index, u16 bytes) {
    elements.push_back({0, offset, type, GPU_DECLMETHOD_DEFAULT, usage, index});
    offset = u16(offset + bytes);
  };
  add(GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_POSITION, 0, 12);
  if ((code & DX_FVF_POSITION_MASK) == DX_FVF_XYZB1)
    add(GPU_DECLTYPE_D3DCOLOR, GPU_DECLUSAGE_BLENDINDICES, 0, 4);
  if (code & DX_FVF_NORMAL)
    add(GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_NORMAL, 0, 12);
  if (code & DX_FVF_TANGENT)
    add(GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_TANGENT, 0, 12);
  if (code & DX_FVF_BITANGENT)
    add(GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_BINORMAL, 0, 12);
  if (code & DX_FVF_DIFFUSE)
    add(GPU_DECLTYPE_D3DCOLOR, GPU_DECLUSAGE_COLOR, 0, 4);
  if (code & DX_FVF_TANGENT_FRAME) {
    add(GPU_DECLTYPE_D3DCOLOR, GPU_DECLUSAGE_NORMAL, 0, 4);
    add(GPU_DECLTYPE_D3DCOLOR, GPU_DECLUSAGE_TANGENT, 0, 4);
    add(GPU_DECLTYPE_D3DCOLOR, GPU_DECLUSAGE_BINORMAL, 0, 4);
  }
  const u32 sets = (code & DX_FVF_TEXCOUNT_MASK) >> DX_FVF_TEXCOUNT_SHIFT;
  for (u32 i = 0; i < sets; ++i)
    add(GPU_DECLTYPE_FLOAT2, GPU_DECLUSAGE_TEXCOORD, u8(i), 8);
  elements.push_back(GPU_DECL_END);
  return elements;
}

CGpuVertexDeclaration* IDxBuildVertexDeclaration(DxDeviceContext* context, u32 code) {
  const std::vector<GpuVertexElement> elements = IDxDeclarationElements(code);
  CGpuVertexDeclaration* declaration = nullptr;
  if (context->device->CreateVertexDeclaration(elements.data(), &declaration) != GPU_OK)
    return nullptr;
  return declaration;
}

void IDxSetVertexFormat(DxDeviceContext* context, u32 code) {
  if (!(code & DX_FVF_EXTENDED)) {
    const GpuResult result = context->device->SetFVF(code);
    ASSERTMSG(result == GPU_OK, "!FAILED(result)");
    return;
  }
  ASSERTMSG(!(code & DX_FVF_TANGENT_FRAME) ||
                !(code & (DX_FVF_NORMAL | DX_FVF_TANGENT | DX_FVF_BITANGENT)),
            "!(fvf & D3DFVF_TANGENT_FRAME) || !(fvf & (D3DFVF_NORMAL | D3DFVF_TANGENT | "
            "D3DFVF_BITANGENT))");
  if (!context->declCache)
    context->declCache = new DxDeclCache;
  auto& entries = context->declCache->entries;
  auto found = entries.find(code);
  if (found == entries.end()) {
    CGpuVertexDeclaration* declaration = IDxBuildVertexDeclaration(context, code);
    if (!declaration)
      return;
    found = entries.emplace(code, declaration).first;
  }
  const GpuResult result = context->device->SetVertexDeclaration(found->second);
  ASSERTMSG(result == GPU_OK, "!FAILED(result)");
}

void IDxReleaseVertexDeclarations(DxDeviceContext* context) {
  if (!context->declCache)
    return;
  for (auto& [code, declaration] : context->declCache->entries)
    declaration->Release();
  delete context->declCache;
  context->declCache = nullptr;
}
