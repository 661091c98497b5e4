// Content layers, quad models, image lists, the render list and the cursor,
// on a graphics device over the recording back end.
#include "engine/frame/framecontent.h"

#include <cmath>
#include <memory>
#include <vector>

#include "engine/frame/frameimagelist.h"
#include "engine/frame/framepriv.h"
#include "engine/frame/frametest.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmodeldata.h"
#include "engine/gr/grrecord.h"
#include "engine/gr/grsolid.h"

namespace IFrame {
void NinePartAxis(float a, float b, float near, float far, float side, float pos[4],
                  float tex[4]);
}

namespace {

using namespace frametest;

class FrameContentTest : public FrameFixture {
 protected:
  void SetUp() override {
    recorder = std::make_unique<CGrRecorder>();
    device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(device, nullptr);
    FrameFixture::SetUp();
  }
  void TearDown() override {
    FrameFixture::TearDown();
    HandleCloseSafe(device);
    recorder.reset();
  }
  static u32 Painted(u32 parentId, float x, float y, float w, float h, u32 styles = 0) {
    u32 id = FrameCreate(parentId, styles, 0, &PaintedProc, nullptr, nullptr);
    Place(id, x, y, w, h);
    return id;
  }
  static void Render(float elapsed = 0.016f) {
    FrameLayoutPass();
    FrameContentTick(elapsed);
  }
  static u32 Count(u32 frameId, u32 layer) {
    const HGrModel* models;
    return FrameGetContentModels(frameId, layer, &models);
  }
  static HGrModel Model(u32 frameId, u32 layer, u32 i = 0) {
    const HGrModel* models;
    return i < FrameGetContentModels(frameId, layer, &models) ? models[i] : nullptr;
  }
  static GrSubmodel& Sub(HGrModel model) {
    u32 count = 0;
    return IGrModelGetSubmodels(IGrModelFromHandle(model), &count)[0];
  }
  // The {x, y, z, u, v} vertices of a flat model.
  static std::vector<float> Vertices(HGrModel model) {
    CGrGeoset* geoset = Sub(model).geoset;
    u32 n = IGrGeosetGetVertexCount(geoset);
    std::vector<float> out(size_t(n) * 5);
    std::vector<u16> indices(IGrGeosetGetIndexCount(geoset));
    u32 base = 0, at = 0;
    IGrGeosetOutput(geoset, out.data(), GR_FVF_POSITION | GR_FVF_TEXCOORDS(1), indices.data(),
                    &base, &at, nullptr, nullptr);
    return out;
  }
  std::unique_ptr<CGrRecorder> recorder;
  HGrDevice device = nullptr;
};

// ---------------------------------------------------------------------------
// Quads

TEST(FrameQuadTest, NinePartColumnsKeepTheCornersAtArtSize) {
  struct Case {
    const char* name;
    float a, b, near, far, side;
    float pos[4];
    float tex[4];
  };
  const float c = 0.5f / 32;
  const Case cases[] = {
      {"wide", 0, 100, 8, 8, 32, {0, 8, 92, 100},
       {c, c + (1 - 2 * c) * 8 / 32, c + (1 - 2 * c) * (1 - 8.0f / 32), 1 - c}},
      // Narrower than both margins: both inner edges at the split point,
      // showing the art's left 10 and right 10 pixels.
      {"narrow", 0, 20, 16, 16, 32, {0, 10, 10, 20}, {c, 10.0f / 32, 1 - 10.0f / 32, 1 - c}},
      {"mirrored", 100, 0, 8, 8, 32, {100, 92, 8, 0},
       {c, c + (1 - 2 * c) * 8 / 32, c + (1 - 2 * c) * (1 - 8.0f / 32), 1 - c}},
  };
  for (const Case& k : cases) {
    float pos[4], tex[4];
    IFrame::NinePartAxis(k.a, k.b, k.near, k.far, k.side, pos, tex);
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(pos[i], k.pos[i]) << k.name << " pos " << i;
      EXPECT_FLOAT_EQ(tex[i], k.tex[i]) << k.name << " tex " << i;
    }
  }
}

