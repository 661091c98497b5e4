#include "engine/model/mdlmaterials.h"

#include <algorithm>
#include <list>
#include <string>

#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/model/mdlapi.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grstage.h"
#include "engine/gr/grtexture.h"
#include "engine/model/amet/amet.h"
#include "engine/model/mdlconvert.h"
#include "engine/model/mdltex.h"

namespace {

constexpr u32 COLOR_MISSING = 0xFF300000;
constexpr u32 COLOR_WHITE = 0xFFFFFFFF;
constexpr u32 COLOR_CLEAR = 0x00000000;
constexpr u32 LAYER_MISSING_EFFECT = 0x400062;

struct EffectTable {
  TArray<u8> bytes;
  const u8* data = nullptr;
  std::vector<HGrTexture> textures;
  std::vector<HGrTexture> colors;
};

struct Shared {
  bool ready = false;
  HGrTexture white = nullptr, missing = nullptr, clear = nullptr;
  HGrMaterial flat = nullptr, missingEffect = nullptr;
};

EffectTable s_archiveTable, s_diskTable;
Shared s_shared;
std::list<ModelMaterialSet*> s_unused;
s32 s_purgeClock = 0;
s32 s_basicMaterials = 0;
u32 s_shaderQuality = 1;

HGrMaterial SingleLayer(HGrTexture texture, u32 op, u32 flags, u32 layerValue) {
  const u32 texFlags = layerValue;
  return GrMaterialCreate(1, &texture, &op, &texFlags, nullptr, nullptr, flags, 0);
}

void SharedCreate() {
  if (s_shared.ready)
    return;
  s_shared.white = GrTextureCreateColor(&COLOR_WHITE);
  s_shared.missing = GrTextureCreateColor(&COLOR_MISSING);
  s_shared.clear = GrTextureCreateColor(&COLOR_CLEAR);
  s_shared.flat = SingleLayer(s_shared.white, 7, 0, 26);
  s_shared.missingEffect = SingleLayer(s_shared.white, 0, 0x80, LAYER_MISSING_EFFECT);
  s_shared.ready = true;
}

void SharedDestroy() {
  for (HHandle* h :
       {reinterpret_cast<HHandle*>(&s_shared.white), reinterpret_cast<HHandle*>(&s_shared.missing),
        reinterpret_cast<HHandle*>(&s_shared.clear), reinterpret_cast<HHandle*>(&s_shared.flat),
        reinterpret_cast<HHandle*>(&s_shared.missingEffect)}) {
    HandleCloseSafe(*h);
    *h = nullptr;
  }
  s_shared.ready = false;
}

void TableRelease(EffectTable* table) {
  for (HGrTexture t : table->textures)
    HandleCloseSafe(t);
  for (HGrTexture t : table->colors)
    HandleCloseSafe(t);
  table->textures.clear();
  table->colors.clear();
  table->bytes.SetCount(0);
  table->data = nullptr;
}

void TableLoad(EffectTable* table, const char16_t* fileName) {
  AmetTextures entries;
  if (!AmetLoad(fileName, &table->bytes, &table->data) ||
      !AmetReadTextures(table->data, table->bytes.Count(), &entries)) {
    CFileRefName ref;
    FileRefName(&ref, fileName);
    LogPrintf(2, u"ModelEffectsInitialize() failed on file '%s'", ref.Get());
    table->bytes.SetCount(0);
    table->data = nullptr;
    return;
  }
  ModelArtRootRefresh();
  if (entries.byId) {
    for (u32 id : entries.ids) {
      char16_t name[FILE_ID_MAX_PATH];
      FileIdToName(id, name);
      table->textures.push_back(GrTextureCreateFromFile(name, 0));
    }
  } else {
    for (const std::u16string& path : entries.paths) {
      char16_t full[MODEL_MAX_PATH];
      PathCombine(full, ModelArtRoot(), path.c_str(), MODEL_MAX_PATH);
      table->textures.push_back(GrTextureCreateFromFile(full, 0));
    }
  }
  for (u32 c : entries.colors)
    table->colors.push_back(GrTextureCreateColor(&c));
}

const EffectTable& TableOf(const ModelGeometryRecord* geom) {
  return (geom->data.geometryFlags & MDL_GEOMETRY_FLAG_DISK_PATH) ? s_diskTable : s_archiveTable;
}

u32 SetFlagsOf(u32 instFlags) {
  u32 f = 0;
  if (!(instFlags & 0x20) && s_basicMaterials <= 0)
    f |= 2;
  if (instFlags & 0x40)
    f |= 0x1000;
  if (instFlags & 0x80)
    f |= 0x100;
  if (instFlags & 0x100)
    f |= 0x800;
  return f;
}

// Graphics stage flags of content flags. An untextured stage that names no
// argument, as a damaged file may, is drawn textured.
u32 StageFlags(u32 contentFlags) {
  u32 flags = MdlConvertStageFlags(contentFlags);
  if ((flags & GR_TEXFLAG_TEXTURE_IDENTITY) && !(flags & GR_TEXFLAG_OP_ARG_MASK))
    flags &= ~GR_TEXFLAG_TEXTURE_IDENTITY;
  return flags;
}

struct Layers {
  u32 count = 0;
  HGrTexture texture[MDL_MAX_LAYERS] = {};
  u32 op[MDL_MAX_LAYERS] = {};
  u32 flags[MDL_MAX_LAYERS] = {};
  s32 source[MDL_MAX_LAYERS] = {};
  s32 transform[MDL_MAX_LAYERS] = {};
};

// Appends the effect layers of key K; false when the table lacks it.
bool AppendEffectLayers(const EffectTable& table, u32 key, u32 projectedIndex, Layers* layers,
                        u32* contributed) {
  if (!table.data)
    return false;
  AmetLayer found[MDL_MAX_LAYERS];
  u32 effectFlags = 0, count = 0;
  if (!AmetFindEffect(table.data, table.bytes.Count(), key, &effectFlags, found, MDL_MAX_LAYERS,
                      &count))
    return false;
  for (u32 i = 0; i < count && layers->count < MDL_MAX_LAYERS; ++i) {
    const AmetLayer& l = found[i];
    // A layer without a texture reads white.
    HGrTexture texture = s_shared.white;
    if (l.texKind == AMET_TEX_COLOR && l.texIndex < table.colors.size()) {
      texture = table.colors[l.texIndex];
    } else if (l.texKind == AMET_TEX_TEXTURE && l.texIndex < table.textures.size()) {
      texture = table.textures[l.texIndex];
    } else if (l.texKind != AMET_TEX_NONE) {
      LogPrintfAnsi(2, "Amet: effect 0x%x names texture %u of kind %u it does not hold", key,
                    l.texIndex, l.texKind);
      return false;
    }
    const u32 n = layers->count++;
    layers->texture[n] = texture;
    layers->op[n] = MdlConvertBlend(l.blend);
    layers->flags[n] = StageFlags(l.stageFlags);
    layers->source[n] = l.texCoordSource;
    layers->transform[n] = (effectFlags & 2) ? s32(projectedIndex) : 0;
  }
  if (effectFlags & 1)
    *contributed |= 0x1000;
  if (effectFlags & 2)
    *contributed |= 0x800;
  return true;
}

HGrMaterial BuildLayered(ModelGeometryRecord* geom, u32 mtl, u32 firstStage, s32 key,
                         const HGrTexture* blits, u32 projectedIndex, u32 setFlags,
                         u32* contributed) {
  const MdlGeometry& g = geom->data;
  const u8* record = g.layeredMtls + 8 * mtl;
  const u32 stageCount = record[7];
  // The mip-level view draws the mip-coloured reloads, without blit textures.
  const HGrTexture noBlits[MODEL_NUM_TEX_BLITIDS] = {};
  const std::vector<HGrTexture>& bases =
      key == MDL_SET_KEY_MIP_VIEW ? geom->mipViewTexs : geom->baseTexs;
  if (key == MDL_SET_KEY_MIP_VIEW)
    blits = noBlits;
  ASSERT(stageCount < MDL_MAX_MTL_STAGES);
  u32 word0 = 0, word1 = 0;
  MdlConvertMaterialFlags(record[0], &word0, &word1);
  const u32 sort = MdlConvertSort(record[1] & 0x7F);
  Layers layers;
  for (u32 s = 0; s < stageCount; ++s) {
    const u32 stage = firstStage + s;
    const u32 n = layers.count++;
    layers.texture[n] =
        ModelTextureChoose(g.stagePaths[stage], ModelStageAddressing(g, stage), bases.data(),
                           u32(bases.size()), blits, s_shared.missing);
    layers.op[n] = MdlConvertBlend(g.stageBlends[stage]);
    layers.flags[n] = StageFlags(ByteGet16(g.stageFlags + 2 * stage));
    layers.source[n] = s8(g.stageSources[stage]);
    if (stage < geom->stageTexTransforms.size())
      layers.transform[n] = s32(geom->stageTexTransforms[stage]);
  }
  const u32 effectKey = u32(key);
  if (key == MDL_SET_KEY_CLEAR_LAYER && layers.count < MDL_MAX_LAYERS) {
    const u32 n = layers.count++;
    layers.texture[n] = s_shared.clear;
  } else if (key > MDL_SET_KEY_CLEAR_LAYER && sort != 11 && (!stageCount || layers.op[0] != 3)) {
    if (!AppendEffectLayers(TableOf(geom), effectKey, projectedIndex, &layers, contributed)) {
      LogPrintfAnsi(1, "no effect found for 0x%x", effectKey);
      return HandleDuplicate(s_shared.missingEffect);
    }
  }
  if (!layers.count)
    return HandleDuplicate(s_shared.missingEffect);
  HGrMaterial m = GrMaterialCreate(layers.count, layers.texture, layers.op, layers.flags,
                                   layers.source, layers.transform, word0 | setFlags, sort);
  return m ? m : HandleDuplicate(s_shared.missingEffect);
}

HGrMaterial BuildBinary(ModelGeometryRecord* geom, u32 mtl, u32 firstTex, const HGrTexture* blits,
                        u32 setFlags) {
  const MdlGeometry& g = geom->data;
  const u8* record = g.binaryMtls + 9 * mtl;
  std::vector<HGrTexture> textures;
  for (u32 t = 0; t < record[7]; ++t) {
    const u32 ref = firstTex + t;
    textures.push_back(ModelTextureChoose(g.binaryTexPaths[ref], ModelBinaryTexAddressing(g, ref),
                                          geom->baseTexs.data(), u32(geom->baseTexs.size()), blits,
                                          s_shared.missing));
  }
  char16_t path[MODEL_MAX_PATH];
  if (!ModelResolveName(geom->name.c_str(), g.binaryPaths[record[1]].c_str(), path))
    return HandleDuplicate(s_shared.missingEffect);
  const u32 flags = record[0] | setFlags | (s_shaderQuality == 0 ? 0x4000 : 0);
  HGrMaterial m =
      GrMaterialCreateFromFile(path, u32(textures.size()), textures.data(), 0, nullptr, flags);
  return m ? m : HandleDuplicate(s_shared.missingEffect);
}

ModelMaterialSet* BuildSet(ModelGeometryRecord* geom, s32 key, const HGrTexture* blits,
                           u32 projectedIndex, u32 setFlags) {
  auto* set = new ModelMaterialSet;
  set->geom = geom;
  set->key = key;
  std::copy(blits, blits + MODEL_NUM_TEX_BLITIDS, set->blits);
  set->setFlags = setFlags;
  const MdlGeometry& g = geom->data;
  if (key == MDL_SET_KEY_PARTIAL)
    set->contributed |= 0x20000000;
  if (key == MDL_SET_KEY_MIP_VIEW && geom->mipViewTexs.empty())
    for (const std::u16string& path : g.texturePaths)
      geom->mipViewTexs.push_back(
          ModelLoadMipViewTexture(geom->name.c_str(), path.c_str(), s_shared.white));
  u32 stage = 0;
  for (u32 m = 0; m < g.layeredMtlCount; ++m) {
    if (key == MDL_SET_KEY_COMPLEXITY)
      set->mtls.push_back(HandleDuplicate(s_shared.flat));
    else
      set->mtls.push_back(
          BuildLayered(geom, m, stage, key, blits, projectedIndex, setFlags, &set->contributed));
    stage += g.layeredMtls[8 * m + 7];
  }
  u32 tex = 0;
  for (u32 m = 0; m < g.binaryMtlCount; ++m) {
    if (key == MDL_SET_KEY_COMPLEXITY)
      set->mtls.push_back(HandleDuplicate(s_shared.flat));
    else
      set->mtls.push_back(BuildBinary(geom, m, tex, blits, setFlags));
    tex += g.binaryMtls[9 * m + 7];
  }
  return set;
}

void DestroySet(ModelMaterialSet* set) {
  ASSERT(!set->refCount);
  for (HGrMaterial m : set->mtls)
    HandleCloseSafe(m);
  std::vector<ModelMaterialSet*>& list = set->geom->materialSets;
  list.erase(std::find(list.begin(), list.end(), set));
  delete set;
}

void DestroyUnused() {
  while (!s_unused.empty()) {
    ModelMaterialSet* set = s_unused.front();
    s_unused.pop_front();
    DestroySet(set);
  }
}

void ReleaseInto(ModelMaterialSet* set, u32* instFlags) {
  if (!set)
    return;
  *instFlags &= ~set->contributed;
  ModelMaterialSetRelease(set->geom, set);
}

// The instance's borrowed handle lists follow its shared sets; a built
// instance draws with the set its opacity picks.
void ApplySets(ModelInstance* inst) {
  for (u32 k = 0; k < 2; ++k)
    inst->materialSets[k] =
        inst->sharedSets[k] ? inst->sharedSets[k]->mtls : std::vector<HGrMaterial>{};
  if (!(inst->flags & MDLI_VALID) || !inst->grModel)
    return;
  const u32 which =
      (inst->appliedOpacity == 255 || (inst->flags & MDLI_PARTIAL_KEEPS_SET0)) ? 0 : 1;
  for (u32 i = 0; i < inst->componentMaterials.size(); ++i)
    GrModelSetSubmodelMaterial(inst->grModel, i,
                               inst->materialSets[which][inst->componentMaterials[i]]);
}

u32 ProjectedIndex(const ModelInstance* inst) {
  (void)inst;
  return 0;
}

s32 Set0Key(const ModelInstance* inst) {
  if (inst->materialState == 1)
    return MDL_SET_KEY_MIP_VIEW;
  if (inst->materialState == 2)
    return MDL_SET_KEY_COMPLEXITY;
  return s32(ModelEffectKey(inst->effects));
}

void GetSet0(ModelInstance* inst) {
  ModelMaterialSetGet(inst->geom, Set0Key(inst), inst->blitTextures, ProjectedIndex(inst),
                      &inst->sharedSets[0], &inst->flags);
}

void SetGeosetAndClothColour(ModelInstance* inst, u32 colour) {
  if (!inst->grModel)
    return;
  const MdlGeometry& g = inst->geom->data;
  for (u32 i = 0; i < g.geosets.Count(); ++i)
    GrModelSetSubmodelColor(inst->grModel, i, &colour);
  const u32 firstCloth = g.geosets.Count() + u32(inst->clouds.size());
  for (u32 i = 0; i < inst->cloths.size(); ++i)
    GrModelSetSubmodelColor(inst->grModel, firstCloth + i, &colour);
}

void ApplyTint(ModelInstance* inst) {
  const float* p = inst->params[0];
  const u32 colour = 0xFF000000u | (u32(s32(255 * p[0])) & 0xFF) << 16 |
                     (u32(s32(255 * p[1])) & 0xFF) << 8 | (u32(s32(255 * p[2])) & 0xFF);
  SetGeosetAndClothColour(inst, colour);
}

// Effects changed: set 0 for the new key, then the tint.
void EffectsChanged(ModelInstance* inst) {
  if (!(inst->flags & MDLI_VALID))
    return;
  GetSet0(inst);
  ApplySets(inst);
  if (inst->flags & 0x1000)
    ApplyTint(inst);
  inst->flags |= MDLI_DIRTY;
}

}  // namespace

