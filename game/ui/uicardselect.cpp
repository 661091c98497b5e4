// The card carousel.
#include "game/ui/uicardselect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/array.h"
#include "base/rtl/bytes.h"
#include "base/rtl/log.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/uiapi.h"

// Named after the file: the library's files compile in batches.
namespace uicardselect_impl {

constexpr float PI = 3.14159265358979f;
constexpr float CAMERA_DISTANCE = 1.3032253f;  // 1 / tan(37.5 degrees)
constexpr float HALF_TAN = 0.3836635f;         // tan(37.5 degrees) / 2
constexpr float DEFAULT_FOV = 1.308997f;
constexpr float CARD_INSET = 0.4375f;
constexpr float BORDER_INSET = 0.0234375f;
constexpr u32 BORDER_TEXTURE = 164397;
// The border's materials: shader flag 0x2 (0x1) and waiting for the
// texture (0x2). The renderer reads 0x4 as a depth-equal compare and 0x8 as
// colour writes off, so with either the border, 0.01 before the face, would
// never show.
constexpr u32 BORDER_MATERIAL_FLAGS = 0x1 | 0x2;
constexpr u32 LANGUAGE_SIMPLIFIED_CHINESE = 7;
constexpr u32 COLOUR_ENABLED = 0xFFFFFFFF;
constexpr u32 COLOUR_DISABLED = 0xFFA0A0A0;
constexpr u32 KEY_FIRST = 28, KEY_LAST = 31;

void PlaySound(u32 fileId) {
  char16_t name[3];
  FileIdToName(fileId, name);
  UiPlaySound(name, false);
}

Coord3f Sub(const Coord3f& a, const Coord3f& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Coord3f Add(const Coord3f& a, const Coord3f& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Coord3f Mul(const Coord3f& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Coord3f Cross(const Coord3f& a, const Coord3f& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Coord3f Normalise(const Coord3f& v, const Coord3f& fallback) {
  const float sq = v.x * v.x + v.y * v.y + v.z * v.z;
  if (sq < 1e-8f)
    return fallback;
  return Mul(v, 1.0f / std::sqrt(sq));
}

// The top of the world slot becomes the model's world transform, the
// current camera its transform snapshot.
void Attach(HGrModel model) {
  GrModelSetWorldTransform(model, 0);
  GrModelSetTransform(model);
}

struct Card {
  u32 flags = 0;
  HGrModel face = nullptr;
  HGrModel border = nullptr;
  HGrModel corner = nullptr;  // the carousel's corner geometry
  float rect[4] = {};
  MathSmooth1 scale = {0.1f, 1.0f, 1.0f, 0};
  float borderPhase = 0;
  std::u16string coded;
  std::u16string decoded;
  bool isDecoded = false;
  std::vector<float> glyphBoxes;  // 4 floats a box
  TArray<HGrModel> captions;
  Coord3f captionOrigin = {0, 0, 0};
  GrMatrix world = {};
};

// Vertex of the face and border quads: position and one texture set.
struct QuadVertex {
  float x, y, z, u, v;
};
constexpr GR_FVF QUAD_FVF = GR_FVF_POSITION | GR_FVF_TEXCOORDS(1);

HGrMaterial s_borderMaterial[2] = {};
HGrTexture s_borderTexture = nullptr;
u32 s_cardCount = 0;

// The shared corner model: its mesh file is read once the first card
// exists; until it has arrived (or when it is unusable) cards have no
// corners.
constexpr u32 CORNER_TEXTURE = 164307;
constexpr float CORNER_INSET = 0.18036f;
HFile s_cornerFile = nullptr;
UiCardMesh s_cornerMesh;
bool s_cornerReady = false;
HGrTexture s_cornerTextures[2] = {};
HGrMaterial s_cornerMaterial = nullptr;

HGrTexture GlowTexture() {
  u8** bits = GrImageAlloc(GR_FORMAT_ARGB_8888, Coord2u{32, 32}, 1, nullptr);
  u32* p = reinterpret_cast<u32*>(bits[0]);
  for (u32 j = 0; j < 32; ++j)
    for (u32 i = 0; i < 32; ++i) {
      const float x = (float(i) / 32 - 0.5f) * 2, y = (float(j) / 32 - 0.5f) * 2;
      const float r = std::sqrt(x * x + y * y);
      const float f = std::max(0.0f, 1 - r);
      const u32 grey = u32(std::floor(200 * f * f));
      p[j * 32 + i] = 0xFF000000u | (grey << 16) | (grey << 8) | grey;
    }
  HGrTexture texture = GrTextureCreate(bits, GR_FORMAT_ARGB_8888, Coord2u{32, 32}, 1, 0);
  GrImageFree(bits);
  return texture;
}

void CornerBuild() {
  if (!s_cornerFile || s_cornerReady || !FileIsReady(s_cornerFile))
    return;
  u32 bytes = 0;
  const void* data = FileLockData(s_cornerFile, &bytes);
  const bool ok = data && UiCardSelectParseMesh(data, bytes, &s_cornerMesh);
  if (data)
    FileUnlockData(s_cornerFile, data);
  HandleClose(s_cornerFile);
  s_cornerFile = nullptr;
  if (!ok) {
    LogPrintf(2, u"Card mesh %u is unusable; cards are drawn without corners", UI_CARD_MESH_FILE);
    return;
  }
  char16_t name[3];
  FileIdToName(CORNER_TEXTURE, name);
  s_cornerTextures[0] = GrTextureCreateFromFile(name, 0);
  s_cornerTextures[1] = GlowTexture();
  const u32 ops[2] = {0, 3};
  s_cornerMaterial = GrMaterialCreate(2, s_cornerTextures, ops, nullptr, nullptr, nullptr, 0x80, 0);
  s_cornerReady = s_cornerMaterial != nullptr;
}

// The corner geometry for a card rectangle: each vertex group moved to its
// corner, inset by CORNER_INSET (0 top left, 1 top right, 2 bottom left,
// 3 bottom right), as one geoset of position, normal and texture.
HGrGeoset CornerGeoset(const float r[4]) {
  const float corners[UI_CARD_MESH_GROUPS][2] = {{r[0] + CORNER_INSET, r[3] - CORNER_INSET},
                                                 {r[2] - CORNER_INSET, r[3] - CORNER_INSET},
                                                 {r[0] + CORNER_INSET, r[1] + CORNER_INSET},
                                                 {r[2] - CORNER_INSET, r[1] + CORNER_INSET}};
  const size_t count = s_cornerMesh.vertices.size() / UI_CARD_MESH_VERTEX_WORDS;
  std::vector<float> out(count * 8);
  for (size_t v = 0; v < count; ++v) {
    const u32* in = &s_cornerMesh.vertices[v * UI_CARD_MESH_VERTEX_WORDS];
    float f[UI_CARD_MESH_VERTEX_WORDS];
    std::memcpy(f, in, sizeof(f));
    const u32 group = std::min(in[3], UI_CARD_MESH_GROUPS - 1);
    const float moved[8] = {f[0] + corners[group][0], f[1] + corners[group][1], f[2],
                            f[4], f[5], f[6], f[7], f[8]};
    std::memcpy(&out[v * 8], moved, sizeof(moved));
  }
  std::vector<u16> indices = s_cornerMesh.indices;
  return GrGeosetCreate(u32(count), GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORD0,
                        out.data(), u32(indices.size()), indices.data(), 0);
}

void SharedArtAcquire() {
  if (s_cardCount++ != 0)
    return;
  char16_t mesh[3];
  FileIdToName(UI_CARD_MESH_FILE, mesh);
  s_cornerFile = FileOpen(mesh, FILE_OPEN_READ, nullptr);
  char16_t name[3];
  FileIdToName(BORDER_TEXTURE, name);
  s_borderTexture = GrTextureCreateFromFile(name, 0x20);
  for (u32 m = 0; m < 2; ++m) {
    const u32 op = 3;
    const u32 flags = m ? 0x300 | 0x800 : 0x300;
    s_borderMaterial[m] = GrMaterialCreate(1, &s_borderTexture, &op, &flags, nullptr, nullptr,
                                           BORDER_MATERIAL_FLAGS, 0);
  }
}

void SharedArtRelease() {
  ASSERTMSG(s_cardCount, "s_cardCount");
  if (!s_cardCount || --s_cardCount)
    return;
  for (HGrMaterial& m : s_borderMaterial) {
    HandleCloseSafe(m);
    m = nullptr;
  }
  HandleCloseSafe(s_borderTexture);
  s_borderTexture = nullptr;
  HandleCloseSafe(s_cornerFile);
  s_cornerFile = nullptr;
  s_cornerMesh = UiCardMesh();
  s_cornerReady = false;
  HandleCloseSafe(s_cornerMaterial);
  s_cornerMaterial = nullptr;
  for (HGrTexture& t : s_cornerTextures) {
    HandleCloseSafe(t);
    t = nullptr;
  }
}

HGrModel BuildFace(const float r[4], const UiCardSelectAdd& add, HGrMaterial material) {
  QuadVertex v[4] = {{r[0], r[1], -0.005f, add.u0, add.v1},
                     {r[0], r[3], -0.005f, add.u0, add.v0},
                     {r[2], r[1], -0.005f, add.u1, add.v1},
                     {r[2], r[3], -0.005f, add.u1, add.v0}};
  u16 indices[6] = {0, 1, 2, 2, 1, 3};
  HGrGeoset geoset = GrGeosetCreate(4, QUAD_FVF, v, 6, indices, 0);
  if (!geoset)
    return nullptr;
  HHandle geometry = geoset;
  HGrModel model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
  HandleClose(geoset);
  return model;
}

HGrModel BuildBorder(const float r[4]) {
  const float xs[5] = {r[0], r[2], r[2], r[0], r[0]};
  const float ys[5] = {r[3], r[3], r[1], r[1], r[3]};
  const float inX[5] = {r[0] + BORDER_INSET, r[2] - BORDER_INSET, r[2] - BORDER_INSET,
                        r[0] + BORDER_INSET, r[0] + BORDER_INSET};
  const float inY[5] = {r[3] - BORDER_INSET, r[3] - BORDER_INSET, r[1] + BORDER_INSET,
                        r[1] + BORDER_INSET, r[3] - BORDER_INSET};
  u16 indices[24] = {0, 1, 6, 0, 6, 5, 6, 1, 2, 6, 2, 7, 8, 7, 2, 8, 2, 3, 4, 9, 8, 4, 8, 3};
  HHandle geometry[2] = {};
  for (u32 ring = 0; ring < 2; ++ring) {
    QuadVertex v[10];
    const float outside = ring ? 0.0f : 0.5f, inside = ring ? 0.5f : 1.0f;
    for (u32 k = 0; k < 5; ++k) {
      v[k] = {xs[k], ys[k], -0.015f, 0.25f * float(k), outside};
      v[5 + k] = {inX[k], inY[k], -0.015f, 0.25f * float(k), inside};
    }
    geometry[ring] = GrGeosetCreate(10, QUAD_FVF, v, 24, indices, 0);
  }
  HGrModel model = nullptr;
  if (geometry[0] && geometry[1])
    model = GrModelCreate(2, geometry, s_borderMaterial, nullptr, nullptr);
  for (HHandle g : geometry)
    HandleCloseSafe(g);
  return model;
}

class CCardSelect;
// The live carousels, for the tests' look at them (UiCardSelectGetView).
std::vector<CCardSelect*> s_carousels;
void UnlistCarousel(CCardSelect* carousel) {
  s_carousels.erase(std::find(s_carousels.begin(), s_carousels.end(), carousel));
}

class CCardSelect : public UiCtlInstance {
 public:
  CCardSelect();
  ~CCardSelect() {
    ReleaseCards();
    UnlistCarousel(this);
    HandleCloseSafe(m_cornerGeoset);
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);

  void OnCreate(void* createParam) override;
  void OnKeyDown(void* msg) override;
  void OnMouseDown(void* msg) override;
  void OnMouseMove(void* msg) override {
    if (const auto* m = static_cast<const FrameMouseMsg*>(msg)) {
      m_pointer[0] = m->x;
      m_pointer[1] = m->y;
    }
  }
  void OnRender(void* msg) override;
  void OnLayout(void* msg) override;
  void OnTextReady(void* msg) override;
  void OnLanguage(void* msg) override;
  void OnPreRender(void* msg) override;

  u32 Control(u32 msgId, void* msg, void* param);

  UiCardSelectParams m_params = {};
  float m_cardRect[4] = {};
  float m_frameSize[2] = {0, 0};
  float m_pointer[2] = {0, 0};
  std::vector<Card*> m_cards;
  std::vector<MathSmooth1> m_fadeIn;
  std::vector<HGrModel> m_renderList;
  s32 m_selected = -1;
  MathSmooth1 m_scroll = {0.5f, 0, 0, 0};
  UiCardSelectArc m_arc;
  u32 m_fadePhase = 0;
  float m_fadeClock = 0;
  float m_captionBox[2] = {0, 0};
  float m_captionScale[3] = {1, 1, 1};
  HGrGeoset m_cornerGeoset = nullptr;

 private:
  u32 Count() const { return u32(m_cards.size()); }
  float Param(u32 i) const {
    return UiCardSelectCardParam(Count(), m_params.visibleCards, i, m_scroll.value);
  }
  float Aspect() const {
    return (m_frameSize[0] > 0 && m_frameSize[1] > 0) ? m_frameSize[0] / m_frameSize[1] : 1.0f;
  }
  void SetCamera();
  void PointerRay(float x, float y, Coord3f* origin, Coord3f* dir);
  void ReleaseCard(Card* card);
  void ReleaseCards();
  void BuildCaption(Card* card);
  void PlaceCard(Card* card);
  u32 Select(u32 index, u32 confirm);
  void ScrollToSelection();
};

void CCardSelect::OnCreate(void* createParam) {
  const auto* params = static_cast<const UiCardSelectParams*>(createParam ? *static_cast<void**>(createParam) : nullptr);
  ASSERTMSG(params, "msg.createParam");
  if (params)
    m_params = *params;
  ASSERTMSG(m_params.visibleCards >= 2, "m_params.visibleCards >= 2");
  if (m_params.visibleCards < 2)
    m_params.visibleCards = 2;
  if (!(m_params.textResolution > 0))
    m_params.textResolution = 1;
  m_cardRect[0] = -CARD_INSET * m_params.cardWidth;
  m_cardRect[1] = -CARD_INSET * m_params.cardHeight;
  m_cardRect[2] = CARD_INSET * m_params.cardWidth;
  m_cardRect[3] = CARD_INSET * m_params.cardHeight;
  UiCardSelectBuildArc(m_params, 1.0f, &m_arc);
  FrameRegisterMessage(m_frame, FRAME_MSG_LANGUAGE);
  FrameRegisterMessage(m_frame, FRAME_MSG_PRE_RENDER);
  FrameRegisterMessage(m_frame, FRAME_MSG_RENDER);
  for (u32 key = KEY_FIRST; key <= KEY_LAST; ++key)
    FrameAddKeyBinding(m_frame, key, 4);
}

void CCardSelect::ReleaseCard(Card* card) {
  if (!card)
    return;
  HandleCloseSafe(card->face);
  HandleCloseSafe(card->border);
  HandleCloseSafe(card->corner);
  for (u32 i = 0; i < card->captions.Count(); ++i)
    HandleCloseSafe(card->captions[i]);
  delete card;
  SharedArtRelease();
}

void CCardSelect::ReleaseCards() {
  for (Card* card : m_cards)
    ReleaseCard(card);
  m_cards.clear();
  m_fadeIn.clear();
}

void CCardSelect::SetCamera() {
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformLookAt(GR_TRANSFORM_VIEW, {0, 0, -CAMERA_DISTANCE}, {0, 0, 0}, {0, 1, 0});
  const float h = std::tan(m_arc.fieldOfView * 0.5f);
  const float a = Aspect();
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-100 * h, -100 * h / a, 100 * h, 100 * h / a}, 100);
}

void CCardSelect::PointerRay(float x, float y, Coord3f* origin, Coord3f* dir) {
  // The camera looks along +z; the normalised pointer spans the frustum.
  const float h = std::tan(m_arc.fieldOfView * 0.5f);
  const float a = Aspect();
  *origin = {0, 0, -CAMERA_DISTANCE};
  *dir = Normalise({x * h, y * h / a, 1}, {0, 0, 1});
}

void CCardSelect::BuildCaption(Card* card) {
  if (!card->isDecoded || m_frameSize[0] <= 0 || m_frameSize[1] <= 0)
    return;
  const u32 colour = (card->flags & UI_CARD_FLAG_ENABLED) ? COLOUR_ENABLED : COLOUR_DISABLED;
  TArray<HGrModel> models;
  std::vector<float> boxes;
  const bool vertical = card->flags & UI_CARD_FLAG_VERTICAL;
  const float bw = m_captionBox[0], bh = m_captionBox[1];
  FrameTextParams params = {};
  if (vertical && TextGetLanguage() == LANGUAGE_SIMPLIFIED_CHINESE) {
    // Each character alone, stacked downward.
    const float box[4] = {0, 0, bh, bw};
    float sum = 0, last[4] = {};
    for (char16_t ch : card->decoded) {
      const char16_t one[2] = {ch, 0};
      const u32 before = models.Count();
      FrameBuildText(m_frame, one, 1, box, 1, u32(-1), 64, colour, &params, &models);
      float extent[2];
      FrameMeasureText(extent, m_frame, one, 1, box, 1, u32(-1), 64, &params);
      if (models.Count() == before)
        continue;
      const float glyph[4] = {0, 0, extent[0], extent[1]};
      boxes.insert(boxes.end(), glyph, glyph + 4);
      std::memcpy(last, glyph, sizeof(last));
      sum += extent[1];
    }
    card->captionOrigin = {-(last[2] + last[0]) / 2, sum - last[3] - 0.46875f * bh,
                           -UI_CARD_CAPTION_LIFT};
  } else {
    const float box[4] = {0, 0, vertical ? bh : bw, vertical ? bw : bh};
    FrameBuildText(m_frame, card->decoded.c_str(), u32(card->decoded.size()), box, 1, u32(-1), 64,
                   colour, &params, &models);
    float extent[2];
    FrameMeasureText(extent, m_frame, card->decoded.c_str(), u32(card->decoded.size()), box, 1,
                     u32(-1), 64, &params);
    const float left = 0, right = extent[0], top = 0;
    if (!vertical)
      card->captionOrigin = {-(right + left) / 2, -top - 0.46875f * bh, -UI_CARD_CAPTION_LIFT};
    else
      card->captionOrigin = {-left - 0.46875f * bh, -top - 0.46875f * bw, -UI_CARD_CAPTION_LIFT};
  }
  for (u32 i = 0; i < card->captions.Count(); ++i)
    HandleCloseSafe(card->captions[i]);
  card->captions.Clear();
  for (u32 i = 0; i < models.Count(); ++i)
    card->captions.Push(models[i]);
  card->glyphBoxes = boxes;
}

void CCardSelect::OnLayout(void* msg) {
  const auto* layout = static_cast<const FrameLayoutMsg*>(msg);
  if (!layout)
    return;
  m_frameSize[0] = layout->width;
  m_frameSize[1] = layout->height;
  UiCardSelectBuildArc(m_params, Aspect(), &m_arc);
  // Caption box: the card rectangle measured at the arc's bulge depth.
  const float h = std::tan(m_arc.fieldOfView * 0.5f);
  const float a = Aspect();
  const float dist = m_params.arcBulgeDepth + CAMERA_DISTANCE;
  const auto ProjectX = [&](float x) { return dist > 0 ? x / (dist * h) : 0.0f; };
  const auto ProjectY = [&](float y) { return dist > 0 ? y / (dist * h / a) : 0.0f; };
  const float* r = m_cardRect;
  m_captionBox[0] =
      (ProjectX(r[2]) - ProjectX(r[0])) * 0.5f * m_frameSize[0] / m_params.textResolution;
  m_captionBox[1] =
      (ProjectY(r[3]) - ProjectY(r[1])) * 0.5f * m_frameSize[1] / m_params.textResolution;
  m_captionScale[0] = m_captionBox[0] > 0 ? (r[2] - r[0]) / m_captionBox[0] : 1;
  m_captionScale[1] = m_captionBox[1] > 0 ? (r[3] - r[1]) / m_captionBox[1] : 1;
  m_captionScale[2] = 1;
  for (Card* card : m_cards)
    BuildCaption(card);
}

void CCardSelect::OnTextReady(void* msg) {
  const auto* ready = static_cast<const FrameTextReadyMsg*>(msg);
  if (!ready || ready->requestId >= Count() || !ready->text)
    return;
  Card* card = m_cards[ready->requestId];
  card->decoded = ready->text;
  card->isDecoded = true;
  BuildCaption(card);
}

void CCardSelect::OnLanguage(void*) {
  for (u32 i = 0; i < Count(); ++i) {
    Card* card = m_cards[i];
    if (!card->isDecoded)
      continue;
    card->decoded.clear();
    card->isDecoded = false;
    FrameTextLoad(m_frame, card->coded.c_str(), i);
  }
}

void CCardSelect::PlaceCard(Card* card) {
  const float s = card->scale.value;
  if (!card->corner && s_cornerReady) {
    if (!m_cornerGeoset)
      m_cornerGeoset = CornerGeoset(m_cardRect);
    HHandle geometry = m_cornerGeoset;
    if (geometry)
      card->corner = GrModelCreate(1, &geometry, &s_cornerMaterial, nullptr, nullptr);
  }
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformLoadMatrix(GR_TRANSFORM_WORLD, card->world);
  GrTransformScaleUniform(GR_TRANSFORM_WORLD, s);
  GrTransformPush(GR_TRANSFORM_TEXTURE);
  GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
  GrTransformTranslate(GR_TRANSFORM_TEXTURE, {-card->borderPhase, 0, 0});
  if (card->face)
    Attach(card->face);
  if (card->border) {
    Attach(card->border);
    GrModelSetTextureTransform(card->border, 0);
  }
  GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
  if (card->corner) {
    // Texture space follows the position across the card.
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {0.5f, 0.5f, 0});
    GrTransformScale(GR_TRANSFORM_TEXTURE, {0.5f, -0.5f, 1});
    GrModelSetTextureTransform(card->corner, 0);
    GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
    Attach(card->corner);
  }
  if (card->captions.Count()) {
    GrTransformScale(GR_TRANSFORM_WORLD, {m_captionScale[0], m_captionScale[1], 1});
    const bool vertical = card->flags & UI_CARD_FLAG_VERTICAL;
    if (vertical && TextGetLanguage() == LANGUAGE_SIMPLIFIED_CHINESE &&
        card->glyphBoxes.size() >= 4) {
      GrTransformTranslate(GR_TRANSFORM_WORLD, card->captionOrigin);
      GrTransformTranslate(GR_TRANSFORM_WORLD,
                           {(card->glyphBoxes[2] - card->glyphBoxes[0]) / 2, 0, 0});
      for (u32 i = 0; i < card->captions.Count(); ++i) {
        const size_t b = std::min<size_t>(i * 4, card->glyphBoxes.size() - 4);
        GrTransformTranslate(GR_TRANSFORM_WORLD,
                             {0, -(card->glyphBoxes[b + 3] - card->glyphBoxes[b + 1]), 0});
        Attach(card->captions[i]);
      }
    } else {
      if (vertical)
        GrTransformRotate(GR_TRANSFORM_WORLD, -PI / 2, {0, 0, 1});
      GrTransformTranslate(GR_TRANSFORM_WORLD, card->captionOrigin);
      for (u32 i = 0; i < card->captions.Count(); ++i)
        Attach(card->captions[i]);
    }
  }
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

void CCardSelect::OnPreRender(void* msg) {
  const float dt = msg ? *static_cast<const float*>(msg) : 0.0f;
  CornerBuild();
  if (m_fadePhase < 2)
    ++m_fadePhase;
  else
    m_fadeClock += dt;
  const u32 n = Count();
  GrTransformPush(GR_TRANSFORM_VIEW);
  GrTransformPush(GR_TRANSFORM_PROJECTION);
  SetCamera();
  Coord3f origin, dir;
  PointerRay(m_pointer[0], m_pointer[1], &origin, &dir);
  MathSmoothDamp1(&m_scroll, dt);
  const u32 v = m_params.visibleCards;
  const bool over = FrameIsMouseOver(m_frame);
  if (over && std::fabs(m_scroll.value - m_scroll.target) < 0.001f) {
    const float x = m_pointer[0];
    if (x < -0.75f) {
      const float g = (-0.75f - x) * 4;
      m_scroll.value = m_scroll.target = m_scroll.value + (8.0f / float(v)) * dt * g * g;
    } else if (x > 0.75f) {
      const float g = (x - 0.75f) * 4;
      m_scroll.value = m_scroll.target = m_scroll.value - (8.0f / float(v)) * dt * g * g;
    }
  }
  UiCardSelectClampScroll(n, v, &m_scroll);
  for (u32 i = 0; i < n && i < m_fadeIn.size(); ++i) {
    const float start = n > 1 ? 0.5f * float(i) / float(n - 1) : 0.0f;
    if (m_fadePhase == 2 && m_fadeClock - start > 0) {
      MathSmoothDamp1(&m_fadeIn[i], dt);
      if (!(m_cards[i]->flags & UI_CARD_FLAG_APPEARED)) {
        m_cards[i]->flags |= UI_CARD_FLAG_APPEARED;
        PlaySound(UI_CARD_SOUND_APPEAR);
      }
    }
  }
  for (u32 i = 0; i < n; ++i) {
    Card* card = m_cards[i];
    const float t = Param(i);
    if (t < 0 || t > 1) {
      card->flags &= ~UI_CARD_FLAG_VISIBLE;
      continue;
    }
    const float fade = i < m_fadeIn.size() ? m_fadeIn[i].value : 1.0f;
    card->flags = fade > 0 ? card->flags | UI_CARD_FLAG_VISIBLE : card->flags & ~UI_CARD_FLAG_VISIBLE;
    card->scale.target = (card->flags & UI_CARD_FLAG_SELECTED)    ? 1.2f
                         : (card->flags & UI_CARD_FLAG_HIGHLIGHT) ? 1.1f
                                                                  : 1.0f;
    MathSmoothDamp1(&card->scale, dt);
    card->borderPhase += 0.5f * dt;
    card->borderPhase -= std::floor(card->borderPhase);
    Coord3f p, tangent;
    UiCardSelectEvalArc(m_arc, t, &p, &tangent);
    const Coord3f T = Normalise(tangent, {1, 0, 0});
    const Coord3f N = Normalise({-T.z, 0, T.x}, {0, 0, 1});
    const Coord3f B = Cross(N, T);
    GrMatrix& w = card->world;
    // Rows are the images of the axes (x' = x T + y B + z N + P), then the
    // flip about x by (fade - 1) x 90 degrees applied in card space first.
    const float angle = (fade - 1) * PI / 2;
    const float c = std::cos(angle), s = std::sin(angle);
    const Coord3f By = Add(Mul(B, c), Mul(N, s));
    const Coord3f Nz = Add(Mul(B, -s), Mul(N, c));
    w = {T.x, T.y, T.z, 0, By.x, By.y, By.z, 0, Nz.x, Nz.y, Nz.z, 0, 0};
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, p);
    GrTransformMultiplyAxes(GR_TRANSFORM_WORLD, {w.m00, w.m01, w.m02, 0}, {w.m10, w.m11, w.m12, 0},
                            {w.m20, w.m21, w.m22, 0});
    w = *GrTransformGetTop(GR_TRANSFORM_WORLD);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    PlaceCard(card);
    float nearest = 1e30f;
    const bool hit =
        over && card->face && GrModelIntersectRay(card->face, origin, dir, 0.01f, &nearest, 0);
    const bool lit = hit || s32(i) == m_selected;
    if (lit != bool(card->flags & UI_CARD_FLAG_HIGHLIGHT)) {
      card->flags ^= UI_CARD_FLAG_HIGHLIGHT;
      UiCardSelectNotify note = {hit ? 1u : 0u, i};
      FrameNotify(m_frame, UI_CARD_NOTIFY_HIGHLIGHT, 0, unsigned_ptr(&note));
      if (m_fadePhase != 1)
        PlaySound(UI_CARD_SOUND_HIGHLIGHT);
      if (!FrameIsValid(m_frame))
        break;
    }
  }
  GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
  GrTransformPop(GR_TRANSFORM_VIEW, 1);
}

void CCardSelect::OnRender(void*) {
  m_renderList.clear();
  for (u32 i = 0; i < Count(); ++i) {
    Card* card = m_cards[i];
    if (!(card->flags & UI_CARD_FLAG_VISIBLE))
      continue;
    if (card->face)
      m_renderList.push_back(card->face);
    for (u32 c = 0; c < card->captions.Count(); ++c)
      m_renderList.push_back(card->captions[c]);
    if (s32(i) == m_selected && card->border)
      m_renderList.push_back(card->border);
    if (card->corner)
      m_renderList.push_back(card->corner);
  }
  GrTransformPush(GR_TRANSFORM_VIEW);
  GrTransformPush(GR_TRANSFORM_PROJECTION);
  SetCamera();
  // Each card's parts take the camera with their own placement.
  for (Card* card : m_cards)
    if (card->flags & UI_CARD_FLAG_VISIBLE)
      PlaceCard(card);
  if (!m_renderList.empty()) {
    GrDeviceClear(nullptr, GR_CLEAR_DEPTH, 0);
    GrDeviceRenderModels(nullptr, u32(m_renderList.size()), m_renderList.data(), 0);
  }
  GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
  GrTransformPop(GR_TRANSFORM_VIEW, 1);
}

void CCardSelect::OnMouseDown(void* msg) {
  const auto* m = static_cast<const FrameMouseMsg*>(msg);
  if (!m)
    return;
  Coord3f origin, dir;
  PointerRay(m->x, m->y, &origin, &dir);
  for (u32 i = 0; i < Count(); ++i) {
    const float t = Param(i);
    if (t < 0 || t > 1 || !m_cards[i]->face)
      continue;
    float nearest = 1e30f;
    if (!GrModelIntersectRay(m_cards[i]->face, origin, dir, 0.01f, &nearest, 0))
      continue;
    if (m_cards[i]->flags & UI_CARD_FLAG_ENABLED)
      Select(i, m->doubleClick & 1);
    else
      FrameNotify(m_frame, UI_CARD_NOTIFY_DISABLED, i, 0);
    return;
  }
}

void CCardSelect::OnKeyDown(void* msg) {
  const auto* key = static_cast<const FrameKeyMsg*>(msg);
  if (!key || m_cards.empty() || key->key < KEY_FIRST || key->key > KEY_LAST)
    return;
  std::vector<bool> enabled(Count());
  for (u32 i = 0; i < Count(); ++i)
    enabled[i] = m_cards[i]->flags & UI_CARD_FLAG_ENABLED;
  const s32 found = UiCardSelectSearch(enabled, m_selected, key->key >= 30);
  if (found >= 0)
    Select(u32(found), 0);
}

u32 CCardSelect::Select(u32 index, u32 confirm) {
  PlaySound(UI_CARD_SOUND_SELECT);
  m_selected = s32(index);
  const u32 frame = m_frame;
  UiCardSelectNotify note = {confirm, index};
  const u32 result = FrameNotify(frame, UI_CARD_NOTIFY_SELECT, 0, unsigned_ptr(&note));
  if (confirm == 1 || !FrameIsValid(frame))
    return result;
  for (u32 i = 0; i < Count(); ++i)
    m_cards[i]->flags = i == index ? m_cards[i]->flags | UI_CARD_FLAG_SELECTED
                                   : m_cards[i]->flags & ~UI_CARD_FLAG_SELECTED;
  ScrollToSelection();
  return 0;
}

void CCardSelect::ScrollToSelection() {
  if (m_selected < 0 || u32(m_selected) >= Count())
    return;
  const u32 v = m_params.visibleCards;
  s32 first = -1;
  for (u32 i = 0; i < Count(); ++i) {
    const float t = Param(i);
    if (t >= 0 && t <= 1) {
      first = s32(i);
      break;
    }
  }
  const float s = m_scroll.value;
  const float ts = Param(u32(m_selected));
  const auto ParamOf = [&](s32 i) {
    return 0.5f - float(Count() - 1) * 0.5f / float(v - 1) + float(i) / float(v - 1) + s;
  };
  if (ts > 0.9f)
    m_scroll.target = s - (ts - ParamOf(first + s32(v) - 3));
  else if (ts < 0.1f)
    m_scroll.target = s - (ts - ParamOf(first + 1));
}

u32 CCardSelect::Control(u32 msgId, void* msg, void* param) {
  const u32 index = FrameMsgValueOf(msg);
  switch (msgId) {
    case UI_CARD_MSG_ADD: {
      const auto* add = static_cast<const UiCardSelectAdd*>(msg);
      if (!add)
        return 0;
      SharedArtAcquire();
      Card* card = new Card;
      std::memcpy(card->rect, m_cardRect, sizeof(card->rect));
      card->flags = add->enabled ? UI_CARD_FLAG_ENABLED : 0;
      card->face = BuildFace(card->rect, *add, add->material);
      card->border = BuildBorder(card->rect);
      m_cards.push_back(card);
      m_fadeIn.push_back({0.2f, 0, 1, 0});
      return 0;
    }
    case UI_CARD_MSG_CLEAR:
      ReleaseCards();
      return 0;
    case UI_CARD_MSG_DISABLE: {
      ASSERTMSG(index < Count(), "cardIndex < m_cards.Count()");
      if (index >= Count())
        return 0;
      m_cards[index]->flags &= ~UI_CARD_FLAG_ENABLED;
      BuildCaption(m_cards[index]);
      if (s32(index) == m_selected) {
        for (u32 step = 1; step <= Count(); ++step) {
          const u32 k = (index + step) % Count();
          if (m_cards[k]->flags & UI_CARD_FLAG_ENABLED) {
            Select(k, 0);
            break;
          }
        }
      }
      return 0;
    }
    case UI_CARD_MSG_ENABLE:
      ASSERTMSG(index < Count(), "cardIndex < m_cards.Count()");
      if (index < Count()) {
        m_cards[index]->flags |= UI_CARD_FLAG_ENABLED;
        BuildCaption(m_cards[index]);
      }
      return 0;
    case UI_CARD_MSG_GET_SELECTION:
      if (auto* out = static_cast<s32*>(msg))
        *out = m_selected;
      return 0;
    case UI_CARD_MSG_IN_VIEW: {
      ASSERTMSG(index < Count(), "index < m_count");
      auto* out = static_cast<u32*>(param);
      if (out) {
        const float t = index < Count() ? Param(index) : -1.0f;
        *out = (t >= 0 && t <= 1) ? 1 : 0;
      }
      return 0;
    }
    case UI_CARD_MSG_RESTART_FADE:
      ASSERTMSG(m_fadeIn.size() == m_cards.size(), "m_fadeIn.Count() == m_cards.Count()");
      m_fadePhase = 0;
      m_fadeClock = 0;
      for (MathSmooth1& f : m_fadeIn) {
        f.value = 0;
        f.target = 1;
      }
      for (Card* card : m_cards)
        card->flags &= ~UI_CARD_FLAG_APPEARED;
      return 0;
    case UI_CARD_MSG_SET_SELECTION:
      m_selected = s32(index);
      if (m_selected >= s32(Count()))
        m_selected = -1;
      ScrollToSelection();
      return 0;
    case UI_CARD_MSG_SET_PICTURE: {
      const auto* picture = static_cast<const UiCardSelectPicture*>(msg);
      ASSERTMSG(picture && picture->index < Count(), "msg.index < m_cards.Count()");
      if (picture && picture->index < Count() && m_cards[picture->index]->face)
        GrModelSetMaterial(m_cards[picture->index]->face, picture->material);
      return 0;
    }
    case UI_CARD_MSG_SET_CAPTION: {
      const auto* caption = static_cast<const UiCardSelectCaption*>(msg);
      ASSERTMSG(caption && caption->index < Count(), "msg.index < m_cards.Count()");
      if (!caption || caption->index >= Count())
        return 0;
      Card* card = m_cards[caption->index];
      card->coded = caption->codedText ? caption->codedText : u"";
      card->decoded.clear();
      card->isDecoded = false;
      card->flags = (caption->flags & 1) ? card->flags | UI_CARD_FLAG_VERTICAL
                                         : card->flags & ~UI_CARD_FLAG_VERTICAL;
      FrameTextLoad(m_frame, card->coded.c_str(), caption->index);
      return 0;
    }
  }
  return 0;
}

bool CCardSelect::OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result) {
  if (hdr->msgId == FRAME_MSG_GET_CLASS_INFO) {
    if (auto* info = static_cast<FrameClassInfo*>(msg))
      if (info->styles)
        *info->styles |= FRAME_STYLE_NORMALIZED_MOUSE;
    *result = 0;
    return true;
  }
  if (hdr->msgId < UI_CARD_MSG_ADD || hdr->msgId > UI_CARD_MSG_SET_CAPTION)
    return false;
  CCardSelect* self = UiCtlInstanceGetAs<CCardSelect>(hdr);
  *result = self ? self->Control(hdr->msgId, msg, param) : 0;
  return true;
}

CCardSelect::CCardSelect() { s_carousels.push_back(this); }

}  // namespace uicardselect_impl

