// Vertex formats, declarations and buffer ranges on a real software device.
#include <gtest/gtest.h>

#include <vector>

#include "engine/gr/dx9/dxbuffer.h"
#include "engine/gr/dx9/dxdecl.h"
#include "engine/gr/dx9/dxshader.h"
#include "engine/gr/dx9/dxstate.h"
#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/grfvf.h"
#include "platform/gpu/gpu_device.h"

namespace {

// A context on a software device of its own.
class DxResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(gpu.device, nullptr);
    context.device = gpu.device;
  }
  void TearDown() override {
    IDxBufferReleaseAll(&context);
    IDxReleaseVertexDeclarations(&context);
    IDxShaderDestroyAll(&context);  // the shader cache a state reset makes
    delete context.stateCache;
  }
  CGpuCallLog& Calls() { return gpu.Calls(); }

  DxTestDevice gpu;
  DxDeviceContext context;
};

TEST(DxDecl, CodesFromCoreFormats) {
  struct Case {
    u32 grFvf;
    u32 code;
  };
  const Case cases[] = {
      {GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORDS(2), 0x212},
      {GR_FVF_POSITION | GR_FVF_GROUP, 0x8006},
      {GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_TANGENT, 0x18006},
      {GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORDS(1), 0x142},
      {GR_FVF_POSITION | GR_FVF_TANGENT | GR_FVF_BITANGENT | GR_FVF_NORMAL, 0x30012},
      {GR_FVF_POSITION | GR_FVF_TANGENT_FRAME | GR_FVF_TEXCOORDS(2), 0x40202},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grFvf);
    EXPECT_EQ(IDxFvfFromGr(c.grFvf), c.code);
  }
}