u32 ModelEffectKey(const u8 effects[4]) {
  return ByteGet32(effects);
}

void ModelMaterialSetGet(ModelGeometryRecord* geom, s32 key, const HGrTexture* blits,
                         u32 projectedIndex, ModelMaterialSet** set, u32* instFlags) {
  ASSERT(blits);
  SharedCreate();
  const u32 setFlags = SetFlagsOf(*instFlags);
  for (ModelMaterialSet* s : geom->materialSets) {
    if (s->key != key || s->setFlags != setFlags ||
        !std::equal(blits, blits + MODEL_NUM_TEX_BLITIDS, s->blits))
      continue;
    if (s == *set)
      return;
    if (!s->refCount)
      s_unused.remove(s);
    ++s->refCount;
    ReleaseInto(*set, instFlags);
    *set = s;
    *instFlags |= s->contributed;
    return;
  }
  ModelMaterialSet* built = BuildSet(geom, key, blits, projectedIndex, setFlags);
  geom->materialSets.push_back(built);
  ReleaseInto(*set, instFlags);
  *set = built;
  *instFlags |= built->contributed;
}

void ModelMaterialSetRelease(ModelGeometryRecord* geom, ModelMaterialSet* set) {
  ASSERT(set->refCount);
  std::vector<ModelMaterialSet*>& list = geom->materialSets;
  auto it = std::find(list.begin(), list.end(), set);
  ASSERT(it != list.end());
  list.erase(it);
  list.push_back(set);
  if (--set->refCount == 0) {
    set->releaseTime = s_purgeClock;
    s_unused.push_back(set);
  }
}