TEST_F(FrameContentTest, QuadTextureRunsAgainstFrameY) {
  const u32 white = 0xFFFFFFFF;
  HGrMaterial material = GrMaterialCreateColorEx(&white, 0x3E0, 0);
  const float rect[4] = {10, 20, 30, 60};
  const float uvPos[2] = {0.25f, 0.5f};
  const float uvEnd[2] = {0.75f, 1.0f};
  HGrModel model = FrameQuadCreate(rect, uvPos, uvEnd, material);
  HandleClose(material);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(IGrModelGetTag(IGrModelFromHandle(model)), IFrame::FrameModelTag());
  EXPECT_EQ(IGrModelGetLayer(IGrModelFromHandle(model)), 6u);
  // (x0, y0) shows the larger v, (x0, y1) the smaller.
  const std::vector<float> want = {10, 20, 0, 0.25f, 1.0f, 10, 60, 0, 0.25f, 0.5f,
                                   30, 20, 0, 0.75f, 1.0f, 30, 60, 0, 0.75f, 0.5f};
  EXPECT_EQ(Vertices(model), want);
  HandleClose(model);
}

TEST_F(FrameContentTest, OutlineEdgesRepeatThePatternEvery32Units) {
  const float rect[4] = {0, 0, 64, 16};
  HGrModel model = FrameOutlineCreate(rect, 0xFFFF0000, 0xFCFCFCFC);
  ASSERT_NE(model, nullptr);
  std::vector<float> v = Vertices(model);
  ASSERT_EQ(v.size(), 40u);
  // u runs from 0 to the edge length / 32 along each edge.
  const float wantU[8] = {0, 2, 0, 2, 0, 0.5f, 0, 0.5f};
  for (int i = 0; i < 8; ++i)
    EXPECT_FLOAT_EQ(v[i * 5 + 3], wantU[i]) << i;
  EXPECT_EQ(IGrGeosetGetIndexCount(Sub(model).geoset), 12u);
  HandleClose(model);
}

TEST_F(FrameContentTest, ArtQuadsShareOneTextureLoadUntilFlushed) {
  const float rect[4] = {0, 0, 16, 16};
  const float pos[2] = {0, 0};
  const float size[2] = {16, 16};
  HGrModel a = FrameArtQuadCreate(rect, u"Art/Icons.tga", Coord2u{64, 64}, pos, size, 0, 0);
  HGrModel b = FrameArtQuadCreate(rect, u"ART/icons.TGA", Coord2u{64, 64}, pos, size, 0, 0);
  EXPECT_EQ(IFrame::ArtCacheCount(), 1u);
  // Inset by half a texel on every side.
  std::vector<float> v = Vertices(a);
  EXPECT_FLOAT_EQ(v[3], 0.5f / 64);
  EXPECT_FLOAT_EQ(v[18], 15.5f / 64);
  FrameFlushModels();
  EXPECT_EQ(IFrame::ArtCacheCount(), 0u);
  HGrModel c = FrameArtQuadCreate(rect, u"Art/Icons.tga", Coord2u{64, 64}, pos, size, 0, 0);
  EXPECT_EQ(IFrame::ArtCacheCount(), 1u);
  for (HGrModel m : {a, b, c})
    HandleClose(m);
}

// ---------------------------------------------------------------------------
// Image lists

TEST_F(FrameContentTest, ImageListIndexesAreReusedMostRecentlyFreedFirst) {
  HFrameImageList list = FrameImageListCreateBlank(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{24, 24});
  for (u32 i = 0; i < 6; ++i)
    EXPECT_EQ(FrameImageListAllocIndex(list), i);
  FrameImageListFreeIndex(list, 3);
  FrameImageListFreeIndex(list, 5);
  EXPECT_EQ(FrameImageListAllocIndex(list), 5u);
  EXPECT_EQ(FrameImageListAllocIndex(list), 3u);
  EXPECT_EQ(FrameImageListAllocIndex(list), 6u);
  FrameImageListFreeIndex(list, 2);
  EXPECT_ASSERT(FrameImageListFreeIndex(list, 2), "index != *ptr");
  EXPECT_ASSERT(FrameImageListFreeIndex(list, 9), "index < m_nextIndex");
  HandleClose(list);
}

