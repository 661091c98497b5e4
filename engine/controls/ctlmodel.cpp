// The drag model and the 3D model view.
#include "engine/controls/ctlmodel.h"

#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlinstance.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlseq.h"

namespace {

constexpr u32 DRAG_LAYER = 4;
constexpr u32 DRAG_REBUILD_MASK = 0x20;  // layer 5 rebuilt
constexpr u32 MODEL_FLAGS = 50;
constexpr float FIELD_OF_VIEW = 0.5235988f;  // 30 degrees
constexpr float FAR_PLANE = 1000;

// ---- Drag model --------------------------------------------------------------

HGrModel* DragOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<HGrModel*>(*hdr->param) : nullptr;
}

void DragSet(HGrModel* held, const HGrModel* given) {
  HandleCloseSafe(*held);
  *held = given && *given ? HandleDuplicate(*given) : nullptr;
}

// ---- 3D model view -------------------------------------------------------------

void ColourBytes(u32 word, u8 out[3]) {
  u8 bytes[4];
  std::memcpy(bytes, &word, 4);
  out[0] = bytes[0];
  out[1] = bytes[1];
  out[2] = bytes[2];
}

class C3dModel : public CtlInstance {
 public:
  ~C3dModel() override {
    ReleaseLight();
    HandleCloseSafe(m_model);
  }
  static void BaseInfo(FrameClassInfo*) {}
  void OnCreate(void*) { FrameRegisterMessage(m_frameId, FRAME_MSG_RENDER); }
  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param);

 private:
  void ReleaseLight() {
    HandleCloseSafe(m_light);
    HandleCloseSafe(m_lightZone);
    m_light = nullptr;
    m_lightZone = nullptr;
  }
  void SetLight(const Ctl3dModelLight* l);
  void Load(const char16_t* fileName);
  void Render(float seconds);

  float m_eye[3] = {0, 0, 0};
  float m_target[3] = {0, 0, 0};
  HGrLight m_light = nullptr;
  HGrLightZone m_lightZone = nullptr;
  HModel m_model = nullptr;
  ModelRenderList m_models;
};

void C3dModel::SetLight(const Ctl3dModelLight* l) {
  ReleaseLight();
  if (!l || (l->intensity == 0 && l->dualIntensity == 0))
    return;
  m_lightZone = GrLightZoneCreate(0);
  u8 colour[3], dual[3];
  ColourBytes(l->color, colour);
  ColourBytes(l->dualColor, dual);
  m_light = GrLightCreate(m_lightZone, GR_LIGHT_DIRECTIONAL, colour, l->intensity);
  GrLightSetDirection(m_light, {l->direction[0], l->direction[1], l->direction[2]}, false);
  GrLightSetDualColor(m_light, dual, l->dualIntensity);
  GrLightDisable(m_light);
}

void C3dModel::Load(const char16_t* fileName) {
  HandleCloseSafe(m_model);
  m_model = nullptr;
  m_models.clear();
  if (!fileName)
    return;
  m_model = ModelCreateEx(fileName, {0, 0, 0}, MODEL_FLAGS, nullptr);
  if (!m_model)
    return;
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  ModelRender(m_model, 0, &m_models, 0);
  if (!m_models.empty())
    GrModelSetWorldTransform(m_models[0], 0);
}

void C3dModel::Render(float seconds) {
  ASSERTMSG(m_model, "m_model");
  ASSERTMSG(m_light, "m_light");
  if (!m_model || !m_light)
    return;
  m_models.clear();
  ModelRender(m_model, seconds, &m_models, 0);
  GrTransformPush(GR_TRANSFORM_PROJECTION);
  GrTransformPush(GR_TRANSFORM_VIEW);
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformLookAt(GR_TRANSFORM_VIEW, {m_eye[0], m_eye[1], m_eye[2]},
                    {m_target[0], m_target[1], m_target[2]}, {0, 0, -1});
  FrameSetProjection(m_frameId, FIELD_OF_VIEW, FAR_PLANE, 0);
  const u32 count = u32(m_models.size());
  GrModelSetTransforms(count, m_models.data());
  GrModelSetLightZone(count, m_models.data(), m_lightZone);
  GrDeviceClear(nullptr, GR_CLEAR_DEPTH, 0);
  GrLightEnable(m_light);
  GrDevicePushFog(nullptr);
  GrDeviceSetFog(nullptr, 0, 0, 0);
  GrDeviceSetHaze(nullptr, 0, 0);
  GrDeviceRenderModels(nullptr, count, m_models.data(), 0);
  GrLightDisable(m_light);
  GrDevicePopFog(nullptr);
  GrTransformPop(GR_TRANSFORM_VIEW, 1);
  GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
}

