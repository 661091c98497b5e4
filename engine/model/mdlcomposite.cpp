#include "engine/model/mdlcomposite.h"

#include <limits>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "engine/model/mdlcombine.h"
#include "engine/model/mdleffectmodel.h"
#include "engine/model/mdleffects.h"
#include "engine/model/mdlevents.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdlmaterials.h"

namespace {

constexpr u32 RENDER_LAYER_COMPOSITE = 1;
constexpr u32 GEOMETRY_FLAG_COMBINED = 0x10;
constexpr u32 CREATE_COMBINED = 0x1;

// The private skeleton takes the file's skeleton afresh: combining rewrites
// the copy (bones compacted, key points sorted), never the cached record.
void CopySkeleton(const ModelSkeletonRecord& from, ModelSkeletonRecord* to) {
  const TArray<u8>& bytes = from.data.data;
  if (!bytes.Count() || MdlParseSkeleton(bytes.Ptr(), bytes.Count(), &to->data))
    MdlSkeletonClear(&to->data);
  to->data.soundPaths = from.data.soundPaths;
  to->data.lineageNames = from.data.lineageNames;
  to->data.spawnNames = from.data.spawnNames;
  // The loader may have adjusted the flags after the parse.
  to->data.skeletonFlags = from.data.skeletonFlags;
}

// A private record copying a cached skeleton record, on which it holds one
// count.
ModelSkeletonRecord* PrivateCopy(ModelSkeletonRecord* source) {
  auto* copy = new ModelSkeletonRecord();
  copy->kind = MODEL_RECORD_SKELETON;
  copy->name = source->name;
  copy->isPrivate = true;
  copy->parent = source;
  ModelFileAcquire(source);
  CopySkeleton(*source, copy);
  return copy;
}

// The private skeleton's lineage: a private copy of each of the file's
// lineage records (combining compacts their bone tables with the
// skeleton's), each holding one count on the cached record it copies.
// Copies from an earlier combine go first.
void CopyLineage(const ModelSkeletonRecord& from, ModelSkeletonRecord* to) {
  for (ModelSkeletonRecord* l : to->lineage) ModelFileRelease(l, false);
  to->lineage.clear();
  for (ModelSkeletonRecord* source : from.lineage) {
    ModelSkeletonRecord* copy = PrivateCopy(source);
    ModelFileAcquire(copy);
    to->lineage.push_back(copy);
  }
}

ModelGeometryRecord* EmptyGeometry() {
  auto* geom = new ModelGeometryRecord();
  geom->kind = MODEL_RECORD_GEOMETRY;
  geom->isPrivate = true;
  return geom;
}

// Moves the links of the old action points to the new points of the same
// key (the first one); links whose key is gone are let go.
void MoveActionPoints(ModelInstance* inst, std::vector<ModelActionPoint>* old,
                      const std::vector<u32>& oldKeys) {
  for (u32 p = 0; p < old->size(); ++p) {
    ModelActionPoint& from = (*old)[p];
    if (from.children.empty())
      continue;
    for (u32 q = 0; q < inst->actionPoints.size(); ++q) {
      if (ModelKeyPointKey(inst, q) == oldKeys[p]) {
        ModelActionPoint& to = inst->actionPoints[q];
        to.children.insert(to.children.end(), from.children.begin(), from.children.end());
        to.visible = true;
        from.children.clear();
        break;
      }
    }
    for (ModelInstance* child : from.children) ModelDropLink(inst, child);
  }
}

// The sequence slots point into the skeleton's tables, which a rebuild
// parses anew: they are kept by sequence id and found again afterwards (a
// slot whose sequence is gone stops; the main slot falls back to the first).
struct KeptSlots {
  static constexpr u32 NONE = 0xFFFFFFFF;
  u32 current = NONE, blending = NONE;
  std::vector<u32> deformers;

  static u32 Id(const ModelSeqSlot& slot) { return slot.seq ? slot.seq->id : NONE; }
  static const MdlSequence* Find(const MdlSkeleton& k, u32 id) {
    for (u32 i = 0; id != NONE && i < k.sequences.Count(); ++i)
      if (k.sequences[i].id == id)
        return &k.sequences[i];
    return nullptr;
  }
  explicit KeptSlots(const ModelInstance& inst)
      : current(Id(inst.current)), blending(Id(inst.blending)) {
    for (const ModelDeformerEntry& d : inst.deformers) deformers.push_back(Id(d.slot));
  }
  void Restore(ModelInstance* inst, std::vector<ModelDeformerEntry> kept) const {
    const MdlSkeleton& k = inst->skel->data;
    inst->current.seq = Find(k, current);
    if (!inst->current.seq)
      inst->current = k.sequences.Count() ? ModelSeqSlot{0, k.sequences[0].start, &k.sequences[0]}
                                          : ModelSeqSlot{};
    inst->blending.seq = Find(k, blending);
    if (!inst->blending.seq)
      inst->blending = ModelSeqSlot{};
    inst->deformers.clear();
    for (size_t i = 0; i < kept.size(); ++i) {
      kept[i].slot.seq = Find(k, deformers[i]);
      if (kept[i].slot.seq && kept[i].bone < k.bones.Count())
        inst->deformers.push_back(kept[i]);
    }
  }
};

}  // namespace

HModel ModelCreateFromSkeleton(const char16_t* skeletonFile, const Coord3f& position, u32 flags,
                               const HGrTexture* textures) {
  ASSERTMSG(skeletonFile, "skelFileName");
  ModelSkeletonRecord* file = nullptr;
  ModelFileLoad(skeletonFile, nullptr, &file);
  ASSERTMSG(!file->parent, "!m_parent");
  ModelSkeletonRecord* skel = PrivateCopy(file);
  CopyLineage(*file, skel);
  return ModelCreateOn(EmptyGeometry(), skel, position, flags | MODEL_CREATE_NO_FADE, textures);
}