TEST_F(FrameContentTest, ImageListCellsArePlacedInPages) {
  struct Case {
    const char* name;
    Coord2u cell;
    Coord2u art;  // 0: a blank list
    u32 index;
    u32 page;
    Coord2u pos;
  };
  const Case cases[] = {
      {"blank 24: one cell per 32 x 32 page", {24, 24}, {0, 0}, 1, 1, {0, 0}},
      {"art 256 / 32: cell 9", {32, 32}, {256, 256}, 9, 0, {32, 32}},
      {"art 256 / 32: cell 64 on page 1", {32, 32}, {256, 256}, 64, 1, {0, 0}},
      {"art 128 x 64 / 16 x 32: cell 11", {16, 32}, {128, 64}, 11, 0, {48, 32}},
  };
  for (const Case& c : cases) {
    HFrameImageList list =
        c.art.x ? FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, c.cell, c.art, u"Icons.tga", 64)
                : FrameImageListCreateBlank(GR_FORMAT_ARGB_8888, 0, 0, c.cell);
    u32 page = 99;
    Coord2u pos = {99, 99};
    FrameImageListCellPlace(list, c.index, &page, &pos);
    EXPECT_EQ(page, c.page) << c.name;
    EXPECT_EQ(pos.x, c.pos.x) << c.name;
    EXPECT_EQ(pos.y, c.pos.y) << c.name;
    HandleClose(list);
  }
}

TEST_F(FrameContentTest, ImageListPagesAreMadeWhenDrawnInto) {
  HFrameImageList list = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{32, 32},
                                              Coord2u{256, 256}, u"Icons.tga", 64);
  EXPECT_NE(FrameImageListPageTexture(list, 0, 0), nullptr);
  EXPECT_EQ(FrameImageListAllocIndex(list), 64u);
  EXPECT_EQ(FrameImageListPageTexture(list, 0, 1), nullptr);
  float dims[2], pos[2];
  HGrMaterial before = FrameImageListGetImage(list, 9, dims, pos);
  EXPECT_FLOAT_EQ(pos[0], 32.5f / 256);
  EXPECT_FLOAT_EQ(dims[0], 31.0f / 256);
  HandleClose(before);
  const u32 red = 0xFFFF0000;
  HGrTexture source = GrTextureCreateColorEx(&red, 0);
  FrameImageListBlitRect(list, 64, source, Coord2u{0, 0}, 0, 0);
  EXPECT_NE(FrameImageListPageTexture(list, 0, 1), nullptr);
  HandleClose(source);
  // Lists of other cell sizes do not copy into each other; a third layer
  // does not exist.
  HFrameImageList other = FrameImageListCreateBlank(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{16, 16});
  FrameImageListAllocIndex(other);
  EXPECT_ASSERT(FrameImageListCopy(other, 0, list, 9, 0), "m_imgDims == srcList.m_imgDims");
  FrameImageListAddLayer(other, GR_FORMAT_ARGB_8888, 0, 0);
  EXPECT_ASSERT(FrameImageListAddLayer(other, GR_FORMAT_ARGB_8888, 0, 0), "layer < LAYERS");
  HandleClose(other);
  HandleClose(list);
}

// ---------------------------------------------------------------------------
// Content

TEST_F(FrameContentTest, PaintsRebuildOnlyTheInvalidLayers) {
  u32 f = Painted(0, 10, 10, 100, 50);
  Render();
  EXPECT_EQ(Count(f, 0), 1u);
  EXPECT_EQ(Receivers(FRAME_MSG_PAINT_DONE), std::vector<u32>{f});
  Messages().clear();
  Render();
  EXPECT_TRUE(Receivers(FRAME_MSG_PAINT_DONE).empty());
  // Adding outside a rebuild of that layer is refused.
  const float rect[4] = {0, 0, 5, 5};
  EXPECT_ASSERT(FrameSendContentMessage(f, 0, 0, rect, 1, nullptr),
                "s_layerInvalid & 1 << layer");
  // Layer 0 alone: only its models are made again.
  FrameClearContentLayers(f, 1);
  Render();
  EXPECT_EQ(Receivers(FRAME_MSG_PAINT_DONE), std::vector<u32>{f});
  EXPECT_EQ(Count(f, 0), 1u);
}