void ModelMaterialsPurge(s32 units) {
  s_purgeClock += units;
  if (s_purgeClock < 0) {
    s_purgeClock = 0;
    DestroyUnused();
    return;
  }
  while (!s_unused.empty() &&
         s_purgeClock - s_unused.front()->releaseTime >= s32(MDL_SET_KEEP_UNITS)) {
    ModelMaterialSet* set = s_unused.front();
    s_unused.pop_front();
    DestroySet(set);
  }
}

u32 ModelMaterialsUnusedCount() {
  return u32(s_unused.size());
}

void ModelMaterialsGeometryGone(ModelGeometryRecord* geom) {
  while (!geom->materialSets.empty()) {
    ModelMaterialSet* set = geom->materialSets.back();
    ASSERT(!set->refCount);
    s_unused.remove(set);
    DestroySet(set);
  }
}

void ModelMaterialsBuild(ModelInstance* inst) {
  ModelResolveTextures(inst->geom, (inst->flags & 0x80) != 0, inst->blitTextures, inst->flags);
  GetSet0(inst);
  u32 ignored = inst->flags;
  ModelMaterialSetGet(inst->geom, MDL_SET_KEY_PARTIAL, inst->blitTextures, ProjectedIndex(inst),
                      &inst->sharedSets[1], &ignored);
  ApplySets(inst);
}

