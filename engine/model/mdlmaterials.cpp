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
#include "engine/gr/grmatconst.h"
#include "engine/gr/grtrans.h"
#include "engine/model/amet/amet.h"
#include "engine/model/mdlbytes.h"
#include "engine/model/mdlconvert.h"
#include "engine/model/mdlrecipes.h"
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

// Appends the effect layers of key K; false when the table lacks it.
bool AppendEffectLayers(const EffectTable& table, u32 key, u32 projectedIndex, ModelLayers* layers,
                        u32* contributed, ModelEffectRecord* record) {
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
    layers->Add(texture, MdlConvertBlend(l.blend), StageFlags(l.stageFlags), l.texCoordSource,
                (effectFlags & 2) ? s32(projectedIndex) : 0);
  }
  if (effectFlags & 1)
    *contributed |= 0x1000;
  if (effectFlags & 2)
    *contributed |= 0x800;
  record->flags = effectFlags;
  return true;
}

// Whether a set key is an effect key (the keys of the key table are not).
bool IsEffectKey(s32 key) {
  return key != 0 && key != MDL_SET_KEY_PARTIAL && key != MDL_SET_KEY_CLEAR_LAYER &&
         key != MDL_SET_KEY_MIP_VIEW && key != MDL_SET_KEY_COMPLEXITY;
}

struct LayeredInputs {
  ModelGeometryRecord* geom;
  u32 mtl, firstStage;
  const HGrTexture* blits;
  u32 projectedIndex, setFlags;
  u32* contributed;
};

HGrMaterial BuildLayered(const LayeredInputs& in, s32 key);

// The translucent chain's last resort: the material of key 0.
HGrMaterial PlainLayered(void* context) {
  return BuildLayered(*static_cast<const LayeredInputs*>(context), 0);
}

HGrMaterial BuildLayered(const LayeredInputs& in, s32 key) {
  const MdlGeometry& g = in.geom->data;
  const u8* record = g.layeredMtls + 8 * in.mtl;
  const u32 pixelShaderId = record[6];
  const u32 stageCount = record[7];
  // The mip-level view draws the mip-coloured reloads, without blit textures.
  const HGrTexture noBlits[MODEL_NUM_TEX_BLITIDS] = {};
  const bool mipView = key == MDL_SET_KEY_MIP_VIEW;
  const std::vector<HGrTexture>& bases = mipView ? in.geom->mipViewTexs : in.geom->baseTexs;
  const HGrTexture* blits = mipView ? noBlits : in.blits;
  ASSERT(stageCount < MDL_MAX_MTL_STAGES);
  u32 word0 = 0, word1 = 0;
  MdlConvertMaterialFlags(record[0], &word0, &word1);
  const u32 sort = MdlConvertSort(record[1] & 0x7F);
  const u32 flags = word0 | in.setFlags;
  ModelLayers layers;
  for (u32 s = 0; s < stageCount; ++s) {
    const u32 stage = in.firstStage + s;
    const std::vector<u32>& transforms = in.geom->stageTexTransforms;
    // A projected stage (negative coordinate source) always goes through
    // its texture transform.
    const s8 source = s8(g.stageSources[stage]);
    layers.Add(ModelTextureChoose(g.stagePaths[stage], ModelStageAddressing(g, stage),
                                  bases.data(), u32(bases.size()), blits, s_shared.missing),
               MdlConvertBlend(g.stageBlends[stage]),
               StageFlags(ByteGet16(g.stageFlags + 2 * stage)) | (source < 0 ? GR_TEXFLAG_TRANSFORM : 0),
               source, stage < transforms.size() ? s32(transforms[stage]) : 0);
  }
  HGrMaterial m = nullptr;
  if (key == MDL_SET_KEY_PARTIAL) {
    LayeredInputs plain = in;
    m = ModelMtlTranslucent(layers, pixelShaderId, flags, sort, PlainLayered, &plain);
  } else if (key == MDL_SET_KEY_CLEAR_LAYER) {
    m = ModelMtlExtraLayer(layers, pixelShaderId, in.setFlags, sort, s_shared.white,
                           s_shared.clear);
  } else if (mipView) {
    m = ModelMtlMipView(layers, word0, sort);
  } else {
    ModelEffectRecord effect;
    const ModelEffectRecord* found = nullptr;
    if (IsEffectKey(key) && sort != 11 && (!stageCount || layers.op[0] != 3)) {
      if (!AppendEffectLayers(TableOf(in.geom), u32(key), in.projectedIndex, &layers,
                              in.contributed, &effect)) {
        LogPrintfAnsi(1, "no effect found for 0x%x", u32(key));
        return HandleDuplicate(s_shared.missingEffect);
      }
      found = &effect;
    }
    if (!layers.count)
      return HandleDuplicate(s_shared.missingEffect);
    if (pixelShaderId == 1 || pixelShaderId == 2)
      m = ModelMtlShader(layers, flags, sort, found, false);
    else if (pixelShaderId)
      LogPrintfAnsi(2, "Model: pixel shader id %u is not known; drawn without it", pixelShaderId);
    if (!m)
      m = ModelMtlFixed(layers, flags, sort);
  }
  if (m)
    return m;
  LogPrintf(2, u"Model: material %u of '%s' could not be made; drawn white", in.mtl,
            MdlPrintableName(in.geom->name.c_str()).c_str());
  return HandleDuplicate(s_shared.missingEffect);
}