bool UiCardSelectGetView(u32 frameId, UiCardSelectView* out) {
  using namespace uicardselect_impl;
  for (const CCardSelect* carousel : s_carousels) {
    if (carousel->m_frame != frameId)
      continue;
    out->params = carousel->m_params;
    out->selected = carousel->m_selected;
    out->cardFlags.clear();
    out->captionDepths.clear();
    for (const Card* card : carousel->m_cards) {
      out->cardFlags.push_back(card ? card->flags : 0);
      out->captionDepths.push_back(card ? card->captionOrigin.z : 0);
    }
    return true;
  }
  return false;
}

u32 UiCardSelectProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uicardselect_impl;
  return UiCtlInstanceProc<CCardSelect>(hdr, msg, param);
}

float UiCardSelectCardParam(u32 n, u32 v, u32 i, float s) {
  if (v < 2)
    v = 2;
  const float step = 1.0f / float(v - 1);
  return 0.5f - float(n > 0 ? n - 1 : 0) * 0.5f * step + float(i) * step + s;
}

float UiCardSelectScrollLimit(u32 n, u32 v) {
  if (v < 2)
    v = 2;
  return (float(n > 0 ? n - 1 : 0) * 0.5f - (float(v) * 0.5f - 2.0f)) / float(v - 1);
}

