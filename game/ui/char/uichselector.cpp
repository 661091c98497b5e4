// The character selector: the slot carousel of the selection screen with a
// rendered portrait per character card.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlview.h"
#include "game/const/const.h"
#include "game/ui/char/uichmodel.h"
#include "game/ui/char/uichselect.h"
#include "game/ui/char/uichselector.h"
#include "game/ui/char/uicharmodel.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/uicardselect.h"

namespace {

constexpr u32 CARD_FRAME_ART = 164398;
constexpr u32 STRIP_ART = 200570;
constexpr u32 TARGET_SIZE = 128;
constexpr u32 KEY_TARGET = 39456;
constexpr float FOV = 0.21055f;
constexpr float FAR_DEPTH = 1000;
constexpr u32 CAPS_RENDER_TARGET = 0x80000;
constexpr u32 DEFAULT_REGION = 7;

const u32 REGION_PICTURES[UI_CH_SELECTOR_REGIONS] = {
    164400, 164406, 164414, 164418, 164410, 164402, 164422, 164404, 164420,
    164408, 164416, 164412, 256676, 256674, 256670, 256672, 256678, 283980,
    283986, 283982, 283984, 293931, 256674, 283984, 164412, 164400, 164400};

UiChSelectorRegionProc s_regionProc = nullptr;

// A picture's layer: the texture loaded as it stands, with layer flags
// 384.
HGrMaterial OneLayerMaterial(HGrTexture texture, u32 flags, u32 sortOrder = 0) {
  const u32 op = 0, layerFlags = 384;
  return GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr, flags, sortOrder);
}

struct Card {
  HGrModel background = nullptr;
  HGrMaterial material = nullptr;
  HGrTexture texture = nullptr;
  UiChModel* preview = nullptr;
  UiCharRecord record;
  std::vector<Coord3f> keyPoints;
  std::vector<HGrModel> renderList;
};

class CSelector : public UiCtlInstance {
 public:
  ~CSelector() {
    DestroyCards();
    if (m_lights)
      UiCharModelReleaseLights();
    HandleCloseSafe(m_cardFrame);
    for (u32 i = 0; i < UI_CH_SELECTOR_TARGETS; ++i) {
      HandleCloseSafe(m_targetMaterials[i]);
      HandleCloseSafe(m_targets[i]);
    }
    HandleCloseSafe(m_stripMaterial);
    HandleCloseSafe(m_stripTexture);
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);
  void OnCreate(void*) override;
  void OnPaintDone(void* msg) override;
  void OnNotify(void* msg) override;
  void OnPreRender(void* msg) override;
  void OnShow(void* msg) override {
    if (FrameMsgValueOf(msg))
      FrameSendMessage(Carousel(), UI_CARD_MSG_RESTART_FADE, nullptr, nullptr);
  }

  u32 Carousel() const { return FrameGetChild(m_frame, 0); }
  void InitTargets();
  Card* CreateCard(const UiCharRecord& record, UiChModel* preview);
  void DestroyCard(Card* card);
  void DestroyCards() {
    for (Card* card : m_cards)
      DestroyCard(card);
    m_cards.clear();
  }
  void RenderCard(Card* card, u32 target);
  s32 IndexOf(const char16_t* name) const {
    for (size_t i = 0; i < m_cards.size(); ++i)
      if (m_cards[i] && std::u16string_view(m_cards[i]->record.name) == name)
        return s32(i);
    return -1;
  }

  std::vector<Card*> m_cards;
  HGrMaterial m_cardFrame = nullptr;
  HGrTexture m_cardFrameTexture = nullptr;
  u32 m_nextTarget = 0;
  HGrMaterial m_targetMaterials[UI_CH_SELECTOR_TARGETS] = {};
  HGrTexture m_targets[UI_CH_SELECTOR_TARGETS] = {};
  u32 m_targetsAvailable = 0;
  bool m_lights = false;  // a reference on the previews' shared lights
  HGrTexture m_stripTexture = nullptr;
  HGrMaterial m_stripMaterial = nullptr;
};

