// Character previews: composite and model, animations, fade, items, links
// and framing heights.
#include "game/ui/char/uichmodel.h"

#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/gr/grmodel.h"
#include "engine/model/mdlinfo.h"
#include "engine/model/mdlseq.h"
#include "game/char/charcli.h"
#include "game/const/const.h"

namespace {

// The composite of a preview: the previews' skeleton, the full-detail
// model, default resolution.
constexpr u32 PREVIEW_COMPOSITE_FLAGS = 3;
constexpr u32 PREVIEW_COMPOSITE_RESOLUTION = 0;
constexpr float FADE_PER_SECOND = 4.0f;
constexpr u32 RANDOM_PHASE_STEPS = 50;
constexpr u32 STARTER_TYPES = 4;
constexpr s32 HEIGHT_LOWEST = -8;
constexpr s32 HEIGHT_HIGHEST = 7;

const u32 DEFAULT_SEQUENCES[UI_CH_MODEL_SEQUENCES] = {
    0, 0x8985FC38, 0, 0x7F6FAA22, 0xC2420D5A, 0xD0EB63A4, 0x372E7A83,
};

UiChModel* s_active = nullptr;

void CloseModels(UiChModel* p) {
  for (HGrModel m : p->models)
    HandleClose(m);
  p->models.clear();
}

u32 WithHeight(u32 appearance, s32 height) {
  const u32 mask = CharCliAppearancePack(CHAR_LOOK_HEIGHT, -1);
  return (appearance & ~mask) | CharCliAppearancePack(CHAR_LOOK_HEIGHT, height);
}

// A dye choice stands for the dye word of its record (its first four
// bytes, low byte first).
u32 DyeOf(const u8* choice) {
  return u32(choice[0]) | u32(choice[1]) << 8 | u32(choice[2]) << 16 | u32(choice[3]) << 24;
}

}  // namespace

UiChModel::UiChModel() {
  for (u32 slot = 0; slot < UI_CH_MODEL_SEQUENCES; ++slot) {
    m_sequence[slot].reserve(64);
    if (DEFAULT_SEQUENCES[slot])
      m_sequence[slot].push_back(DEFAULT_SEQUENCES[slot]);
  }
  models.reserve(64);
}

UiChModel::~UiChModel() {
  if (s_active == this) {
    CompositeSetControlled(nullptr);
    s_active = nullptr;
  }
  CloseModels(this);
  if (m_linked) {
    if (m_model)
      ModelUnlink(m_model, ModelGetFileKind(m_linked), m_linked);
    HandleClose(m_linked);
  }
  HandleCloseSafe(m_composite);
  HandleCloseSafe(m_model);
}

UiChModel* UiChModelCreate() {
  return new UiChModel();
}

void UiChModelAddRef(UiChModel* preview) {
  ASSERT(preview);
  preview->m_refCount.fetch_add(1);
}

void UiChModelRelease(UiChModel* preview) {
  ASSERT(preview);
  const s32 prevCount = preview->m_refCount.fetch_sub(1);
  ASSERTMSG(prevCount, "prevCount");
  if (prevCount == 1)
    delete preview;
}

UiChModel* UiChModelGetActive() {
  return s_active;
}

void UiChModelLoad(UiChModel* p, u32 appearance) {
  p->appearance = appearance;
  if (p->m_composite && p->m_model &&
      CompositeApplyAppearance(p->m_composite, appearance, nullptr))
    return;
  HandleCloseSafe(p->m_composite);
  p->m_composite = nullptr;
  HModel model = nullptr;
  float scale = 0;
  p->m_composite = CompositeCreatePlayer(PREVIEW_COMPOSITE_FLAGS, PREVIEW_COMPOSITE_RESOLUTION,
                                         appearance, p->position, &model, &scale);
  ASSERTMSG(p->m_composite, "m_composite");
  // Only content without any composite assets leaves the composite without
  // a model: the preview then shows nothing.
  if (!model)
    LogPrintf(2, u"Character preview: no model for appearance %08X", appearance);
  if (s_active == p)
    CompositeSetControlled(p->m_composite);
  if (p->m_model) {
    // The new model takes the idle pose at once.
    HandleClose(p->m_model);
    p->m_model = model;
    if (model) {
      UiChModelPlaySequence(p, UI_CH_MODEL_SEQUENCE_IDLE, 2);
      ModelRenderList posed;
      ModelRender(model, p->time, &posed, 0);
    }
  } else {
    p->m_model = model;
    if (model)
      UiChModelPlaySequence(p, UI_CH_MODEL_SEQUENCE_IDLE, 0);
  }
  if (p->m_model)
    ModelSetPositionFacing(p->m_model, p->position, p->facing);
  CloseModels(p);
}