void UiCardSelectClampScroll(u32 n, u32 v, MathSmooth1* scroll) {
  const float limit = UiCardSelectScrollLimit(n, v);
  if (limit < 0 || n + 2 <= v) {
    scroll->value = scroll->target = 0;
  } else if (scroll->value > limit) {
    scroll->value = scroll->target = limit;
  } else if (scroll->value < -limit) {
    scroll->value = scroll->target = -limit;
  }
}

void UiCardSelectBuildArc(const UiCardSelectParams& params, float aspect, UiCardSelectArc* arc) {
  using namespace uicardselect_impl;
  if (!(aspect > 0))
    aspect = 1;
  if (2.0f / aspect > 1.2f * params.cardHeight) {
    arc->viewWidth = 2;
    arc->fieldOfView = DEFAULT_FOV;
  } else {
    arc->viewWidth = 1.2f * params.cardHeight * aspect;
    arc->fieldOfView = 2 * std::atan(arc->viewWidth * HALF_TAN);
  }
  const u32 m = params.visibleCards > 2 ? params.visibleCards - 1 : 1;
  arc->points.assign(m, Coord3f{0, 0, 0});
  const float e = 0.5f * arc->viewWidth + 0.5f * params.cardWidth;
  if (m == 1) {
    // Two visible positions leave one control point: the centre of the
    // arc, at its bulge.
    arc->points[0] = {0, 0, params.arcEndDepth + e * (params.arcBulgeDepth - params.arcEndDepth)};
    return;
  }
  for (u32 k = 0; k < m; ++k) {
    const float a = PI * float(k) / float(m - 1);
    arc->points[k] = {-e * std::cos(a), 0,
                      params.arcEndDepth + e * (params.arcBulgeDepth - params.arcEndDepth) *
                                               std::sin(a)};
  }
}