void ModelMaterialsRelease(ModelInstance* inst) {
  for (ModelMaterialSet*& set : inst->sharedSets) {
    if (set)
      ModelMaterialSetRelease(inst->geom, set);
    set = nullptr;
  }
  for (std::vector<HGrMaterial>& list : inst->materialSets)
    list.clear();
}

bool ModelMaterialsAreReady(ModelInstance* inst) {
  if (s_basicMaterials > 0 || !inst->sharedSets[0])
    return true;
  const MdlGeometry& g = inst->geom->data;
  for (u32 i = 0; i < g.geosets.Count(); ++i)
    if (!GrMaterialIsReady(inst->sharedSets[0]->mtls[g.geosets[i].materialIndex]))
      return false;
  return true;
}

void ModelEffectsSetFiles(u32 archiveFileId, const char16_t* diskPath) {
  TableRelease(&s_archiveTable);
  TableRelease(&s_diskTable);
  if (archiveFileId) {
    char16_t name[FILE_ID_MAX_PATH];
    FileIdToName(archiveFileId, name);
    TableLoad(&s_archiveTable, name);
  }
  if (diskPath)
    TableLoad(&s_diskTable, diskPath);
}

void ModelSetBasicMaterials(bool on) {
  s_basicMaterials += on ? 1 : -1;
}
u32 ModelGetShaderQuality() {
  return s_shaderQuality;
}
void ModelSetShaderQuality(u32 quality) {
  if (quality == s_shaderQuality)
    return;
  s_shaderQuality = quality;
  DestroyUnused();
}