TEST(DxDecl, DeclarationOffsets) {
  struct Element {
    u16 offset;
    u8 type, usage, index;
  };
  struct Case {
    u32 code;
    std::vector<Element> elements;
  };
  const Case cases[] = {
      {0x40202,
       {{0, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_POSITION, 0},
        {12, GPU_DECLTYPE_D3DCOLOR, GPU_DECLUSAGE_NORMAL, 0},
        {16, GPU_DECLTYPE_D3DCOLOR, GPU_DECLUSAGE_TANGENT, 0},
        {20, GPU_DECLTYPE_D3DCOLOR, GPU_DECLUSAGE_BINORMAL, 0},
        {24, GPU_DECLTYPE_FLOAT2, GPU_DECLUSAGE_TEXCOORD, 0},
        {32, GPU_DECLTYPE_FLOAT2, GPU_DECLUSAGE_TEXCOORD, 1}}},
      {0x18006,
       {{0, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_POSITION, 0},
        {12, GPU_DECLTYPE_D3DCOLOR, GPU_DECLUSAGE_BLENDINDICES, 0},
        {16, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_TANGENT, 0}}},
      {0x30052,
       {{0, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_POSITION, 0},
        {12, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_NORMAL, 0},
        {24, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_TANGENT, 0},
        {36, GPU_DECLTYPE_FLOAT3, GPU_DECLUSAGE_BINORMAL, 0},
        {48, GPU_DECLTYPE_D3DCOLOR, GPU_DECLUSAGE_COLOR, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::vector<GpuVertexElement> got = IDxDeclarationElements(c.code);
    ASSERT_EQ(got.size(), c.elements.size() + 1);
    for (size_t i = 0; i < c.elements.size(); ++i) {
      EXPECT_EQ(got[i].stream, 0);
      EXPECT_EQ(got[i].offset, c.elements[i].offset) << i;
      EXPECT_EQ(got[i].type, c.elements[i].type) << i;
      EXPECT_EQ(got[i].usage, c.elements[i].usage) << i;
      EXPECT_EQ(got[i].usageIndex, c.elements[i].index) << i;
    }
    EXPECT_EQ(got.back().stream, 0xFF);
    EXPECT_EQ(got.back().type, GPU_DECLTYPE_UNUSED);
  }
}

TEST_F(DxResourceTest, DeclarationsAreCachedUntilReleased) {
  IDxSetVertexFormat(&context, 0x212);
  EXPECT_EQ(Calls().Count(GPU_CALL_SET_FVF), 1u);
  EXPECT_EQ(Calls().Count(GPU_CALL_CREATE_VERTEX_DECLARATION), 0u);
  IDxSetVertexFormat(&context, 0x40202);
  IDxSetVertexFormat(&context, 0x40202);
  EXPECT_EQ(Calls().Count(GPU_CALL_CREATE_VERTEX_DECLARATION), 1u);
  EXPECT_EQ(Calls().Count(GPU_CALL_SET_VERTEX_DECLARATION), 2u);
  // A failed creation is not cached: the next use tries again.
  IDxReleaseVertexDeclarations(&context);
  Calls().Script({GPU_CALL_CREATE_VERTEX_DECLARATION, GPU_ERR_INVALIDCALL, 1});
  IDxSetVertexFormat(&context, 0x40202);
  EXPECT_EQ(Calls().Count(GPU_CALL_SET_VERTEX_DECLARATION), 2u);
  IDxSetVertexFormat(&context, 0x40202);
  EXPECT_EQ(Calls().Count(GPU_CALL_CREATE_VERTEX_DECLARATION), 3u);
  EXPECT_EQ(Calls().Count(GPU_CALL_SET_VERTEX_DECLARATION), 3u);
}

TEST_F(DxResourceTest, SharedAndDedicatedRanges) {
  DxBufferAlloc* shared = IDxBufferAlloc(&context, DX_BUFFER_KIND_VERTEX, 1, 174761, false);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->owner->size, DX_BUFFER_SHARED_SIZE);
  DxBufferAlloc* own = IDxBufferAlloc(&context, DX_BUFFER_KIND_VERTEX, 1, 174762, false);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->owner->size, 174762u);
  EXPECT_EQ(Calls().Count(GPU_CALL_CREATE_VERTEX_BUFFER), 2u);
  const u64 before = context.device->DefaultPoolBytes();
  IDxBufferFreeLater(&context, own);
  IDxBufferEndFrame(&context);
  EXPECT_EQ(context.device->DefaultPoolBytes(), before - 174762);
  EXPECT_EQ(context.bufferAllocator->recency.size(), 1u);
}

TEST_F(DxResourceTest, RangesAlignToTheirStride) {
  DxBufferAlloc* a = IDxBufferAlloc(&context, DX_BUFFER_KIND_VERTEX, 28, 3, true);
  DxBufferAlloc* b = IDxBufferAlloc(&context, DX_BUFFER_KIND_VERTEX, 32, 2, true);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->owner, b->owner);
  EXPECT_EQ(a->offset, 0u);
  EXPECT_EQ(b->offset, 96u);  // 84 rounded up to a multiple of 32
  EXPECT_EQ(b->reserved, 12u + 64u);
  u32 first = 0, count = 0;
  IDxBufferGetRange(b, &first, &count);
  EXPECT_EQ(first, 3u);
  EXPECT_EQ(count, 2u);
  // A persistent range never shares a per-frame buffer.
  DxBufferAlloc* kept = IDxBufferAlloc(&context, DX_BUFFER_KIND_VERTEX, 32, 2, false);
  EXPECT_NE(kept->owner, a->owner);
}