void ModelSetGeometry(HModel model, u32 count, const char16_t* const* fileNames, u32* results) {
  ASSERTMSG(count, "geomCount");
  ASSERTMSG(fileNames, "geomFileNames");
  ModelInstance* inst = ModelFromHandle(model);
  ModelSkeletonRecord* skel = inst->skel;
  ASSERTMSG(skel->parent, "m_parent");
  if (!(skel->data.skeletonFlags & MDL_SKELETON_FLAG_COMPOSITED) && skel->IsValid()) {
    CFileRefName ref;
    FileRefName(&ref, skel->name.c_str());
    LogPrintf(2, u"Model: '%s' is not made for combining", ref.Get());
    return;
  }
  // What is rebuilt goes; links and deformers are kept aside.
  ModelMaterialsRelease(inst);
  HandleCloseSafe(inst->grModel);
  inst->grModel = nullptr;
  ModelReleaseCloths(inst);
  ModelReleaseClouds(inst);
  ModelReleaseLightnings(inst);
  ModelReleaseStreaks(inst);
  ModelReleaseLights(inst);
  ModelReleaseSounds(inst);  // the build starts the ambient sounds again
  std::vector<u32> oldKeys(inst->actionPoints.size());
  for (u32 p = 0; p < oldKeys.size(); ++p) oldKeys[p] = ModelKeyPointKey(inst, p);
  std::vector<ModelActionPoint> oldPoints = std::move(inst->actionPoints);
  inst->actionPoints.clear();
  const KeptSlots slots(*inst);
  std::vector<ModelDeformerEntry> deformers = std::move(inst->deformers);

  const auto& fileSkel = static_cast<const ModelSkeletonRecord&>(*skel->parent);
  CopySkeleton(fileSkel, skel);
  CopyLineage(fileSkel, skel);
  ModelGeometryRecord* geom = EmptyGeometry();
  ModelFileAcquire(geom);
  ModelFileRelease(inst->geom, false);
  inst->geom = geom;
  inst->state = (inst->state & ~u32(0x6)) | MDLS_BUILT;
  if (inst->state & MDLS_FADING_IN)
    inst->flags &= ~MDLI_CREATE_READY;
  if (inst->flags & CREATE_COMBINED)
    geom->data.geometryFlags |= GEOMETRY_FLAG_COMBINED;

  std::vector<ModelGeometryRecord*> files(count);
  std::vector<MdlCombineFile> in(count);
  bool allHaveComponents = true;
  for (u32 i = 0; i < count; ++i) {
    ModelFileLoad(fileNames[i], &files[i], nullptr);
    ModelFileAcquire(files[i]);
    in[i] = {fileNames[i], &files[i]->data};
    allHaveComponents = allHaveComponents && files[i]->ComponentCount();
  }
  std::vector<u32> local(count, 0);
  u32* out = results ? results : local.data();
  if (allHaveComponents) {
    bool blitSet[MDL_COMBINE_BLIT_SLOTS];
    for (u32 b = 0; b < MDL_COMBINE_BLIT_SLOTS; ++b) blitSet[b] = inst->blitTextures[b] != nullptr;
    std::vector<MdlSkeleton*> lineage;
    for (ModelSkeletonRecord* l : skel->lineage) lineage.push_back(&l->data);
    MdlCombine(&geom->data, count, in.data(), skel->name.c_str(), &skel->data, blitSet, out,
               u32(lineage.size()), lineage.data());
  } else {
    for (u32 i = 0; i < count; ++i) out[i] = 0;
  }
  for (ModelGeometryRecord* file : files) ModelFileRelease(file, false);

  slots.Restore(inst, std::move(deformers));
  // The action points (with the children moved to them) are in place before
  // the build, which links a first dressing's permanent spawn to them.
  inst->actionPoints.resize(skel->data.keyPointCount);
  for (ModelActionPoint& point : inst->actionPoints) {
    const float inf = std::numeric_limits<float>::infinity();
    point.position = {inf, inf, inf};
  }
  MoveActionPoints(inst, &oldPoints, oldKeys);

  ModelBuild(inst);
  ModelRebuildEffectModel(inst);
  GrModelSetLayer(inst->grModel, RENDER_LAYER_COMPOSITE);
  if (inst->effectModel)
    GrModelSetLayer(inst->effectModel, RENDER_LAYER_COMPOSITE);

  for (ModelActionPoint& point : inst->actionPoints)
    for (ModelInstance* child : point.children) ModelBindCloudEmitters(inst, child, true);
  inst->visibilityMask = 0xFFFFFFFF;
  inst->visibilityMaskHigh.clear();  // the tracks past 32 start shown again too
  inst->flags |= MDLI_DIRTY;
  if (inst->appliedOpacity != 255)
    inst->flags |= MDLI_MATERIALS_DIRTY;
}

void ModelSetGeometryById(HModel model, u32 count, const u32* fileIds, u32* results) {
  ASSERTMSG(fileIds, "geomFileIds");
  std::vector<std::u16string> names(count);
  std::vector<const char16_t*> pointers(count);
  for (u32 i = 0; i < count; ++i) {
    char16_t name[FILE_ID_MAX_PATH];
    FileIdToName(fileIds[i], name);
    names[i] = name;
    pointers[i] = names[i].c_str();
  }
  ModelSetGeometry(model, count, pointers.data(), results);
}