void UiChModelSelect(UiChModel* p) {
  s_active = p;
  CompositeSetControlled(p->m_composite);
}

void UiChModelSetPlacement(UiChModel* p, const Coord3f& position, const Coord3f& facing) {
  p->position = position;
  p->facing = facing;
  if (p->m_model)
    ModelSetPositionFacing(p->m_model, position, facing);
}

void UiChModelSetSequence(UiChModel* p, u32 slot, u32 count, const u32* ids) {
  ASSERTMSG(slot < UI_CH_MODEL_SEQUENCES, "sequence < arrsize(m_sequence)");
  if (slot >= UI_CH_MODEL_SEQUENCES)
    return;
  ASSERT(!count || ids);
  p->m_sequence[slot].assign(ids, ids + (ids ? count : 0));
}

void UiChModelPlaySequence(UiChModel* p, u32 slot, u32 playFlags) {
  ASSERTMSG(p->m_model, "m_model");
  ASSERT(slot < UI_CH_MODEL_SEQUENCES);
  if (!p->m_model || slot >= UI_CH_MODEL_SEQUENCES)
    return;
  const std::vector<u32>& ids = p->m_sequence[slot];
  const std::vector<u32>& idle = p->m_sequence[UI_CH_MODEL_SEQUENCE_IDLE];
  ASSERT(!ids.empty() || !idle.empty());
  u32 id = 0;
  if (!ids.empty())
    id = ids[RandomRange(0, u32(ids.size()))];
  else if (!idle.empty())
    id = idle[0];
  u32 count = 0;
  const u32 first = ModelFindSequence(p->m_model, id, &count);
  p->sequenceIndex = count ? first + RandomRange(0, count) : 0;
  ModelSequenceInfo info{};
  ModelGetSequenceInfo(p->m_model, p->sequenceIndex, &info);
  p->phaseScale = info.duration;
  p->time = 0;
  ModelPlaySequence(p->m_model, p->sequenceIndex, playFlags);
}

void UiChModelRandomizeStart(UiChModel* p) {
  p->flags |= UI_CH_MODEL_FLAG_RANDOMIZE;
}

void UiChModelUpdate(UiChModel* p, float dt, std::vector<HGrModel>* out) {
  CloseModels(p);
  if (!p->m_model)
    return;
  if (p->opacity != p->targetOpacity) {
    const float step = FADE_PER_SECOND * dt;
    if (p->opacity < p->targetOpacity)
      p->opacity = std::fmin(p->opacity + step, p->targetOpacity);
    else
      p->opacity = std::fmax(p->opacity - step, p->targetOpacity);
  }
  ModelSetOpacity(p->m_model, u8(std::lround(std::fmin(std::fmax(p->opacity, 0.0f), 1.0f) * 255)));
  p->time += dt;
  if (p->opacity == 0)
    return;
  float step = dt;
  if (p->flags & UI_CH_MODEL_FLAG_RANDOMIZE) {
    // Previews made together start their animations at different phases.
    p->flags &= ~UI_CH_MODEL_FLAG_RANDOMIZE;
    p->time = float(RandomGet() % RANDOM_PHASE_STEPS) * 0.01f * p->phaseScale;
    step = p->time;
  }
  ModelRenderList list;
  ModelRender(p->m_model, step, &list, 0);
  for (HGrModel m : list)
    p->models.push_back(HandleDuplicate(m));
  if (out)
    out->insert(out->end(), p->models.begin(), p->models.end());
}

void UiChModelGetModels(UiChModel* p, std::vector<HGrModel>* out) {
  ASSERTMSG(out, "models");
  if (out)
    out->insert(out->end(), p->models.begin(), p->models.end());
}

void UiChModelSetItem(UiChModel* p, u32 itemId, u32 dye, u32 itemFlags) {
  ASSERTMSG(p->m_composite, "m_composite");
  if (p->m_composite && itemId)
    CompositeSetItem(p->m_composite, itemId, dye, itemFlags);
}