// The textures of a binary material's own texture references.
std::vector<HGrTexture> BinaryTextures(const ModelGeometryRecord* geom, u32 firstTex, u32 count,
                                       const std::vector<HGrTexture>& bases,
                                       const HGrTexture* blits) {
  const MdlGeometry& g = geom->data;
  std::vector<HGrTexture> textures;
  for (u32 t = 0; t < count; ++t) {
    const u32 ref = firstTex + t;
    textures.push_back(ModelTextureChoose(g.binaryTexPaths[ref], ModelBinaryTexAddressing(g, ref),
                                          bases.data(), u32(bases.size()), blits,
                                          s_shared.missing));
  }
  return textures;
}

// The texture transform list of a binary material: the transform of each of
// its texture references, as far as the file gives references.
std::vector<u32> BinaryTransforms(const ModelGeometryRecord* geom, u32 firstTex, u32 count) {
  const std::vector<u32>& all = geom->binaryRefTransforms;
  if (firstTex >= all.size())
    return {};
  return std::vector<u32>(all.begin() + firstTex,
                          all.begin() + std::min<size_t>(all.size(), size_t(firstTex) + count));
}

HGrMaterial CreateFromFile(const char16_t* path, const std::vector<HGrTexture>& textures,
                           const std::vector<u32>& transforms, u32 flags) {
  HGrMaterial m = GrMaterialCreateFromFile(path, u32(textures.size()), textures.data(),
                                           u32(transforms.size()), transforms.data(), flags);
  return m ? m : HandleDuplicate(s_shared.missingEffect);
}

// The binary material's key in a path table: its file (joined to the model's
// folder) relative to the art root, lower-cased. False when it is not under
// the art root.
bool RelativeKey(const char16_t* file, std::u16string* key) {
  const auto same = [](char16_t a, char16_t b) {
    const auto fold = [](char16_t c) -> char16_t {
      if (c == u'\\')
        return u'/';
      return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    };
    return fold(a) == fold(b);
  };
  const char16_t* root = ModelArtRoot();
  u32 n = 0;
  while (root[n] && file[n] && same(root[n], file[n]))
    ++n;
  if (root[n])
    return false;
  key->clear();
  for (const char16_t* c = file + n; *c; ++c)
    key->push_back(*c >= u'A' && *c <= u'Z' ? char16_t(*c + 32) : *c);
  return !key->empty();
}

struct BinaryInputs {
  ModelGeometryRecord* geom;
  u32 mtl, firstTex;
  const HGrTexture* blits;
  u32 setFlags;
};