void UiCardSelectEvalArc(const UiCardSelectArc& arc, float t, Coord3f* position,
                         Coord3f* tangent) {
  using namespace uicardselect_impl;
  ASSERTMSG(t >= 0.0f && t <= 1.0f, "t >= 0.0f && t <= 1.0f");
  t = std::clamp(t, 0.0f, 1.0f);
  const u32 count = u32(arc.points.size());
  if (count <= 1) {
    *position = count ? arc.points[0] : Coord3f{0, 0, 0};
    *tangent = {1, 0, 0};
    return;
  }
  const float b = t * float(count - 1);
  const u32 i0 = u32(std::floor(b)), i1 = u32(std::ceil(b));
  ASSERTMSG(i0 < count, "i0 < count");
  ASSERTMSG(i1 < count, "i1 < count");
  const Coord3f& q0 = arc.points[i0 > 0 ? i0 - 1 : 0];
  const Coord3f& q1 = arc.points[std::min(i0, count - 1)];
  const Coord3f& q2 = arc.points[std::min(i1, count - 1)];
  const Coord3f& q3 = arc.points[std::min(i1 + 1 < count ? i1 + 1 : i1, count - 1)];
  const float u = b - float(i0);
  const Coord3f A = Mul(Add(Sub(Mul(q1, 3), q0), Sub(q3, Mul(q2, 3))), 0.5f);
  const Coord3f B = Mul(Sub(Add(Mul(q0, 2), Mul(q2, 4)), Add(Mul(q1, 5), q3)), 0.5f);
  const Coord3f C = Mul(Sub(q2, q0), 0.5f);
  const Coord3f& D = q1;
  *position = Add(Mul(Add(Mul(Add(Mul(A, u), B), u), C), u), D);
  *tangent = Add(Mul(Add(Mul(A, 3 * u), Mul(B, 2)), u), C);
}

