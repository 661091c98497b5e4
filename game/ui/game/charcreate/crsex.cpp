// The sex step of character creation: two cards with portraits of the
// character as either sex, drawn into render targets every frame.
#include <cmath>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlview.h"
#include "engine/text/text.h"
#include "game/ui/char/uicharmodel.h"
#include "game/ui/char/uichmodel.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/game/charcreate/charcreate.h"
#include "game/ui/game/charcreate/crcontext.h"
#include "game/ui/game/charcreate/crsteps.h"
#include "game/ui/game/charcreate/crstepsint.h"
#include "game/ui/uicardselect.h"

namespace {

constexpr u32 SEXES = 2;
constexpr u32 BACKGROUND_MATERIAL_FLAGS = 0x1C0;
constexpr u32 TARGET_MATERIAL_FLAGS = 384;
// The portrait's camera: from above and behind the framing point, looking
// a little below it, with a narrow field of view.
constexpr float EYE_Y = 67.06707f;
constexpr float EYE_Z = 1.401402f;
constexpr float LOOK_Z = 0.700701f;
constexpr float HALF_FOV = 0.1563035f;
constexpr float FAR_DEPTH = 1000;
constexpr float ASPECT = float(CR_SEX_TARGET_WIDTH) / float(CR_SEX_TARGET_HEIGHT);

// Shared by every sex step.
HGrTexture s_target[SEXES] = {};
HGrMaterial s_material[SEXES] = {};
u32 s_resetCount = 0;
u32 s_portraitPasses = 0;

void ReleaseTargets() {
  for (u32 i = 0; i < SEXES; ++i) {
    HandleCloseSafe(s_material[i]);
    HandleCloseSafe(s_target[i]);
    s_material[i] = nullptr;
    s_target[i] = nullptr;
  }
}

// Makes each missing target current once to prove the device can draw into
// it; a target that cannot be made current releases both.
void CreateTargets() {
  GrDeviceFlush(nullptr);
  for (u32 i = 0; i < SEXES; ++i) {
    if (!s_target[i]) {
      s_target[i] = GrTextureCreateRenderTarget(Coord2u{CR_SEX_TARGET_WIDTH, CR_SEX_TARGET_HEIGHT},
                                                false);
      const bool current = s_target[i] && GrDeviceFlush(nullptr) &&
                           GrDeviceSetRenderTarget(nullptr, s_target[i], true) &&
                           GrDeviceFlush(nullptr);
      if (!current) {
        ReleaseTargets();
        GrDeviceSetRenderTarget(nullptr, nullptr, true);
        GrDeviceFlush(nullptr);
        return;
      }
    }
    if (!s_material[i]) {
      s_material[i] = CrStepMaterial(s_target[i], TARGET_MATERIAL_FLAGS);
      ASSERTMSG(GrDeviceValidateMaterial(nullptr, s_material[i]),
                "GrDeviceValidateMaterial(NULL, s_material[i])");
    }
  }
  GrDeviceSetRenderTarget(nullptr, nullptr, true);
  GrDeviceFlush(nullptr);
  ASSERTMSG(GrDeviceValidate(nullptr), "GrDeviceValidate(NULL)");
}

class CSex : public UiCtlInstance {
 public:
  ~CSex() {
    for (u32 i = 0; i < SEXES; ++i) {
      HandleCloseSafe(m_quad[i]);
      HandleCloseSafe(m_background[i]);
    }
    ReleaseTargets();
    if (m_lights)
      UiCharModelReleaseLights();
    for (UiChModel* preview : m_preview)
      if (preview)
        UiChModelRelease(preview);
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);