// Builds binary material `mtl` for key K; *entry gets the override entry
// used (false when none).
HGrMaterial BuildBinary(const BinaryInputs& in, s32 key, AmetOverride* entry, bool* hasEntry) {
  *hasEntry = false;
  const MdlGeometry& g = in.geom->data;
  const u8* record = g.binaryMtls + 9 * in.mtl;
  const u32 textureCount = record[7];
  char16_t file[MODEL_MAX_PATH];
  if (!ModelResolveName(in.geom->name.c_str(), g.binaryPaths[record[1]].c_str(), file)) {
    LogPrintf(2, u"Model: binary material %u of '%s' names a file too long", in.mtl,
              MdlPrintableName(in.geom->name.c_str()).c_str());
    return HandleDuplicate(s_shared.missingEffect);
  }
  // Flags a material file's material cannot take come from a damaged file.
  u32 ownFlags = record[0];
  if (ownFlags & GR_MATERIAL_BINARY_INVALID_FLAGS) {
    LogPrintf(2, u"Model: binary material %u of '%s' has flags 0x%x a material file cannot take",
              in.mtl, MdlPrintableName(in.geom->name.c_str()).c_str(), ownFlags);
    ownFlags &= ~GR_MATERIAL_BINARY_INVALID_FLAGS;
  }
  const std::vector<u32> transforms = BinaryTransforms(in.geom, in.firstTex, textureCount);
  if (key == MDL_SET_KEY_MIP_VIEW) {
    const HGrTexture noBlits[MODEL_NUM_TEX_BLITIDS] = {};
    return CreateFromFile(
        file, BinaryTextures(in.geom, in.firstTex, textureCount, in.geom->mipViewTexs, noBlits),
        transforms, ownFlags);
  }
  const u32 flags = ownFlags | in.setFlags | (s_shaderQuality == 0 ? 0x4000 : 0);
  const std::vector<HGrTexture> own =
      BinaryTextures(in.geom, in.firstTex, textureCount, in.geom->baseTexs, in.blits);
  const EffectTable& table = TableOf(in.geom);
  if (key == 0 || !table.data)
    return CreateFromFile(file, own, transforms, flags);
  const u32 k = u32(key);
  const u32 bytes = table.bytes.Count();
  u32 effectFlags = 0, layerCount = 0;
  if (!AmetFindEffect(table.data, bytes, k, &effectFlags, nullptr, 0, &layerCount)) {
    LogPrintfAnsi(2, "no effect found for 0x%x", k);
    return HandleDuplicate(s_shared.missingEffect);
  }
  const bool byId = AmetIsById(table.data);
  u32 fileId = 0;
  std::u16string relative;
  if (byId) {
    fileId = ExtractArchiveFileId(file);
  } else if (!RelativeKey(file, &relative)) {
    LogPrintf(1, u"unable to create effect key for model %s",
              MdlPrintableName(in.geom->name.c_str()).c_str());
    return HandleDuplicate(s_shared.missingEffect);
  }
  u32 keyIndex = 0;
  AmetOverride found;
  if (!AmetFindBinaryKey(table.data, bytes, fileId, relative, &keyIndex) ||
      !AmetReadOverride(table.data, bytes, k, keyIndex, &found) ||
      (byId ? !found.fileId : found.path.empty())) {
    if (byId)
      LogPrintfAnsi(1, "binary material 0x%x lacks effect entry for for 0x%x", fileId, k);
    else
      LogPrintf(1, u"binary material '%s' lacks effect entry for 0x%x", relative.c_str(), k);
    return HandleDuplicate(s_shared.missingEffect);
  }
  std::vector<HGrTexture> textures;
  for (u32 t = 0; t < found.texKinds.size(); ++t) {
    const u32 kind = found.texKinds[t], index = found.texIndices[t];
    const u32 ref = in.firstTex + index;
    if (kind == AMET_OVERRIDE_TABLE_TEXTURE && index < table.textures.size()) {
      textures.push_back(table.textures[index]);
    } else if (kind == AMET_OVERRIDE_MODEL_TEXTURE && index < g.binaryTexCount - in.firstTex) {
      textures.push_back(ModelTextureChoose(g.binaryTexPaths[ref], ModelBinaryTexAddressing(g, ref),
                                            in.geom->baseTexs.data(),
                                            u32(in.geom->baseTexs.size()), in.blits,
                                            s_shared.missing));
    } else {
      LogPrintfAnsi(2, "Amet: override of effect 0x%x names texture %u of kind %u it does not hold",
                    k, index, kind);
      return HandleDuplicate(s_shared.missingEffect);
    }
  }
  char16_t replacement[MODEL_MAX_PATH];
  if (byId)
    FileIdToName(found.fileId, replacement);
  else
    PathCombine(replacement, ModelArtRoot(), found.path.c_str(), MODEL_MAX_PATH);
  *entry = std::move(found);
  *hasEntry = true;
  return CreateFromFile(replacement, textures, transforms, flags);
}

// The parameter range of binary material `mtl` for key K into the set's
// list: its own constants, or the material parameters its entry names.
void FillParameterRange(ModelMaterialSet* set, s32 key, u32 first, u32 own, u32 total,
                        const AmetOverride* entry) {
  std::vector<u32>& list = set->params;
  if (key == MDL_SET_KEY_CLEAR_LAYER || key == MDL_SET_KEY_COMPLEXITY)
    return;
  if (key == MDL_SET_KEY_MIP_VIEW || (!entry && key != MDL_SET_KEY_PARTIAL)) {
    for (u32 p = 0; p < own; ++p)
      list.push_back(first + p);
    return;
  }
  if (!entry)
    return;
  for (const AmetParam& p : entry->params) {
    if (p.kind != AMET_PARAM_MATERIAL)
      continue;
    const u64 index = u64(first) + p.index;
    if (index < total)
      list.push_back(u32(index));
    else if (key != MDL_SET_KEY_PARTIAL)
      list.push_back(0);
  }
}

