// The drag model and the 3D model view: what the drag frame shows, the
// view's light and model, and its golden picture of a generated model.
#include "engine/controls/ctlmodel.h"

#include <string>
#include <vector>

#include "engine/controls/ctltest_util.h"
#include "engine/gr/grsolid.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlcache.h"
#include "engine/model/mdltest_fixture.h"

namespace {

using namespace ctltest;

// A pyramid standing on the plane z = 0 with its apex up (negative z), its
// faces drawn from both sides, textured across by "pyramid.bmp".
std::vector<u8> PyramidFile() {
  MdlGeosetOut s;
  s.fvf = 0x13;  // position, group index, texture coordinates
  const float corners[5][5] = {
      {-1, -1, 0, 0, 1}, {1, -1, 0, 1, 1}, {1, 1, 0, 0, 1}, {-1, 1, 0, 1, 1}, {0, 0, -2, 0.5f, 0}};
  MdlBytes v;
  for (const auto& c : corners) {
    v.F32(c[0]), v.F32(c[1]), v.F32(c[2]);
    v.U32(0);
    v.F32(c[3]), v.F32(c[4]);
    ++s.vertexCount;
  }
  s.vertices = v.data;
  for (u16 i = 0; i < 4; ++i) {
    const u16 next = u16((i + 1) % 4);
    for (u16 index : {i, next, u16(4), next, i, u16(4)})
      s.indices[0].push_back(index);
  }
  s.groupMatrixCounts = {1};
  s.matrixIndices = {0};
  MdlSkeletonOut k = MdlTestSkeleton();
  k.extents = {{0, 1.5f, 2, 0}};
  return MdlTestFile(MdlTestGeometry({s}), k, {}, u"pyramid.bmp");
}

// An 8 x 8 picture in four colour bands.
std::vector<u8> PyramidTexture() {
  static constexpr u32 BANDS[4] = {0xFFD03020, 0xFFE0C040, 0xFF30A040, 0xFF2040D0};
  return DxTestPictureFile("pyramid.bmp", {8, 8}, [](u32 x, u32) { return BANDS[x / 2]; });
}

void Render(u32 frameId, float seconds) {
  FrameRenderMsg msg = {seconds, {0, 0, 1, 1}};
  IFrame::Send(IFrame::FromId(frameId), FRAME_MSG_RENDER, &msg, nullptr);
}

class CtlModelTest : public CtlTextFixture {
 protected:
  void TearDown() override {
    CtlTextFixture::TearDown();
    ModelDestroyAll();
  }
  // The models on a content layer of a frame.
  static std::vector<HGrModel> Layer(u32 frameId, u32 layer) {
    const std::vector<HGrModel>* models = IFrame::ContentLayer(IFrame::FromId(frameId), layer);
    return models ? *models : std::vector<HGrModel>();
  }
  static HGrModel Quad() {
    const u32 colour = 0xFF40C0FF;
    HGrMaterial material = GrMaterialCreateColorEx(&colour, 0x3E0, 0);
    const float rect[4] = {0, 0, 10, 10}, uv0[2] = {0, 0}, uv1[2] = {1, 1};
    HGrModel quad = FrameQuadCreate(rect, uv0, uv1, material);
    HandleClose(material);
    return quad;
  }
  // A render of the view within one device frame.
  void RenderFrame(u32 view, float seconds) {
    Render(view, seconds);
    GrDeviceEndFrame(device);
  }
};

TEST_F(CtlModelTest, TheDragModelShowsADuplicateOfItsModel) {
  HGrModel quad = Quad();
  const u32 drag = FrameCreate(parent, 0, 1, &CtlDragModelProc, &quad, nullptr);
  Place(drag, 0, 0, 32, 32);
  HandleClose(quad);  // the drag frame keeps its own
  Redraw();
  const std::vector<HGrModel> shown = Layer(drag, 4);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0], quad);
  // A new model replaces it; a null handle shows nothing.
  HGrModel other = Quad();
  FrameSendMessage(drag, CTL_DRAG_MODEL_MSG_SET, &other, nullptr);
  HandleClose(other);
  Redraw();
  EXPECT_EQ(Layer(drag, 4).size(), 1u);
  HGrModel none = nullptr;
  FrameSendMessage(drag, CTL_DRAG_MODEL_MSG_SET, &none, nullptr);
  Redraw();
  EXPECT_TRUE(Layer(drag, 4).empty());
  // Made without a model it shows nothing.
  const u32 empty = FrameCreate(parent, 0, 2, &CtlDragModelProc, nullptr, nullptr);
  Place(empty, 40, 0, 32, 32);
  Redraw();
  EXPECT_TRUE(Layer(empty, 4).empty());
  FrameDestroy(drag);
  FrameDestroy(empty);
}