  void OnCreate(void* createParam) override {
    m_context = CrStepContext(createParam);
    m_renderToTexture =
        GrDeviceExists() && (GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & CR_SEX_CAPS_RENDER_TARGET);
    if (m_renderToTexture) {
      s_resetCount = GrDeviceGetResetCount(nullptr);
      CreateTargets();
    }
    for (u32 i = 0; i < SEXES; ++i) {
      m_preview[i] = UiChModelCreate();
      UiChModelAddRef(m_preview[i]);
      m_background[i] = CrStepCardMaterial(CR_SEX_ART[i], 0, BACKGROUND_MATERIAL_FLAGS);
      m_quad[i] = BackgroundQuad(m_background[i]);
    }
    UiCharModelAddRefLights();
    m_lights = true;
    const UiCardSelectParams params = {0.4f, 0.4f * float(CR_SEX_TARGET_HEIGHT) / CR_SEX_TARGET_WIDTH,
                                       -0.2f, 0, 1.0f, 4};
    const u32 carousel = CrStepCreateCarousel(m_frame, params);
    for (u32 i = 0; i < SEXES; ++i) {
      UiCardSelectAdd add = {1, s_material[i] ? s_material[i] : m_background[i], 0, 0, 1, 1};
      FrameSendMessage(carousel, UI_CARD_MSG_ADD, &add, nullptr);
      CrStepSetCaption(carousel, i, 0, TextEncode(CR_SEX_CAPTION[i]));
    }
    if (m_context) {
      FrameSendMessage(carousel, UI_CARD_MSG_SET_SELECTION,
                       FrameMsgValue(CrContextGetSex(m_context)), nullptr);
      UpdatePreviews();
    }
    FrameRegisterMessage(m_frame, FRAME_MSG_PRE_RENDER);
    FrameRegisterMessage(m_frame, CR_MSG_PROFESSION_CHANGED);
  }
  void OnShow(void* msg) override { CrStepOnShow(m_frame, msg); }
  void OnNotify(void* msg) override {
    const UiCardSelectNotify* select = CrStepSelection(msg);
    if (!select || !m_context || select->index >= SEXES)
      return;
    CrContextSetSex(m_context, select->index);
    if (select->flag)
      FrameNotify(m_frame, CHAR_CREATE_STEP_NOTIFY_DONE, 0, 0);
  }
  void OnPreRender(void* msg) override;

  // A quad over the whole target, drawn with identity transforms.
  static HGrModel BackgroundQuad(HGrMaterial material) {
    if (!material)
      return nullptr;
    const float rect[4] = {-1, -1, 1, 1};
    HGrModel quad = GrBuildQuadModel(rect, 0, GR_QUAD_LAYOUT_UNIT, material);
    if (!quad)
      return nullptr;
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-1, -1, 1, 1}, 1);
    GrModelSetWorldTransform(quad, 0);
    GrModelSetTransforms(1, &quad);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    return quad;
  }

  void UpdatePreviews() {
    const u32 carousel = FrameGetChild(m_frame, CR_STEP_CHILD_CAROUSEL);
    u32 chapter = CrContextIsPvp(m_context) ? CrContextGetChapterIndex(m_context) + 1
                                            : CrContextGetChapter(m_context);
    if (!chapter)
      chapter = 1;
    for (u32 i = 0; i < SEXES; ++i) {
      UiChModelLoad(m_preview[i], CrContextGetSexAppearance(m_context, i));
      // Content without the composites' data has no body to dress.
      if (m_preview[i]->m_composite)
        UiChModelSetStarterItems(m_preview[i], chapter, CrContextGetSlotColor(m_context, 0));
      FrameSendMessage(carousel, UI_CARD_MSG_ENABLE, FrameMsgValue(i), nullptr);
    }
  }

  void DrawPortrait(u32 i, float dt);

  CrContext* m_context = nullptr;
  HGrModel m_quad[SEXES] = {};
  HGrMaterial m_background[SEXES] = {};
  UiChModel* m_preview[SEXES] = {};
  std::vector<HGrModel> m_list;
  std::vector<Coord3f> m_keyPoints;
  bool m_renderToTexture = false;
  bool m_lights = false;
};