void CSelector::InitTargets() {
  m_targetsAvailable = 0;
  if (!GrDeviceExists() || !(GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & CAPS_RENDER_TARGET))
    return;
  GrDeviceFlush(nullptr);
  bool failed = false;
  for (u32 i = 0; i < UI_CH_SELECTOR_TARGETS && !failed; ++i) {
    m_targets[i] = GrTextureCreateRenderTarget(Coord2u{TARGET_SIZE, TARGET_SIZE}, false);
    if (!m_targets[i] || !GrDeviceSetRenderTarget(nullptr, m_targets[i], false) ||
        !GrDeviceFlush(nullptr)) {
      failed = true;
      break;
    }
    m_targetMaterials[i] = OneLayerMaterial(m_targets[i], 384);
  }
  GrDeviceSetRenderTarget(nullptr, nullptr, true);
  GrDeviceFlush(nullptr);
  if (failed) {
    for (u32 i = 0; i < UI_CH_SELECTOR_TARGETS; ++i) {
      HandleCloseSafe(m_targetMaterials[i]);
      HandleCloseSafe(m_targets[i]);
      m_targetMaterials[i] = nullptr;
      m_targets[i] = nullptr;
    }
    return;
  }
  m_targetsAvailable = 1;
}

void CSelector::OnCreate(void*) {
  InitTargets();
  // The portraits are lit as every character preview is.
  UiCharModelAddRefLights();
  m_lights = true;
  char16_t name[3];
  FileIdToName(CARD_FRAME_ART, name);
  m_cardFrameTexture = GrTextureCreateFromFile(name, 32);
  m_cardFrame = OneLayerMaterial(m_cardFrameTexture, 384);
  HandleCloseSafe(m_cardFrameTexture);
  m_cardFrameTexture = nullptr;
  UiCardSelectParams params = {0.4f, 0.4f, 0, 1.0f, 1.0f, 8};
  FrameCreate(m_frame, FRAME_STYLE_FILL_PARENT, 0, &UiCardSelectProc, &params, nullptr);
  FrameRegisterMessage(m_frame, FRAME_MSG_PRE_RENDER);
}

Card* CSelector::CreateCard(const UiCharRecord& record, UiChModel* preview) {
  Card* card = new Card;
  card->preview = preview;
  if (preview)
    UiChModelAddRef(preview);
  card->record = record;
  const u32 fileId = UiChSelectorRegionPicture(record);
  char16_t name[3];
  FileIdToName(fileId, name);
  card->texture = GrTextureCreateFromFile(name, 0);
  card->material = OneLayerMaterial(card->texture, 448, 1);
  const float rect[4] = {-1, -1, 1, 1};
  card->background = GrBuildQuadModel(rect, 0, GR_QUAD_LAYOUT_UNIT, card->material);
  if (card->background) {
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-1, -1, 1, 1}, 1);
    GrModelSetWorldTransform(card->background, 0);
    GrModelSetTransforms(1, &card->background);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
  }
  return card;
}

void CSelector::DestroyCard(Card* card) {
  if (!card)
    return;
  HandleCloseSafe(card->background);
  HandleCloseSafe(card->material);
  HandleCloseSafe(card->texture);
  if (card->preview)
    UiChModelRelease(card->preview);
  delete card;
}

void CSelector::OnPaintDone(void* msg) {
  const auto* paint = static_cast<const FramePaintDoneMsg*>(msg);
  if (!paint || !(paint->invalidLayers & 1))
    return;
  const float W = paint->width, H = paint->height;
  if (!m_stripMaterial) {
    char16_t name[3];
    FileIdToName(STRIP_ART, name);
    m_stripTexture = GrTextureCreateFromFile(name, 48);
    const u32 op = 7, layerFlags = 402;
    m_stripMaterial =
        GrMaterialCreate(1, &m_stripTexture, &op, &layerFlags, nullptr, nullptr, 992, 0);
  }
  std::vector<float> vertices;
  UiChSelectorStripVertices(W, H, &vertices);
  u16 indices[18] = {0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3, 4, 6, 7, 4, 7, 5};
  HGrGeoset geoset = GrGeosetCreate(8, GR_FVF_POSITION | GR_FVF_TEXCOORDS(1), vertices.data(), 18,
                                    indices, 0);
  if (!geoset)
    return;
  HHandle geometry = geoset;
  HGrModel model = GrModelCreate(1, &geometry, &m_stripMaterial, nullptr, nullptr);
  HandleClose(geoset);
  if (!model)
    return;
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrModelSetWorldTransform(model, 0);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
  FrameAddModels(m_frame, 1, &model, 0);
  HandleClose(model);
}