void ModelMaterialsShutdown() {
  SharedDestroy();
  TableRelease(&s_archiveTable);
  TableRelease(&s_diskTable);
  DestroyUnused();
}

// ---- The HModel side ----------------------------------------------------

void ModelSetTexture(HModel model, u32 blitId, HGrTexture texture) {
  ModelInstance* inst = ModelFromHandle(model);
  ASSERT(blitId < MODEL_NUM_TEX_BLITIDS);
  const bool built = inst->sharedSets[0] != nullptr;
  ModelMaterialsRelease(inst);
  HandleCloseSafe(inst->blitTextures[blitId]);
  inst->blitTextures[blitId] = texture ? HandleDuplicate(texture) : nullptr;
  if (!built)
    return;
  ModelMaterialsBuild(inst);
  inst->flags |= MDLI_DIRTY;
}

void ModelAddEffect(HModel model, u32 id) {
  ModelInstance* inst = ModelFromHandle(model);
  ASSERT(id <= 255);
  u32 slot = 0;
  while (slot < 4 && inst->effects[slot] > id)
    ++slot;
  if (slot == 4 || inst->effects[slot] == id)
    return;
  for (u32 k = 3; k > slot; --k)
    inst->effects[k] = inst->effects[k - 1];
  inst->effects[slot] = u8(id);
  EffectsChanged(inst);
}