TEST_F(CtlModelTest, TheDragModelPassesNothingOn) {
  // Stacked over a class that records what reaches it.
  HGrModel quad = Quad();
  const u32 f = FrameCreate(parent, 0, 3, &TestProc, nullptr, nullptr);
  Place(f, 0, 0, 32, 32);
  FrameAddClass(f, &CtlDragModelProc, 0);
  Messages().clear();
  FrameSendMessage(f, CTL_DRAG_MODEL_MSG_SET, &quad, nullptr);
  HandleClose(quad);
  Redraw();
  EXPECT_EQ(Layer(f, 4).size(), 1u);
  HGrModel none = nullptr;
  FrameSendMessage(f, CTL_DRAG_MODEL_MSG_SET, &none, nullptr);
  FrameSendMessage(f, CTL_DRAG_MODEL_MSG_SET + 5, nullptr, nullptr);
  Redraw();
  for (const Received& r : Messages())
    EXPECT_NE(r.frameId, f) << "message " << r.msgId << " went on";
  FrameDestroy(f);
}

TEST_F(CtlModelTest, TheViewNeedsAModelAndALight) {
  m_io.m_disk[u"/m/pyramid.mdl"] = PyramidFile();
  m_io.m_disk[u"/m/second.mdl"] = PyramidFile();
  const u32 view =
      FrameCreate(parent, FRAME_STYLE_NORMALIZED_MOUSE, 1, &Ctl3dModelProc, nullptr, nullptr);
  Place(view, 0, 0, 80, 80);
  EXPECT_ASSERT(Render(view, 0), "m_model");
  Ctl3dModelSendMsg73(view, u"/m/pyramid.mdl");
  EXPECT_EQ(ModelLiveInstances(), 1u);
  // A light of no intensity at all is no light.
  const float down[3] = {0, 0, 1};
  Ctl3dModelSetLight(view, 0xFFFFFF, 0, down, 0xFFFFFF, 0);
  EXPECT_ASSERT(Render(view, 0), "m_light");
  Ctl3dModelSetLight(view, 0x404040, 0.5f, down, 0xFFFFFF, 1);
  const float eye[3] = {0, -6, -1};
  Ctl3dModelSendMsg70(view, eye);
  RenderFrame(view, 0.5f);
  // Loading a second model closes the first; the view closes its own.
  Ctl3dModelSendMsg73(view, u"/m/second.mdl");
  EXPECT_EQ(ModelLiveInstances(), 1u);
  Ctl3dModelSendMsg74(view, 1, 0);
  RenderFrame(view, 1.0f);
  FrameDestroy(view);
  EXPECT_EQ(ModelLiveInstances(), 0u);
}

// The golden fixture with a property context and an in-memory disk that
// holds the generated model file.
class CtlModelGoldenTest : public CtlGoldenTest {
 protected:
  void SetUp() override {
    m_clock.Begin();
    m_io.m_disk[u"/m/pyramid.mdl"] = PyramidFile();
    m_io.m_disk[u"/m/pyramid.bmp"] = PyramidTexture();
    CtlGoldenTest::SetUp();
  }
  void TearDown() override {
    CtlGoldenTest::TearDown();
    ModelDestroyAll();
    m_clock.End();
    m_io.RunAll();
  }
  ExeIoTest::CTestIo m_io;
  DxTestClock m_clock;
};

TEST_F(CtlModelGoldenTest, AGeneratedModelInPerspective) {
  if (IsSkipped())
    return;
  const u32 view =
      FrameCreate(desk, FRAME_STYLE_NORMALIZED_MOUSE, 1, &Ctl3dModelProc, nullptr, nullptr);
  Place(view, 40, 8, 80, 80);
  Ctl3dModelSendMsg73(view, u"/m/pyramid.mdl");
  m_io.RunAll();
  for (u32 i = 0; i < GR_TEXTURE_RETRY_FRAMES; ++i)
    GrDeviceEndFrame(device);
  const float direction[3] = {0.3f, 0.6f, 1};
  Ctl3dModelSetLight(view, 0x202020, 1, direction, 0x40C0FF, 1);
  const float eye[3] = {2.5f, -8, -2.5f}, target[3] = {0, 0, -0.8f};
  Ctl3dModelSendMsg70(view, eye);
  FrameSendMessage(view, CTL_3DMODEL_MSG_TARGET, const_cast<float*>(target), nullptr);
  ExpectPicture("model_view");
}

}  // namespace