TEST_F(DxResourceTest, LockFlagsPerFrame) {
  DxBufferAlloc* a = IDxBufferAlloc(&context, DX_BUFFER_KIND_INDEX, 2, 6, true);
  DxBufferAlloc* b = IDxBufferAlloc(&context, DX_BUFFER_KIND_INDEX, 2, 6, true);
  ASSERT_NE(IDxBufferLock(&context, a), nullptr);
  IDxBufferUnlock(a);
  ASSERT_NE(IDxBufferLock(&context, b), nullptr);
  IDxBufferUnlock(b);
  // The first lock of the frame discarded, the second did not overwrite:
  // both are only allowed on dynamic buffers, which the device checks.
  EXPECT_EQ(Calls().Count(GPU_CALL_INDEX_BUFFER_LOCK), 2u);
  Calls().Script({GPU_CALL_INDEX_BUFFER_LOCK, GPU_ERR_DRIVERINTERNALERROR, 1});
  EXPECT_EQ(IDxBufferLock(&context, a), nullptr);
  EXPECT_TRUE(context.needsReset);
}

TEST_F(DxResourceTest, CreationFallsBackToSystemMemory) {
  Calls().Script({GPU_CALL_CREATE_VERTEX_BUFFER, GPU_ERR_OUTOFVIDEOMEMORY, 2});
  DxBufferAlloc* range = IDxBufferAlloc(&context, DX_BUFFER_KIND_VERTEX, 4, 4, true);
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(Calls().Count(GPU_CALL_CREATE_VERTEX_BUFFER), 3u);
  Calls().Script({GPU_CALL_CREATE_INDEX_BUFFER, GPU_ERR_DRIVERINTERNALERROR, 1});
  EXPECT_EQ(IDxBufferAlloc(&context, DX_BUFFER_KIND_INDEX, 2, 3, true), nullptr);
  EXPECT_EQ(Calls().Count(GPU_CALL_CREATE_INDEX_BUFFER), 1u);
  EXPECT_TRUE(context.needsReset);
}

TEST_F(DxResourceTest, IdleBuffersAndFrameNumbers) {
  DxBufferAlloc* kept = IDxBufferAlloc(&context, DX_BUFFER_KIND_VERTEX, 4, 4, false);
  ASSERT_NE(kept, nullptr);
  // Last used in frame 1: the ends of frames 1 to 601 keep it, the end of
  // frame 602 (601 frames later) destroys it.
  for (u32 i = 0; i < DX_BUFFER_IDLE_FRAMES; ++i)
    IDxBufferEndFrame(&context);
  EXPECT_NE(kept->owner, nullptr);
  IDxBufferEndFrame(&context);
  EXPECT_EQ(kept->owner, nullptr);
  context.bufferAllocator->frame = 0xFFFFFFFF;
  IDxBufferEndFrame(&context);
  EXPECT_EQ(context.bufferAllocator->frame, 1u);
}

TEST_F(DxResourceTest, FragmentedPersistentBufferIsReclaimed) {
  std::vector<DxBufferAlloc*> ranges;
  for (int i = 0; i < 4; ++i)
    ranges.push_back(IDxBufferAlloc(&context, DX_BUFFER_KIND_VERTEX, 1, 0xF000, false));
  DxBuffer* buffer = ranges[0]->owner;
  for (int i = 0; i < 3; ++i)
    IDxBufferFreeLater(&context, ranges[i]);
  IDxBufferEndFrame(&context);
  // Fill 0x3C000 > 3/4, live 0xF000 < 1/4: the last range loses its owner.
  EXPECT_EQ(ranges[3]->owner, nullptr);
  EXPECT_EQ(buffer->fill, 0u);
}

TEST_F(DxResourceTest, StreamBindingsSkipRepeats) {
  DxBufferAlloc* a = IDxBufferAlloc(&context, DX_BUFFER_KIND_VERTEX, 12, 3, true);
  DxBufferAlloc* b = IDxBufferAlloc(&context, DX_BUFFER_KIND_VERTEX, 12, 3, true);
  a->fvf = b->fvf = DX_FVF_XYZ;
  IDxBufferSetStream(&context, a);
  IDxBufferSetStream(&context, b);  // same buffer, same stride
  EXPECT_EQ(Calls().Count(GPU_CALL_SET_STREAM_SOURCE), 1u);
  IDxBufferForgetBindings(&context);
  IDxBufferSetStream(&context, b);
  EXPECT_EQ(Calls().Count(GPU_CALL_SET_STREAM_SOURCE), 2u);
}