u32 C3dModel::OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case CTL_3DMODEL_MSG_EYE:
    case CTL_3DMODEL_MSG_TARGET:
      if (const auto* p = static_cast<const float*>(msg))
        std::memcpy(hdr->msgId == CTL_3DMODEL_MSG_EYE ? m_eye : m_target, p, sizeof(m_eye));
      break;
    case CTL_3DMODEL_MSG_LIGHT:
      SetLight(static_cast<const Ctl3dModelLight*>(msg));
      break;
    case CTL_3DMODEL_MSG_MODEL:
      Load(msg ? *static_cast<const char16_t* const*>(msg) : nullptr);
      break;
    case CTL_3DMODEL_MSG_ANIMATION:
      if (const auto* p = static_cast<const u32*>(msg); p && m_model)
        ModelPlayAnimation(m_model, p[1], p[0]);
      break;
    case FRAME_MSG_RENDER:
      if (msg)
        Render(*static_cast<const float*>(msg));
      break;
    case FRAME_MSG_LAYOUT: {
      const auto* l = static_cast<const FrameLayoutMsg*>(msg);
      const float rect[4] = {0, 0, l->width, l->height};
      CLayoutArrange(&m_layout, rect);
      break;
    }
    case FRAME_MSG_MEASURE: {
      const auto* m = static_cast<const FrameMeasureMsg*>(msg);
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      float dims[2] = {0, 0};
      const float avail[2] = {m->availWidth, m->availHeight};
      CLayoutMeasure(dims, &m_layout, avail);
      if (dims[0] != 0 || dims[1] != 0) {
        m->outDims[0] = dims[0];
        m->outDims[1] = dims[1];
      }
      return result;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

}  // namespace

u32 CtlDragModelProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      FrameSetMouseFlags(hdr->frameId, 0, 0xFFFFFFFF);
      auto* held = new HGrModel(nullptr);
      *hdr->param = reinterpret_cast<unsigned_ptr>(held);
      DragSet(held, msg ? *static_cast<const HGrModel* const*>(msg) : nullptr);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      if (HGrModel* held = DragOf(hdr)) {
        HandleCloseSafe(*held);
        delete held;
      }
      *hdr->param = 0;
      return 0;
    case FRAME_MSG_PAINT_DONE: {
      HGrModel* held = DragOf(hdr);
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (held && *held && (done->invalidLayers & DRAG_REBUILD_MASK))
        FrameAddModels(hdr->frameId, 1, held, DRAG_LAYER);
      return 0;
    }
    case CTL_DRAG_MODEL_MSG_SET:
      if (HGrModel* held = DragOf(hdr)) {
        DragSet(held, static_cast<const HGrModel*>(msg));
        FrameClearContent(hdr->frameId);
      }
      return 0;
  }
  return 0;
}

u32 Ctl3dModelProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<C3dModel>(hdr, msg, param);
}

void Ctl3dModelSendMsg70(u32 frameId, const float eye[3]) {
  FrameSendMessage(frameId, CTL_3DMODEL_MSG_EYE, const_cast<float*>(eye), nullptr);
}

void Ctl3dModelSetLight(u32 frameId, u32 dualColor, float dualIntensity, const float direction[3],
                        u32 color, float intensity) {
  Ctl3dModelLight light = {
      dualColor, dualIntensity, {direction[0], direction[1], direction[2]}, color, intensity};
  FrameSendMessage(frameId, CTL_3DMODEL_MSG_LIGHT, &light, nullptr);
}

void Ctl3dModelSendMsg73(u32 frameId, const char16_t* fileName) {
  const char16_t* record[1] = {fileName};
  FrameSendMessage(frameId, CTL_3DMODEL_MSG_MODEL, record, nullptr);
}

void Ctl3dModelSendMsg74(u32 frameId, u32 a, u32 b) {
  u32 record[2] = {b, a};
  FrameSendMessage(frameId, CTL_3DMODEL_MSG_ANIMATION, record, nullptr);
}