void CSelector::OnNotify(void* msg) {
  const auto* n = static_cast<const FrameNotifyRecord*>(msg);
  if (!n || n->childId != 0 || n->notifyId != UI_CARD_NOTIFY_SELECT || !n->param)
    return;
  const auto* sel = reinterpret_cast<const UiCardSelectNotify*>(n->param);
  ASSERTMSG(sel->index < m_cards.size(), "index < m_cards.Count()");
  if (sel->index >= m_cards.size())
    return;
  struct Selection {
    const char16_t* name;
    u32 activated;
    u32 index;
  } out = {m_cards[sel->index] ? m_cards[sel->index]->record.name : nullptr, sel->flag,
           sel->index};
  FrameNotify(m_frame, 7, 0, unsigned_ptr(&out));
}

void CSelector::RenderCard(Card* card, u32 target) {
  card->keyPoints.clear();
  Coord3f focus = {0, 0, -60};
  if (card->preview) {
    UiChModelGetKeyPoints(card->preview, KEY_TARGET, &card->keyPoints, nullptr);
    if (!card->keyPoints.empty())
      focus = card->keyPoints[0];
  }
  GrTransformPush(GR_TRANSFORM_VIEW);
  GrTransformPush(GR_TRANSFORM_PROJECTION);
  GrTransformPush(GR_TRANSFORM_WORLD);
  const Coord3f eye = {focus.x, focus.y + 77.07708f, focus.z + 27.727728f};
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformLookAt(GR_TRANSFORM_VIEW, eye, focus, {0, 0, -1});
  const float k = std::tan(FOV / 2) * FAR_DEPTH;
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-k, -k, k, k}, FAR_DEPTH);
  Coord3f centre, farPoint;
  GrTransformUnprojectPoint(&centre, 0, 0, false);
  GrTransformUnprojectPoint(&farPoint, 0, 0, true);
  Coord3f dir = {farPoint.x - centre.x, farPoint.y - centre.y, farPoint.z - centre.z};
  const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  if (len > 0)
    dir = {dir.x / len, dir.y / len, dir.z / len};
  ModelSetView(eye.x, eye.y, eye.z, dir.x, dir.y, dir.z);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  card->renderList.clear();
  if (card->preview)
    UiChModelGetModels(card->preview, &card->renderList);
  if (!card->renderList.empty()) {
    GrModelSetTransforms(u32(card->renderList.size()), card->renderList.data());
    UiCharModelSetLights(u32(card->renderList.size()), card->renderList.data());
  }
  if (card->background)
    card->renderList.push_back(card->background);
  GrDeviceFlush(nullptr);
  if (GrDeviceSetRenderTarget(nullptr, m_targets[target], true)) {
    GrDeviceClear(nullptr, GR_CLEAR_DEPTH, 0);
    GrDeviceRenderModels(nullptr, u32(card->renderList.size()), card->renderList.data(), 0);
  }
  GrDeviceSetRenderTarget(nullptr, nullptr, true);
  GrDeviceFlush(nullptr);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
  GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
  GrTransformPop(GR_TRANSFORM_VIEW, 1);
}

void CSelector::OnPreRender(void*) {
  if (!FrameIsVisible(m_frame) || !m_targetsAvailable)
    return;
  const u32 carousel = Carousel();
  for (u32 i = 0; i < m_cards.size(); ++i) {
    if (!m_cards[i])
      continue;
    u32 inView = 0;
    FrameSendMessage(carousel, UI_CARD_MSG_IN_VIEW, FrameMsgValue(i), &inView);
    if (!inView)
      continue;
    m_nextTarget = (m_nextTarget + 1) % UI_CH_SELECTOR_TARGETS;
    RenderCard(m_cards[i], m_nextTarget);
    UiCardSelectPicture picture = {i, m_targetMaterials[m_nextTarget]};
    FrameSendMessage(carousel, UI_CARD_MSG_SET_PICTURE, &picture, nullptr);
  }
}