bool UiCardSelectParseMesh(const void* data, u32 bytes, UiCardMesh* mesh) {
  const u8* p = static_cast<const u8*>(data);
  if (!p || bytes < 16 || std::memcmp(p, "QCM1", 4) != 0)
    return false;
  const u32 vertexCount = ByteGet32(p + 4), indexCount = ByteGet32(p + 8);
  const u32 groups = ByteGet32(p + 12);
  if (groups != UI_CARD_MESH_GROUPS || vertexCount == 0 || vertexCount > 0xFFFF ||
      indexCount == 0 || indexCount % 3 != 0)
    return false;
  const u64 need = 16 + u64(vertexCount) * UI_CARD_MESH_VERTEX_WORDS * 4 + u64(indexCount) * 2;
  if (need != bytes)
    return false;
  mesh->vertices.resize(size_t(vertexCount) * UI_CARD_MESH_VERTEX_WORDS);
  for (size_t i = 0; i < mesh->vertices.size(); ++i)
    mesh->vertices[i] = ByteGet32(p + 16 + 4 * i);
  for (u32 v = 0; v < vertexCount; ++v)
    if (mesh->vertices[size_t(v) * UI_CARD_MESH_VERTEX_WORDS + 3] >= groups)
      return false;
  const u8* q = p + 16 + size_t(vertexCount) * UI_CARD_MESH_VERTEX_WORDS * 4;
  mesh->indices.resize(indexCount);
  for (u32 i = 0; i < indexCount; ++i) {
    mesh->indices[i] = ByteGet16(q + 2 * i);
    if (mesh->indices[i] >= vertexCount)
      return false;
  }
  return true;
}

s32 UiCardSelectSearch(const std::vector<bool>& enabled, s32 selected, bool forward) {
  const s32 n = s32(enabled.size());
  if (n == 0)
    return -1;
  s32 at = selected;
  if (at < 0 || at >= n)
    at = forward ? n - 1 : 0;
  for (s32 step = 1; step <= n; ++step) {
    const s32 k = forward ? (at + step) % n : ((at - step) % n + n) % n;
    if (enabled[size_t(k)])
      return k;
  }
  return -1;
}