void ModelRemoveEffect(HModel model, u32 id) {
  ModelInstance* inst = ModelFromHandle(model);
  ASSERT(id <= 255);
  u32 slot = 0;
  while (slot < 4 && inst->effects[slot] != id)
    ++slot;
  if (slot == 4 || !id)
    return;
  for (u32 k = slot; k < 3; ++k)
    inst->effects[k] = inst->effects[k + 1];
  inst->effects[3] = 0;
  EffectsChanged(inst);
}

u32 ModelGetEffectKey(HModel model) {
  return ModelEffectKey(ModelFromHandle(model)->effects);
}

bool ModelSetMaterialState(HModel model, u32 state) {
  if (state > 2)
    return false;
  ModelInstance* inst = ModelFromHandle(model);
  inst->materialState = state;
  if (!(inst->flags & MDLI_VALID))
    return true;
  if (state == 2)
    inst->flags &= ~0x1000u;
  GetSet0(inst);
  ApplySets(inst);
  if (state == 2) {
    inst->flags |= 0x1000;
    const MdlGeometry& g = inst->geom->data;
    const u32 n = std::min<u32>(15, inst->geom->ComponentCount());
    (void)g;
    u32 r, gr, b = 0;
    if (n <= 5) {
      r = b = 255 - 51 * n;
      gr = 255;
    } else if (n <= 10) {
      r = 51 * (n - 5);
      gr = 255;
    } else {
      r = 255;
      gr = 255 - 51 * (n - 10);
    }
    SetGeosetAndClothColour(inst, 0xFF000000u | r << 16 | gr << 8 | b);
  }
  inst->flags |= MDLI_DIRTY;
  return true;
}

void ModelSetMaterialParam(HModel model, u32 index, const float value[4]) {
  ModelInstance* inst = ModelFromHandle(model);
  ASSERT(index < 4);
  std::copy(value, value + 4, inst->params[index]);
  if (!(inst->flags & MDLI_VALID))
    return;
  if (index == 0 && (inst->flags & 0x1000))
    ApplyTint(inst);
  else
    inst->flags |= MDLI_MATERIALS_DIRTY;
}