// The shader constants an entry sets on the submodels that use it.
std::vector<ModelSetConstant> EntryConstants(const EffectTable& table, const AmetOverride& entry) {
  std::vector<ModelSetConstant> out;
  for (const AmetParam& p : entry.params) {
    if (p.kind != AMET_PARAM_CONSTANT)
      continue;
    std::string name;
    ModelSetConstant c;
    if (!AmetConstantName(table.data, table.bytes.Count(), p.name, &name) ||
        !AmetConstantValue(table.data, table.bytes.Count(), p.index, c.value))
      continue;
    c.id = GrMaterialConstRegister1(name.c_str());
    out.push_back(c);
  }
  return out;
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
      set->mtls.push_back(BuildLayered(
          {geom, m, stage, blits, projectedIndex, setFlags, &set->contributed}, key));
    stage += g.layeredMtls[8 * m + 7];
  }
  set->paramBegin.assign(g.layeredMtlCount, 0);
  set->paramEnd.assign(g.layeredMtlCount, 0);
  set->constants.resize(g.layeredMtlCount);
  u32 totalParams = 0;
  for (u32 m = 0; m < g.binaryMtlCount; ++m)
    totalParams += g.binaryMtls[9 * m + 8];
  const EffectTable& table = TableOf(geom);
  u32 effectFlags = 0, layerCount = 0;
  const bool keyInTable = key != 0 && table.data &&
                          AmetFindEffect(table.data, table.bytes.Count(), u32(key), &effectFlags,
                                         nullptr, 0, &layerCount);
  u32 tex = 0, param = 0;
  for (u32 m = 0; m < g.binaryMtlCount; ++m) {
    AmetOverride entry;
    bool hasEntry = false;
    if (key == MDL_SET_KEY_COMPLEXITY)
      set->mtls.push_back(HandleDuplicate(s_shared.flat));
    else
      set->mtls.push_back(BuildBinary({geom, m, tex, blits, setFlags}, key, &entry, &hasEntry));
    if (keyInTable && (effectFlags & 1) && key != MDL_SET_KEY_MIP_VIEW &&
        key != MDL_SET_KEY_COMPLEXITY)
      set->contributed |= 0x1000;
    set->paramBegin.push_back(u32(set->params.size()));
    FillParameterRange(set, key, param, g.binaryMtls[9 * m + 8], totalParams,
                       hasEntry ? &entry : nullptr);
    set->paramEnd.push_back(u32(set->params.size()));
    set->constants.push_back(hasEntry ? EntryConstants(table, entry)
                                      : std::vector<ModelSetConstant>{});
    tex += g.binaryMtls[9 * m + 7];
    param += g.binaryMtls[9 * m + 8];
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

// P: the texture transform projecting effect layers use, the first after
// the skeleton's texture transform animations and the reserved identity
// (geometry flag 0x4), so the layers read the transform the projection is
// stored in.
u32 ProjectedIndex(const ModelInstance* inst) {
  return inst->skel->data.texAnims.Count() +
         ((inst->geom->data.geometryFlags & MDL_GEOMETRY_FLAG_RESERVE_IDENTITY) ? 1 : 0);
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

// The shader constants of set 0's override entries on the submodels of the
// components that use them.
void ApplyConstants(ModelInstance* inst) {
  const ModelMaterialSet* set = inst->sharedSets[0];
  if (!set || !inst->grModel)
    return;
  for (u32 i = 0; i < inst->componentMaterials.size(); ++i) {
    const u32 mtl = inst->componentMaterials[i];
    if (mtl >= set->constants.size())
      continue;
    for (const ModelSetConstant& c : set->constants[mtl])
      GrModelSetSubmodelConstant(inst->grModel, i, c.id, c.value);
  }
}

// An effect that projects its layers (instance flag 0x800) gets the
// projection as texture transform P, unless the geometry reserves a
// projection transform of its own (which sits there already).
void ApplyProjection(ModelInstance* inst) {
  const u32 geometryFlags = inst->geom->data.geometryFlags;
  if (!(inst->flags & 0x800) || (geometryFlags & MDL_GEOMETRY_FLAG_RESERVE_PROJECTION) ||
      !inst->grModel)
    return;
  GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
  GrTransformTranslate(GR_TRANSFORM_TEXTURE, {0.5f, 0.5f, 0});
  GrTransformScale(GR_TRANSFORM_TEXTURE, {0.5f, -0.5f, 1});
  GrModelSetTextureTransform(inst->grModel, ProjectedIndex(inst));
}

// Effects changed: set 0 for the new key, its constants, the tint and the
// projection.
void EffectsChanged(ModelInstance* inst) {
  if (!(inst->flags & MDLI_VALID))
    return;
  GetSet0(inst);
  ApplySets(inst);
  ApplyConstants(inst);
  if (inst->flags & 0x1000)
    ApplyTint(inst);
  ApplyProjection(inst);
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
  s_purgeClock = ModelTimeAdd(s_purgeClock, units);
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
  ModelRecipesShutdown();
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