void UiChModelClearItems(UiChModel* p) {
  ASSERTMSG(p->m_composite, "m_composite");
  if (p->m_composite)
    CompositeClearItems(p->m_composite);
}

void UiChModelSetStarterItems(UiChModel* p, u32 chapter, u32 dye) {
  ASSERTMSG(p->m_composite, "m_composite");
  if (!p->m_composite)
    return;
  CompositeClearItems(p->m_composite);
  u32 count = 0;
  bool offered = false;
  for (const u8* choice; (choice = ConstItemColorGetChoice(count)) != nullptr; ++count)
    offered = offered || DyeOf(choice) == dye;
  // A table without choices keeps the requested dye.
  if (!offered && count)
    dye = DyeOf(ConstItemColorGetChoice(RandomRange(0, count)));
  const u32 profession = u32(CharCliAppearanceUnpack(CHAR_LOOK_PROFESSION, p->appearance));
  for (u32 type = 0; type < STARTER_TYPES; ++type) {
    u32 itemFlags = 0;
    const u32 item = ConstItemGetStarterItems(chapter, profession, type, &itemFlags);
    if (item)
      CompositeSetItem(p->m_composite, item, dye, itemFlags);
  }
}

void UiChModelSetPart(UiChModel* p, u32 itemId, u32 index) {
  ASSERTMSG(p->m_composite, "m_composite");
  ASSERTMSG(p->m_model, "m_model");
  ASSERT(index < UI_CHAR_MODEL_SLOTS);
  if (!p->m_composite || !p->m_model || index >= UI_CHAR_MODEL_SLOTS)
    return;
  p->partItems[index] = itemId;
  UiCharModelSetComposite(p->m_composite, p->m_model, p->partItems, nullptr, index, 0);
}

void UiChModelLink(UiChModel* p, u32 fileId) {
  ASSERTMSG(!p->m_linked, "!m_linked");
  if (p->m_linked || !p->m_model)
    return;
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(fileId, name);
  HModel linked = ModelCreateEx(name, {0, 0, 0}, 0, nullptr);
  if (!linked)
    return;
  if (!ModelIsReady(linked)) {
    HandleClose(linked);
    return;
  }
  ModelLink(p->m_model, ModelGetFileKind(linked), linked, 0);
  p->m_linked = linked;
}

void UiChModelUpdateEffect(UiChModel* p) {
  if (!p->m_model)
    return;
  if (p->highlight)
    ModelAddEffect(p->m_model, UI_CH_MODEL_HIGHLIGHT_EFFECT);
  else
    ModelRemoveEffect(p->m_model, UI_CH_MODEL_HIGHLIGHT_EFFECT);
}

void UiChModelGetKeyPoints(UiChModel* p, u32 key, std::vector<Coord3f>* positions,
                           std::vector<Coord3f>* directions) {
  if (p->m_model && ModelIsReady(p->m_model))
    ModelGetKeyPoints(p->m_model, key, positions, directions);
}

float UiChModelGetScale(UiChModel* p) {
  return p->m_model ? ModelGetScale(p->m_model) : 1.0f;
}

void UiChModelQueryBounds(UiChModel* p, float heights[2], float* current) {
  ASSERT(heights);
  heights[0] = heights[1] = 0;
  if (current)
    *current = 0;
  if (!p->m_composite || !p->m_model || !ModelIsReady(p->m_model) || p->models.empty())
    return;
  float lowest = 0, highest = 0;
  CompositeApplyAppearance(p->m_composite, WithHeight(p->appearance, HEIGHT_LOWEST), &lowest);
  CompositeApplyAppearance(p->m_composite, WithHeight(p->appearance, HEIGHT_HIGHEST), &highest);
  CompositeApplyAppearance(p->m_composite, p->appearance, nullptr);
  const float centre[2] = {p->position.x, p->position.y};
  float radius = 0, z[2] = {0, 0};
  GrBoundModelsCylinder(u32(p->models.size()), p->models.data(), centre, &radius, z);
  const float h = z[1] > z[0] ? z[1] - z[0] : 0.0f;
  if (current)
    *current = h;
  const float unscaled = h / UiChModelGetScale(p);
  heights[0] = lowest * unscaled;
  heights[1] = highest * unscaled;
}