void CSex::OnPreRender(void* msg) {
  if (!m_renderToTexture || !FrameIsVisible(m_frame))
    return;
  const float dt = msg ? *static_cast<const float*>(msg) : 0.0f;
  const u32 resets = GrDeviceGetResetCount(nullptr);
  if (resets != s_resetCount) {
    s_resetCount = resets;
    ReleaseTargets();
    CreateTargets();
    const u32 carousel = FrameGetChild(m_frame, CR_STEP_CHILD_CAROUSEL);
    for (u32 i = 0; i < SEXES; ++i) {
      UiCardSelectPicture picture = {i, s_material[i] ? s_material[i] : m_background[i]};
      FrameSendMessage(carousel, UI_CARD_MSG_SET_PICTURE, &picture, nullptr);
    }
  }
  if (!s_target[0])
    return;
  for (u32 i = 0; i < SEXES; ++i)
    DrawPortrait(i, dt);
}

void CSex::DrawPortrait(u32 i, float dt) {
  m_keyPoints.clear();
  UiChModelGetKeyPoints(m_preview[i], CR_SEX_KEY_POINT, &m_keyPoints, nullptr);
  const Coord3f p = m_keyPoints.empty() ? Coord3f{0, 0, 0} : m_keyPoints[0];
  GrTransformPush(GR_TRANSFORM_VIEW);
  GrTransformPush(GR_TRANSFORM_PROJECTION);
  GrTransformPush(GR_TRANSFORM_WORLD);
  const Coord3f eye = {p.x, p.y + EYE_Y, p.z + EYE_Z};
  const Coord3f look = {p.x, p.y, p.z + LOOK_Z};
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformLookAt(GR_TRANSFORM_VIEW, eye, look, {0, 0, -1});
  const float t = std::tan(HALF_FOV);
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-1000 * t, -1000 * t / ASPECT, 1000 * t, 1000 * t / ASPECT},
                     FAR_DEPTH);
  Coord3f nearPoint, farPoint;
  GrTransformUnprojectPoint(&nearPoint, 0, 0, false);
  GrTransformUnprojectPoint(&farPoint, 0, 0, true);
  Coord3f ray = {farPoint.x - nearPoint.x, farPoint.y - nearPoint.y, farPoint.z - nearPoint.z};
  const float length = std::sqrt(ray.x * ray.x + ray.y * ray.y + ray.z * ray.z);
  if (length > 0)
    ray = {ray.x / length, ray.y / length, ray.z / length};
  ModelSetView(nearPoint.x, nearPoint.y, nearPoint.z, ray.x, ray.y, ray.z);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  m_list.clear();
  UiChModelUpdate(m_preview[i], dt, &m_list);
  const bool framed = p.x != 0 || p.y != 0 || p.z != 0;
  if (framed && !m_list.empty()) {
    GrModelSetTransforms(u32(m_list.size()), m_list.data());
    UiCharModelSetLights(u32(m_list.size()), m_list.data());
  } else {
    m_list.clear();
  }
  if (m_quad[i])
    m_list.push_back(m_quad[i]);
  if (GrDeviceSetRenderTarget(nullptr, s_target[i], true)) {
    GrDeviceClear(nullptr, GR_CLEAR_DEPTH, 0);
    GrDeviceRenderModels(nullptr, u32(m_list.size()), m_list.data(), 0);
    ++s_portraitPasses;
  }
  GrDeviceSetRenderTarget(nullptr, nullptr, true);
  GrDeviceFlush(nullptr);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
  GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
  GrTransformPop(GR_TRANSFORM_VIEW, 1);
}

bool CSex::OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result) {
  (void)msg;
  (void)param;
  *result = 0;
  if (hdr->msgId != CR_MSG_PROFESSION_CHANGED)
    return false;
  CSex* self = UiCtlInstanceGetAs<CSex>(hdr);
  if (self && self->m_context)
    self->UpdatePreviews();
  return true;
}

}  // namespace

HGrTexture CrSexGetTarget(u32 index) { return index < SEXES ? s_target[index] : nullptr; }
HGrMaterial CrSexGetTargetMaterial(u32 index) {
  return index < SEXES ? s_material[index] : nullptr;
}
u32 CrSexGetPortraitPasses() { return s_portraitPasses; }

u32 CrSexProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<CSex>(hdr, msg, param);
}