TEST_F(FrameContentTest, BasePaintSnapsTheQuadUpToThePixelGrid) {
  u32 f = Painted(0, 0, 0, 100, 100);
  Render();
  HGrModel out = nullptr;
  Handlers()[FRAME_MSG_PAINT_DONE] = [&out, f](const FrameMsgHeader* hdr, void*, void*) {
    if (hdr->frameId == f) {
      const float rect[4] = {10.2f, 20.0f, 30.995f, 40.5f};
      FrameSendContentMessage(f, 0, 0, rect, 3, reinterpret_cast<void**>(&out));
    }
    return std::optional<u32>(0);
  };
  FrameClearContentLayers(f, 1u << 3);
  Render();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(Count(f, 3), 1u);
  std::vector<float> v = Vertices(out);
  float unit = FrameGetUnitScale();
  EXPECT_FLOAT_EQ(v[0], std::ceil(10.2f / unit - 0.01f) * unit);
  EXPECT_FLOAT_EQ(v[6], std::ceil(40.5f / unit - 0.01f) * unit);
  HandleClose(out);  // the caller's reference; the layer keeps its own
  EXPECT_EQ(Count(f, 3), 1u);
  Handlers().clear();
  const float rect[4] = {0, 0, 1, 1};
  EXPECT_ASSERT(FrameSendContentMessage(f, 0, 0, rect, 10, nullptr),
                "add.layer < arrsize(s_layerColor)");
}

TEST_F(FrameContentTest, OpacityZeroHidesFromDrawingAndInput) {
  u32 f = Painted(0, 0, 0, 100, 100);
  u32 child = Painted(f, 0, 0, 50, 50);
  Render();
  FrameSetOpacity(f, 0);
  EXPECT_TRUE(FrameGetState(f) & FRAME_STATE_TRANSPARENT);
  EXPECT_TRUE(FrameGetState(child) & FRAME_STATE_TRANSPARENT);
  const u32* ids;
  u32 count;
  FrameGetDrawingList(&ids, &count);
  EXPECT_EQ(std::vector<u32>(ids, ids + count), std::vector<u32>{1});
  FrameClearContent(child);
  Render();  // rebuilt while transparent: nothing to draw
  EXPECT_EQ(Count(child, 0), 0u);
  FrameSetOpacity(f, 0.5f);
  EXPECT_FALSE(FrameGetState(child) & FRAME_STATE_TRANSPARENT);
  FrameGetDrawingList(&ids, &count);
  EXPECT_EQ(count, 3u);
  Render();
  ASSERT_EQ(Count(child, 0), 1u);
  EXPECT_EQ(Sub(Model(child, 0)).color >> 24, 128u);
  EXPECT_ASSERT(FrameSetOpacity(f, 1.5f), "opacity >= 0 && opacity <= 1");
}

TEST_F(FrameContentTest, FadesRunFromTheCurrentOpacity) {
  struct Case {
    const char* name;
    float start;      // opacity when the fade begins
    u32 flags;
    float seconds;    // rendered
    float opacity;    // after them
  };
  const Case cases[] = {
      {"from 1 over 1 s, half way", 1, 0, 0.5f, 0.5f},
      {"already at 0.5: runs only 0.5 s", 0.5f, 0, 0.5f, 0},
      {"flag 4 takes the current opacity as source", 0.5f, FRAME_FADE_FROM_CURRENT, 0.5f, 0.25f},
  };
  for (const Case& c : cases) {
    u32 f = Painted(0, 0, 0, 10, 10);
    FrameSetOpacity(f, c.start);
    FrameFadeOpacity(f, 1, 0, 1, c.flags);
    for (int i = 0; i < 5; ++i)
      Render(c.seconds / 5);
    EXPECT_NEAR(FrameGetOpacity(f), c.opacity, 1e-4f) << c.name;
    FrameDestroy(f);
  }
}

TEST_F(FrameContentTest, AFadeThatDestroysEndsOneRenderAfterTheTarget) {
  u32 f = Painted(0, 0, 0, 10, 10);
  FrameFadeOpacity(f, 1, 0, 0.1f, FRAME_FADE_DESTROY);
  Render(0.1f);
  EXPECT_TRUE(FrameIsValid(f));
  Render(0.1f);
  EXPECT_FALSE(FrameIsValid(f));
}

TEST_F(FrameContentTest, SelfInvalidationWaitsForTheNextRender) {
  u32 f = Painted(0, 0, 0, 10, 10);
  int paints = 0;
  Handlers()[FRAME_MSG_PAINT_DONE] = [&paints, f](const FrameMsgHeader*, void*, void*) {
    ++paints;
    FrameClearContentLayers(f, 1u << 2);
    return std::optional<u32>(0);
  };
  Render();
  EXPECT_EQ(paints, 1);
  bool warned = false;
  for (const std::u16string& line : LogLines())
    warned |= Narrow(line) == "Frame: Cyclical model invalidation detected (layers:4)";
  EXPECT_TRUE(warned);
  Render();
  EXPECT_EQ(paints, 2);
}