bool CSelector::OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result) {
  *result = 0;
  if (hdr->msgId < 70 || hdr->msgId > 75)
    return false;
  CSelector* self = UiCtlInstanceGetAs<CSelector>(hdr);
  if (!self)
    return true;
  const u32 carousel = self->Carousel();
  switch (hdr->msgId) {
    case 70: {
      const auto* pair = static_cast<const UiCharSlotPair*>(msg);
      Card* card = pair && pair->record ? self->CreateCard(*pair->record, pair->preview) : nullptr;
      self->m_cards.push_back(card);
      UiCardSelectAdd add = {1, self->m_cardFrame, 0, 0, 1, 1};
      FrameSendMessage(carousel, UI_CARD_MSG_ADD, &add, nullptr);
      break;
    }
    case 71:
      FrameSendMessage(carousel, UI_CARD_MSG_CLEAR, nullptr, nullptr);
      self->DestroyCards();
      break;
    case 72: {
      const auto* name = static_cast<const char16_t*>(msg);
      if (!name) {
        FrameSendMessage(carousel, UI_CARD_MSG_SET_SELECTION, FrameMsgValue(unsigned_ptr(-1)),
                         nullptr);
      } else if (const s32 index = self->IndexOf(name); index >= 0) {
        FrameSendMessage(carousel, UI_CARD_MSG_SET_SELECTION, FrameMsgValue(u32(index)), nullptr);
      }
      break;
    }
    case 73: {
      s32 index = -1;
      FrameSendMessage(carousel, UI_CARD_MSG_GET_SELECTION, &index, nullptr);
      if (auto* out = static_cast<s32*>(param))
        *out = index;
      break;
    }
    case 74: {
      const auto* name = static_cast<const char16_t*>(msg);
      const s32 index = name ? self->IndexOf(name) : -1;
      if (index >= 0) {
        self->DestroyCard(self->m_cards[size_t(index)]);
        self->m_cards[size_t(index)] = nullptr;
        UiCardSelectPicture picture = {u32(index), self->m_cardFrame};
        FrameSendMessage(carousel, UI_CARD_MSG_SET_PICTURE, &picture, nullptr);
      }
      break;
    }
    case 75: {
      const auto* pair = static_cast<const UiCharRenamePair*>(msg);
      if (!pair)
        break;
      char16_t oldName[UI_CHAR_NAME_CHARS + 1] = {};
      std::memcpy(oldName, pair->oldName, sizeof(pair->oldName));
      const s32 index = self->IndexOf(oldName);
      if (index >= 0) {
        Card* card = self->m_cards[size_t(index)];
        std::memcpy(card->record.name, pair->newName, sizeof(pair->newName));
        card->record.name[UI_CHAR_NAME_CHARS] = 0;
      }
      break;
    }
  }
  return true;
}

}  // namespace

void UiChSelectorSetRegionProc(UiChSelectorRegionProc proc) { s_regionProc = proc; }

u32 UiChSelectorRegionPicture(const UiCharRecord& record) {
  UiChSummary summary;
  UiChSummaryInit(&summary);
  u32 converted = 0;
  if (!UiChSummaryParse(&summary, record.summaryBytes, record.summary, &converted) || converted ||
      summary.mapId >= UI_CH_SUMMARY_NO_MAP)
    return REGION_PICTURES[DEFAULT_REGION];
  u32 region = u32(-1);
  if (s_regionProc) {
    region = s_regionProc(summary.mapId);
  } else if (const ConstMissionData* mission = ConstMissionGetData(summary.mapId)) {
    region = mission->region;
  }
  return region < UI_CH_SELECTOR_REGIONS ? REGION_PICTURES[region]
                                         : REGION_PICTURES[DEFAULT_REGION];
}

void UiChSelectorStripVertices(float W, float H, std::vector<float>* out) {
  float C = 502, S = 0.98046875f;
  if (W - 502 < 502) {
    C = W / 2;
    S = C / 502;
  }
  const float top = H, bottom = H - 256;
  const float v0 = 1.0f / 512, v1 = 511.0f / 512;
  const float xs[4] = {0, C, W - C, W};
  const float us[4] = {1.0f / 1024, S, S, 0};
  out->clear();
  for (u32 k = 0; k < 4; ++k) {
    const float top5[5] = {xs[k], top, 0, us[k], v0};
    const float bottom5[5] = {xs[k], bottom, 0, us[k], v1};
    out->insert(out->end(), top5, top5 + 5);
    out->insert(out->end(), bottom5, bottom5 + 5);
  }
}

u32 UiChSelectorProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<CSelector>(hdr, msg, param);
}