TEST_F(DxResourceTest, StateBlocksReachTheDeviceOnlyWhenChanged) {
  IDxShaderResetStates(&context);
  Calls().ResetCounts();
  // CULLMODE (22) to none, ALPHABLENDENABLE (27) on.
  const u32 cullNone[] = {1u << 22 | 1u << 27, 0, 1, 1};
  IDxShaderApplyRenderStates(&context, 4, cullNone);
  EXPECT_EQ(Calls().Count(GPU_CALL_SET_RENDER_STATE), 2u);
  IDxShaderApplyRenderStates(&context, 4, cullNone);  // the same block: nothing
  EXPECT_EQ(Calls().Count(GPU_CALL_SET_RENDER_STATE), 2u);
  // CULLMODE back to its default by name: one call; blending is reset.
  const u32 cullDefault[] = {1u << 22, 0, 3};
  IDxShaderApplyRenderStates(&context, 3, cullDefault);
  EXPECT_EQ(Calls().Count(GPU_CALL_SET_RENDER_STATE), 4u);
  EXPECT_EQ(context.device->RenderState(GPU_RS_CULLMODE), 3u);
  EXPECT_EQ(context.device->RenderState(GPU_RS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(context.stateCache->renderMask[0], 1u << 22);  // still named, so still marked
  // A render state set alone goes through the same cache.
  IDxShaderSetRenderState(&context, GPU_RS_CULLMODE, 3);
  EXPECT_EQ(Calls().Count(GPU_CALL_SET_RENDER_STATE), 4u);
  // Stage states: an empty block resets what the previous one changed.
  const u32 stage[] = {1u << GPU_TSS_COLOROP | 1u << 11, 4, 0};
  IDxShaderApplyStageStates(&context, 3, 3, stage);
  EXPECT_EQ(context.device->StageState(3, GPU_TSS_COLOROP), 4u);
  const u32 empty[] = {0};
  IDxShaderApplyStageStates(&context, 3, 1, empty);
  EXPECT_EQ(context.device->StageState(3, GPU_TSS_COLOROP), 1u);
  EXPECT_EQ(context.device->StageState(3, 11), 3u);  // the stage's own coordinate set
}

TEST_F(DxResourceTest, OverlayStates) {
  IDxShaderResetStates(&context);
  IDxShaderSetOverlayStates(&context);
  EXPECT_EQ(context.device->RenderState(GPU_RS_SRCBLEND), 5u);
  EXPECT_EQ(context.device->RenderState(GPU_RS_DESTBLEND), 6u);
  EXPECT_EQ(context.device->RenderState(GPU_RS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(context.device->StageState(0, GPU_TSS_COLORARG2), 0u);
  EXPECT_EQ(context.device->StageState(0, GPU_TSS_ALPHAOP), 4u);
  EXPECT_EQ(context.device->SamplerState(0, GPU_SAMP_MINFILTER), 1u);
}

TEST(DxStateDefaults, Tables) {
  EXPECT_EQ(IDxShaderDefaultRenderState(GPU_RS_CULLMODE), 3u);
  EXPECT_EQ(IDxShaderDefaultRenderState(GPU_RS_STENCILFUNC), 8u);
  EXPECT_EQ(IDxShaderDefaultSamplerState(GPU_SAMP_MAXANISOTROPY), 1u);
  EXPECT_EQ(IDxShaderDefaultStageState(0, GPU_TSS_COLOROP), 4u);
  EXPECT_EQ(IDxShaderDefaultStageState(2, GPU_TSS_COLOROP), 1u);
  EXPECT_EQ(IDxShaderDefaultStageState(0, GPU_TSS_ALPHAOP), 2u);
  EXPECT_EQ(IDxShaderDefaultStageState(5, 11), 5u);
}

}  // namespace