TEST_F(FrameContentTest, TheCaretLayerShowsOnlyInTheFocusFrame) {
  u32 f = Painted(0, 0, 0, 10, 10);
  Handlers()[FRAME_MSG_PAINT_DONE] = [](const FrameMsgHeader* hdr, void* msg, void*) {
    if (static_cast<FramePaintDoneMsg*>(msg)->invalidLayers & (1u << FRAME_LAYER_CARET))
      FrameSendContentMessage(hdr->frameId, 0, 0, nullptr, FRAME_LAYER_CARET, nullptr);
    return std::optional<u32>(0);
  };
  Render();
  ASSERT_EQ(Count(f, FRAME_LAYER_CARET), 1u);
  EXPECT_FALSE(Sub(Model(f, FRAME_LAYER_CARET)).enabled);
  FrameSetFocus(f);
  EXPECT_TRUE(Sub(Model(f, FRAME_LAYER_CARET)).enabled);
  Render(0.3f);
  Render(0.3f);  // past half a second: the blink turns it off
  EXPECT_FALSE(Sub(Model(f, FRAME_LAYER_CARET)).enabled);
  Render(0.6f);
  EXPECT_TRUE(Sub(Model(f, FRAME_LAYER_CARET)).enabled);
}

TEST_F(FrameContentTest, MovingWithoutResizingRepositionsWithoutPainting) {
  u32 f = Painted(0, 10, 10, 100, 50);
  Render();
  Messages().clear();
  Place(f, 40, 40, 100, 50);
  Render();
  EXPECT_TRUE(Receivers(FRAME_MSG_PAINT).empty());
  Place(f, 40, 40, 120, 50);
  Render();
  EXPECT_EQ(Receivers(FRAME_MSG_PAINT), std::vector<u32>{f});
}

TEST_F(FrameContentTest, AModalFrameShadesTheScreenOverAQuarterSecond) {
  u32 modal = Painted(0, 100, 100, 200, 100, FRAME_STYLE_MODAL);
  Render(0);
  HGrModel shade = IFrame::ContentShade(IFrame::FromId(modal));
  ASSERT_NE(shade, nullptr);
  struct Step {
    float seconds;
    u32 alpha;
  };
  // round(255 x 0.2 x (1 - c^2)), c = max(0, (0.25 - t) x 4)
  const Step steps[] = {{0.125f, 38}, {0.125f, 51}, {0.5f, 51}};
  for (const Step& s : steps) {
    Render(s.seconds);
    EXPECT_EQ(Sub(shade).color >> 24, s.alpha) << s.seconds;
  }
}

// ---------------------------------------------------------------------------
// Render cache and cursor

TEST_F(FrameContentTest, AFrameOffScreenAddsNoViewport) {
  Painted(0, 2000, 2000, 10, 10);
  Painted(0, 10, 10, 10, 10);
  Render();
  recorder->Clear();
  FrameCacheRender(0.016f);
  GrDeviceEndFrame(nullptr);
  // The root's viewport, the one frame on screen, the reset.
  EXPECT_EQ(recorder->OfType(DDI_CMD_SET_VIEWPORT).size(), 3u);
}

TEST_F(FrameContentTest, DestroyingTheLastFrameReleasesTheModelRegistration) {
  u32 f = Painted(0, 10, 10, 10, 10);
  Render();
  FrameCacheRender(0.016f);
  GrDeviceEndFrame(nullptr);
  HGrModel model = HandleDuplicate(Model(f, 0));
  EXPECT_EQ(IGrModelFromHandle(model)->m_cachedCount, 1u);
  FrameShutdown();
  EXPECT_EQ(IGrModelFromHandle(model)->m_cachedCount, 0u);
  HandleClose(model);
  FrameInitialize(1024, 768);  // the fixture shuts down again
}

TEST_F(FrameContentTest, TheCursorHidesAndShowsByCount) {
  ASSERT_TRUE(FrameCursorIsSoftware());  // the recorder reports no hardware cursor
  struct Step {
    bool show;
    bool drawn;
  };
  const Step steps[] = {{false, false}, {false, false}, {true, false}, {true, true}};
  for (const Step& s : steps) {
    FrameSetSysCursor(s.show);
    recorder->Clear();
    IFrame::CursorDraw();
    GrDeviceEndFrame(nullptr);
    EXPECT_EQ(!recorder->OfType(DDI_CMD_DRAW_BATCH).empty(), s.drawn) << s.show;
  }
}

}  // namespace
