#include "engine/gr/grmaterial.h"

#include <bit>
#include <cstring>
#include <unordered_map>

#include "base/rtl/crc.h"
#include "base/rtl/log.h"
#include "base/rtl/propctx.h"
#include "engine/gr/grmatdata.h"

// Named after the file: the library's files compile in batches.
namespace grmaterial_impl {

// Intern tables: hash of the equality key -> records. They hold no
// references; records leave them when destroyed.
template <class T>
using InternTable = std::unordered_multimap<u32, T*>;

InternTable<CGrCollage> s_collages;
InternTable<CGrShader> s_shaders;  // every kind: the kind takes part in the key
InternTable<CGrMaterial> s_materials;
InternTable<CGrMaterial> s_binaryMaterials;

template <class T>
void Unintern(InternTable<T>& table, T* record) {
  for (auto it = table.begin(); it != table.end(); ++it) {
    if (it->second == record) {
      table.erase(it);
      return;
    }
  }
}

template <class T>
u32 HashVector(u32 hash, const std::vector<T>& values) {
  return values.empty() ? hash
                        : hash ^ HashData32(values.data(), values.size() * sizeof(T)) * 31;
}

u32 CollageHash(const std::vector<CIGrTexture*>& textures) {
  return HashVector(u32(textures.size()), textures);
}

u32 ShaderHash(const CGrShader& s) {
  u32 hash = u32(s.m_kind) * 0x9E3779B9u ^ (s.m_flags & GR_SHADER_CALLER_MASK);
  hash = HashVector(hash, s.m_ops);
  hash = HashVector(hash, s.m_texArray);
  hash = HashVector(hash, s.m_texTransform);
  hash = HashVector(hash, s.m_layerFlags);
  hash = HashVector(hash, s.m_passCounts);
  hash = HashVector(hash, s.m_records);
  hash = HashVector(hash, s.m_texTransformList);
  return hash ^ u32(reinterpret_cast<uintptr_t>(s.m_fileData) >> 4);
}

bool SameRecords(const std::vector<GrStageDef>& a, const std::vector<GrStageDef>& b) {
  return a.size() == b.size() &&
         (a.empty() || !std::memcmp(a.data(), b.data(), a.size() * sizeof(GrStageDef)));
}

bool ShadersEqual(const CGrShader& a, const CGrShader& b) {
  // Program shaders take their constant and lighting bits from material
  // flags rather than from their stages, so those bits are part of them.
  const u32 mask = a.m_kind == CGrShader::PROGRAM
                       ? GR_SHADER_CALLER_MASK | GR_SHADER_CONSTANT_ARG | GR_SHADER_DIFFUSE_ARG
                       : GR_SHADER_CALLER_MASK;
  return a.m_kind == b.m_kind && (a.m_flags & mask) == (b.m_flags & mask) &&
         a.m_ops == b.m_ops && a.m_texArray == b.m_texArray &&
         a.m_texTransform == b.m_texTransform && a.m_layerFlags == b.m_layerFlags &&
         a.m_passCounts == b.m_passCounts && SameRecords(a.m_records, b.m_records) &&
         a.m_pixelPrograms == b.m_pixelPrograms && a.m_vertexPrograms == b.m_vertexPrograms &&
         a.m_fileData == b.m_fileData && a.m_texTransformList == b.m_texTransformList;
}

u32 MaterialSortKey(const CGrMaterial& m) {
  return m.m_shader->IsBinary() ? 0 : m.m_sortOrder;
}

u32 MaterialHash(const CGrMaterial& m) {
  return u32(reinterpret_cast<uintptr_t>(m.m_collage) >> 4) * 31 ^
         u32(reinterpret_cast<uintptr_t>(m.m_shader) >> 4) ^ m.m_flags * 0x9E3779B9u ^
         MaterialSortKey(m);
}

bool MaterialsEqual(const CGrMaterial& a, const CGrMaterial& b) {
  return a.m_collage == b.m_collage && a.m_shader == b.m_shader && a.m_flags == b.m_flags &&
         MaterialSortKey(a) == MaterialSortKey(b);
}

// Shader flags of the material flags (fixed and passes kinds).
u32 MapMaterialFlags(u32 flags, u32 sortOrder) {
  u32 shader = (flags & GR_MATERIAL_DISABLE_CULLING) ? GR_SHADER_NO_CULL
               : (flags & GR_MATERIAL_STENCIL_DECREMENT) ? GR_SHADER_CULL_CW
                                                          : GR_SHADER_CULL_CCW;
  static const u32 kMap[][2] = {{0x1, 0x2},     {0x8, 0x20},       {0x10, 0x40},
                                {0x20, 0x80},   {0x40, 0x100},     {0x400, 0x20000800},
                                {0x8000, 0x20008000}};
  for (const auto& m : kMap) {
    if (flags & m[0]) shader |= m[1];
  }
  if (flags & GR_MATERIAL_STENCIL_INCREMENT) {
    shader |= 0x800000;
  } else if (flags & GR_MATERIAL_STENCIL_DECREMENT) {
    shader |= 0x1000000;
  } else if (flags & GR_MATERIAL_STENCIL_LESS) {
    shader |= 0x2000000;
  } else if (flags & 0x10000) {
    shader |= 0x10000;
  }
  if (sortOrder == 1) shader |= GR_SHADER_SORT_FIRST;
  return shader;
}

bool IsLoad(u32 op) {
  return op <= 2;
}

// Flags derived from the layers of a new fixed shader.
void DeriveFixedFlags(CGrShader& s) {
  const u32 n = u32(s.m_ops.size());
  s32 highArray = -1;
  s32 highTransform = -1;
  bool someLayerLacksHighRef = false;
  for (u32 i = 0; i < n; ++i) {
    const u32 f = s.m_layerFlags[i];
    if (s.m_texArray[i] > highArray) highArray = s.m_texArray[i];
    if ((f & GR_TEXFLAG_TRANSFORM) && s.m_texTransform[i] > highTransform)
      highTransform = s.m_texTransform[i];
    if (s.m_texArray[i] == -2 || s.m_texArray[i] == -3) s.m_flags |= GR_SHADER_GENERATED_COORDS;
    if (f & GR_TEXFLAG_DXTL) {
      s.m_flags |= GR_SHADER_DXTL;
    } else if (f & (GR_TEXFLAG_CONSTANT_COLOR_ARG | GR_TEXFLAG_CONSTANT_ALPHA_ARG)) {
      s.m_flags |= GR_SHADER_CONSTANT_ARG;
    }
    if (f & (GR_TEXFLAG_DIFFUSE_COLOR_ARG | GR_TEXFLAG_DIFFUSE_ALPHA_ARG))
      s.m_flags |= GR_SHADER_DIFFUSE_ARG;
    if (!(f & GR_TEXFLAG_HIGH_ALPHA_REF)) someLayerLacksHighRef = true;
    if (f & GR_TEXFLAG_PASS_BREAK) s.m_flags |= GR_SHADER_DEPTH_BIAS;
  }
  s.m_texArrayRange = u32(highArray + 1);
  s.m_texTransformRange = u32(highTransform + 1);
  const u32 base = s.m_ops[0];
  if (base != GR_TEXOP_LOAD) s.m_flags |= GR_SHADER_OVERLAY;
  const u32 top = s.m_ops[n - 1];
  if (!IsLoad(base) && top != 1 && top != 2 && someLayerLacksHighRef) {
    s.m_flags |= GR_SHADER_TRANSLUCENT;
    bool ordered = base != 3 && base != 13;
    for (u32 i = 1; i < n; ++i) ordered |= s.m_ops[i] != base;
    if (ordered) s.m_flags |= GR_SHADER_ORDERED;
  }
}

// Flags derived from the records of a new passes shader.
void DerivePassesFlags(CGrShader& s) {
  s32 highArray = -1;
  s32 highTransform = -1;
  u32 arrayBits = 0;
  bool anyOpaquePass = false;
  for (const GrStageDef& r : s.m_records) {
    if (r.alphaOp == GR_TEXOPS) {
      if (r.colorOp == 0) anyOpaquePass = true;
      continue;
    }
    if (r.texArray > highArray) highArray = r.texArray;
    if (r.texArray >= 0 && r.texArray < 32) arrayBits |= 1u << r.texArray;
    if ((r.texFlags & GR_TEXFLAG_TRANSFORM) && r.texTransform > highTransform)
      highTransform = r.texTransform;
    if (r.colorOp == 23 || r.alphaOp == 23) s.m_flags |= GR_SHADER_BUMP_ENV;
    if (r.texArray == -2 || r.texArray == -3) s.m_flags |= GR_SHADER_GENERATED_COORDS;
    if (r.argFlags & 0x30C) s.m_flags |= GR_SHADER_CONSTANT_ARG;
    if (r.argFlags & 0xC30) s.m_flags |= GR_SHADER_DIFFUSE_ARG;
  }
  s.m_texArrayRange = u32(highArray + 1);
  s.m_texTransformRange = u32(highTransform + 1);
  ASSERTMSG(s.m_texArrayRange >= 32 || (1u << s.m_texArrayRange) - 1 == arrayBits,
            "(1u << m_texArrayRange) - 1 == texArrayBits");
  if (!anyOpaquePass) s.m_flags |= GR_SHADER_OVERLAY;
  bool translucent = false;
  bool remembered = false;
  for (const GrStageDef& r : s.m_records) {
    if (r.alphaOp != GR_TEXOPS) {
      if (r.alphaOp != GR_TEXOP_KEEP_ALPHA) remembered = r.texFlags & GR_TEXFLAG_HIGH_ALPHA_REF;
      continue;
    }
    const u32 blend = r.colorOp;
    if (blend == 0) {
      translucent = false;
      break;
    }
    if (blend != 1 && blend != 2 && blend != 16 && blend != 17 && blend != 18 && !remembered)
      translucent = true;
    remembered = false;
  }
  for (const GrStageDef& r : s.m_records) {
    if (r.texFlags & GR_TEXFLAG_PASS_BREAK) s.m_flags |= GR_SHADER_DEPTH_BIAS;
  }
  if (translucent) {
    s.m_flags |= GR_SHADER_TRANSLUCENT;
    u32 first = GR_TEXOPS;
    for (const GrStageDef& r : s.m_records) {
      if (r.alphaOp != GR_TEXOPS) continue;
      if (first == GR_TEXOPS) first = r.colorOp;
      if ((r.colorOp != 3 && r.colorOp != 13) || r.colorOp != first) {
        s.m_flags |= GR_SHADER_ORDERED;
      }
    }
  }
}

// Flags derived from the passes of a new program shader; `mapping` is the
// full shader-flag mapping of the material flags.
void DeriveProgramFlags(CGrShader& s, u32 mapping, u32 passCount, const u32* frameBlend) {
  s.m_flags |= mapping;
  s32 highArray = -1;
  s32 highTransform = -1;
  for (const GrStageDef& r : s.m_records) {
    if (r.texArray != GR_STAGE_NO_ARRAY && r.texArray > highArray) highArray = r.texArray;
    if (r.texTransform != GR_STAGE_NO_ARRAY && r.texTransform > highTransform)
      highTransform = r.texTransform;
    if (r.texFlags & GR_TEXFLAG_BUMP_ENV) s.m_flags |= GR_SHADER_BUMP_ENV;
  }
  s.m_texArrayRange = u32(highArray + 1);
  s.m_texTransformRange = u32(highTransform + 1);
  if (passCount && !IsLoad(frameBlend[0])) {
    s.m_flags |= GR_SHADER_TRANSLUCENT;
    for (u32 p = 0; p < passCount; ++p) {
      if (frameBlend[p] != 3 && frameBlend[p] != 13) s.m_flags |= GR_SHADER_ORDERED;
    }
  }
}

// The sort group of a new material of the fixed, passes or program kind.
u32 ChooseSortOrder(u32 sortOrder, u32 flags, u32 shaderFlags) {
  const bool translucent = shaderFlags & GR_SHADER_TRANSLUCENT;
  if (sortOrder == GR_SORT_DEFAULT) {
    if (flags & GR_MATERIAL_STENCIL_INCREMENT) return 12;
    if (flags & GR_MATERIAL_STENCIL_DECREMENT) return 13;
    if (flags & GR_MATERIAL_STENCIL_LESS) return 14;
    return translucent ? 11 : 2;
  }
  if (translucent) {
    if (sortOrder >= 1 && sortOrder <= 3) {
      LogPrintfAnsi(2, "Sort order %u not valid for translucent material", sortOrder);
      return 11;
    }
    return sortOrder;
  }
  switch (sortOrder) {
    case 1: case 2: case 3: case 12: case 13: case 14:
      return sortOrder;
    default:
      LogPrintfAnsi(2, "Sort order %u not valid for opaque material", sortOrder);
      return 2;
  }
}

// A material of the fixed or passes kind from its collage and new shader.
CGrMaterial* FinishMaterial(CGrCollage* collage, CGrShader* candidate, u32 flags,
                            u32 sortOrder) {
  CGrShader* shader = IGrShaderIntern(candidate);
  auto* material = new CGrMaterial;
  material->m_collage = collage;
  material->m_shader = shader;
  material->m_sortOrder = ChooseSortOrder(sortOrder, flags, shader->m_flags);
  material->m_flags =
      (shader->m_flags & GR_SHADER_ORDERED) ? flags : flags & ~GR_MATERIAL_SORT_TRIANGLES;
  return IGrMaterialIntern(material);
}

HGrMaterial MakeHandle(CGrMaterial* material) {
  if (!material) return nullptr;
  ASSERT(PropIsInteractive());
  HGrMaterial handle = HandleCreate(material, "HGrMaterial", GR_MATERIAL_ACCESS_KEY);
  IGrMaterialRelease(material);
  return handle;
}

void CheckLayerFlags(u32 n, const u32* flags) {
  bool anyDxtl = false;
  bool anyConstant = false;
  for (u32 i = 0; i < n; ++i) {
    const u32 f = flags[i];
    const u32 opArg = f & GR_TEXFLAG_OP_ARG_MASK;
    const u32 color = f & GR_TEXFLAG_ARG_COLOR_MASK;
    const u32 alpha = f & GR_TEXFLAG_ARG_ALPHA_MASK;
    ASSERTMSG(!(f & GR_TEXFLAG_TEXTURE_IDENTITY) || opArg,
              "!(flags & GR_TEXFLAG_TEXTURE_IDENTITY) || (flags & GR_TEXFLAG_OP_ARG_MASK)");
    ASSERTMSG(!opArg || color || alpha,
              "!(flags & GR_TEXFLAG_OP_ARG_MASK) || (flags & GR_TEXFLAG_ARG_COLOR_MASK) || "
              "(flags & GR_TEXFLAG_ARG_ALPHA_MASK)");
    ASSERTMSG(!(color || alpha) || opArg,
              "!(flags & (GR_TEXFLAG_ARG_COLOR_MASK | GR_TEXFLAG_ARG_ALPHA_MASK)) || "
              "(flags & GR_TEXFLAG_OP_ARG_MASK)");
    ASSERTMSG(!(color & (color - 1)), "MathLowBitValue(colorArg) == colorArg");
    ASSERTMSG(!(alpha & (alpha - 1)), "MathLowBitValue(alphaArg) == alphaArg");
    ASSERTMSG(!(f & GR_TEXFLAG_DXTL) || !opArg,
              "!(flags & GR_TEXFLAG_DXTL) || !(flags & GR_TEXFLAG_OP_ARG_MASK)");
    anyDxtl |= bool(f & GR_TEXFLAG_DXTL);
    anyConstant |= bool(f & (GR_TEXFLAG_CONSTANT_COLOR_ARG | GR_TEXFLAG_CONSTANT_ALPHA_ARG));
  }
  ASSERTMSG(!anyDxtl || !anyConstant, "!anyDxtl || !anyConstant");
}

CGrMaterial* CreateFixed(u32 n, CIGrTexture* const* textures, const u32* texOp,
                         const u32* texFlags, const s32* texArray, const s32* texTransform,
                         u32 flags, u32 sortOrder) {
  CGrCollage* collage = IGrCollageIntern(std::vector<CIGrTexture*>(textures, textures + n));
  auto* shader = new CGrShader(CGrShader::FIXED);
  shader->m_ops.assign(texOp, texOp + n);
  shader->m_layerFlags = texFlags ? std::vector<u32>(texFlags, texFlags + n) : std::vector<u32>(n);
  shader->m_texArray = texArray ? std::vector<s32>(texArray, texArray + n) : std::vector<s32>(n);
  shader->m_texTransform =
      texTransform ? std::vector<s32>(texTransform, texTransform + n) : std::vector<s32>(n);
  CheckLayerFlags(n, shader->m_layerFlags.data());
  for (u32 i = 0; i < n; ++i) {
    u32& f = shader->m_layerFlags[i];
    const u32 op = shader->m_ops[i];
    if (op != 1 && op != 2 && op != 4 && op != 5 && op != 7 && op != 8)
      f &= ~GR_TEXFLAG_HIGH_ALPHA_REF;
    if (shader->m_texArray[i] < 0) {
      f |= DDI_TEXFLAG_PROCEDURAL_3D;
    } else {
      f &= ~GR_TEXFLAG_PROJECTED;
    }
    if (!(f & GR_TEXFLAG_TRANSFORM)) shader->m_texTransform[i] = -1;
  }
  shader->m_flags = MapMaterialFlags(flags, sortOrder) & GR_SHADER_CALLER_MASK;
  DeriveFixedFlags(*shader);
  return FinishMaterial(collage, shader, flags, sortOrder);
}

CGrShader* ShaderOf(u32 id) {
  return GrIdGet<CGrShader>(DDI_ID_SHADER, id);
}

}  // namespace grmaterial_impl

// ---------------------------------------------------------------------------
// Records

CGrCollage::~CGrCollage() {
  using namespace grmaterial_impl;
  Unintern(s_collages, this);
  for (CIGrTexture* texture : m_texture) IGrTextureRelease(texture);
}

void CGrCollage::RefreshIds() {
  if (m_idGeneration == IGrTextureGetDetachCount() && m_ids.size() == m_texture.size()) return;
  m_ids.resize(m_texture.size());
  for (size_t i = 0; i < m_texture.size(); ++i) m_ids[i] = IGrTextureGetId(m_texture[i]);
  m_idGeneration = IGrTextureGetDetachCount();
}

u32 CGrCollage::CubeMask() const {
  u32 mask = 0;
  for (size_t i = 0; i < m_texture.size() && i < 32; ++i) {
    if (IGrTextureGetType(m_texture[i]) == DDI_TEXTURE_CUBE) mask |= 1u << i;
  }
  return mask;
}

CGrShader::~CGrShader() {
  using namespace grmaterial_impl;
  Unintern(s_shaders, this);
  for (CGrMaterialProgram* program : m_pixelPrograms) IGrMaterialProgramRelease(program);
  for (CGrMaterialProgram* program : m_vertexPrograms) {
    if (program) IGrMaterialProgramRelease(program);
  }
  if (m_fileData) IGrMaterialFileDataRelease(m_fileData);
}

CGrMaterial::~CGrMaterial() {
  using namespace grmaterial_impl;
  Unintern(m_binary ? s_binaryMaterials : s_materials, this);
  if (m_shader) IGrShaderRelease(m_shader);
  if (m_collage) IGrCollageRelease(m_collage);
}

void IGrCollageRelease(CGrCollage* collage) {
  if (collage->m_refCount.fetch_sub(1) == 1) delete collage;
}

void IGrShaderAddRef(CGrShader* shader) {
  shader->m_refCount.fetch_add(1);
}

void IGrShaderRelease(CGrShader* shader) {
  if (shader->m_refCount.fetch_sub(1) == 1) delete shader;
}

void IGrMaterialAddRef(CGrMaterial* material) {
  material->m_refCount.fetch_add(1);
}

void IGrMaterialRelease(CGrMaterial* material) {
  if (material->m_refCount.fetch_sub(1) == 1) delete material;
}

CGrCollage* IGrCollageIntern(const std::vector<CIGrTexture*>& textures) {
  using namespace grmaterial_impl;
  const u32 hash = CollageHash(textures);
  auto range = s_collages.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second->m_texture == textures) {
      it->second->m_refCount.fetch_add(1);
      return it->second;
    }
  }
  auto* collage = new CGrCollage;
  collage->m_texture = textures;
  for (CIGrTexture* texture : textures) {
    ASSERTMSG(texture, "m_texture[layer]");
    IGrTextureAddRef(texture);
  }
  collage->IdAcquire(DDI_ID_COLLAGE);
  collage->RefreshIds();
  s_collages.emplace(hash, collage);
  collage->m_refCount.fetch_add(1);
  return collage;
}

CGrShader* IGrShaderIntern(CGrShader* candidate) {
  using namespace grmaterial_impl;
  const u32 hash = ShaderHash(*candidate);
  auto range = s_shaders.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    if (ShadersEqual(*it->second, *candidate)) {
      delete candidate;
      IGrShaderAddRef(it->second);
      return it->second;
    }
  }
  candidate->IdAcquire(DDI_ID_SHADER);
  s_shaders.emplace(hash, candidate);
  IGrShaderAddRef(candidate);
  return candidate;
}

CGrMaterial* IGrMaterialIntern(CGrMaterial* candidate) {
  using namespace grmaterial_impl;
  InternTable<CGrMaterial>& table = candidate->m_binary ? s_binaryMaterials : s_materials;
  const u32 hash = MaterialHash(*candidate);
  auto range = table.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    if (MaterialsEqual(*it->second, *candidate)) {
      delete candidate;  // drops the candidate's collage and shader references
      IGrMaterialAddRef(it->second);
      return it->second;
    }
  }
  table.emplace(hash, candidate);
  IGrMaterialAddRef(candidate);
  return candidate;
}

void IGrMaterialRekey(CGrMaterial* material, CGrShader* shader) {
  using namespace grmaterial_impl;
  InternTable<CGrMaterial>& table = material->m_binary ? s_binaryMaterials : s_materials;
  Unintern(table, material);
  CGrShader* old = material->m_shader;
  material->m_shader = shader;
  IGrShaderRelease(old);
  table.emplace(MaterialHash(*material), material);
}

// ---------------------------------------------------------------------------
// Passes

void IGrShaderCompleteStages(GrStageDef* records, u32 count, const u32* layerFlags,
                             const s32* layerArray, const s32* layerTransform,
                             const s32* layerTexture, u32 layerCount) {
  for (u32 i = 0; i < count; ++i) {
    GrStageDef& r = records[i];
    r.argFlags = 0;
    r.pixelProgram = -1;
    r.vertexProgram = -1;
    if (r.alphaOp == GR_TEXOPS) {
      r.texArray = GR_STAGE_NO_ARRAY;
      r.texTransform = -1;
      continue;
    }
    const s32 layer = r.texLayer;
    // Untextured stages name their layer through the combiner's flags only.
    const u32 f = r.texFlags;
    if (layer < 0) {
      if (f & GR_TEXFLAG_DIFFUSE_COLOR_ARG) {
        r.argFlags |= 0x10;
      } else if (f & GR_TEXFLAG_CONSTANT_COLOR_ARG) {
        r.argFlags |= 0x4;
      } else {
        r.colorOp = GR_TEXOP_KEEP_ALPHA;
      }
      if (r.alphaOp != GR_TEXOP_KEEP_ALPHA) {
        if (f & GR_TEXFLAG_DIFFUSE_ALPHA_ARG) {
          r.argFlags |= 0x20;
        } else if (f & GR_TEXFLAG_CONSTANT_ALPHA_ARG) {
          r.argFlags |= 0x8;
        } else {
          r.alphaOp = GR_TEXOP_KEEP_ALPHA;
        }
      }
      r.texArray = GR_STAGE_NO_ARRAY;
      r.texTransform = -1;
      continue;
    }
    r.argFlags |= 0x1;
    if (i == 0) {
      if (f & GR_TEXFLAG_DIFFUSE_COLOR_ARG) {
        r.argFlags |= 0x401;
      } else if (f & (GR_TEXFLAG_CONSTANT_COLOR_ARG | GR_TEXFLAG_DXTL)) {
        r.argFlags |= 0x101;
      } else {
        r.colorOp = GR_TEXOP_LOAD;
      }
    }
    if (r.alphaOp != GR_TEXOP_KEEP_ALPHA) {
      r.argFlags |= 0x2;
      if (i == 0) {
        if (f & GR_TEXFLAG_DIFFUSE_ALPHA_ARG) {
          r.argFlags |= 0x802;
        } else if (f & GR_TEXFLAG_CONSTANT_ALPHA_ARG) {
          r.argFlags |= 0x202;
        } else {
          r.alphaOp = GR_TEXOP_LOAD;
        }
      }
    }
    ASSERTMSG(u32(layer) < layerCount, "curr->texLayer < m_data->normal.texArray.Count()");
    (void)layerFlags;
    r.texArray = layerArray[layer];
    r.texTransform = layerTransform[layer];
    if (layerTexture) r.texLayer = layerTexture[layer];
  }
}

bool CGrShader::GetPass(u32 pass, u32* capacity, GrStageDef* stages, bool* lastPass) {
  switch (m_kind) {
    case FIXED: {
      const u32 n = u32(m_ops.size());
      GrStageBuildPass(n, m_ops.data(), m_layerFlags.data(), pass, capacity, stages, lastPass);
      IGrShaderCompleteStages(stages, capacity[pass], m_layerFlags.data(), m_texArray.data(),
                              m_texTransform.data(), nullptr, n);
      return true;
    }
    case PASSES:
    case PROGRAM: {
      if (pass >= m_passCounts.size()) return false;
      u32 first = 0;
      for (u32 p = 0; p < pass; ++p) first += m_passCounts[p];
      const u32 count = m_passCounts[pass];
      if (capacity[pass] < count) return false;
      capacity[pass] = count;
      std::memcpy(stages, &m_records[first], count * sizeof(GrStageDef));
      *lastPass = pass + 1 == m_passCounts.size();
      return true;
    }
    case BINARY:
      return IGrBinaryShaderGetPass(this, pass, capacity, stages, lastPass);
  }
  return false;
}

u32 CGrShader::GetLayerMask(u32 detailLevel) {
  return m_kind == BINARY ? IGrBinaryShaderGetLayerMask(this, detailLevel) : 0xFFFFFFFF;
}

// ---------------------------------------------------------------------------
// Creation

CGrMaterial* IGrMaterialCreate(u32 layerCount, CIGrTexture* const* texture, const u32* texOp,
                               const u32* texFlags, const s32* texArray, const s32* texTransform,
                               u32 flags, u32 sortOrder) {
  using namespace grmaterial_impl;
  ASSERTMSG(sortOrder < GR_SORTS, "sortOrder < GR_SORTS");
  return CreateFixed(layerCount, texture, texOp, texFlags, texArray, texTransform, flags,
                     sortOrder);
}

HGrMaterial GrMaterialCreate(u32 layerCount, const HGrTexture* texture, const u32* texOp,
                             const u32* texFlags, const s32* texArray, const s32* texTransform,
                             u32 flags, u32 sortOrder) {
  using namespace grmaterial_impl;
  ASSERTMSG(layerCount, "layerCount");
  ASSERTMSG(texture, "texture");
  ASSERTMSG(texOp, "texOp");
  ASSERTMSG(sortOrder < GR_SORTS, "sortOrder < GR_SORTS");
  if (!layerCount || !texture || !texOp || sortOrder >= GR_SORTS) return nullptr;
  // Layers below the topmost load layer are hidden by it.
  u32 base = 0;
  for (u32 layer = layerCount - 1; layer >= 1; --layer) {
    ASSERTMSG(texOp[layer] < GR_TEXOP_FIRST_EFFECT, "texOp[layer] < GR_TEXOP_FIRST_EFFECT");
    if (texOp[layer] == GR_TEXOP_LOAD) {
      base = layer;
      break;
    }
  }
  const u32 n = layerCount - base;
  std::vector<CIGrTexture*> textures(n);
  for (u32 i = 0; i < n; ++i) {
    textures[i] = HandleGet<CIGrTexture>(texture[base + i], GR_TEXTURE_ACCESS_KEY);
    ASSERTMSG(textures[i], "texturePtr[layer]");
    if (!textures[i]) return nullptr;
  }
  CGrMaterial* material =
      CreateFixed(n, textures.data(), texOp + base, texFlags ? texFlags + base : nullptr,
                  texArray ? texArray + base : nullptr,
                  texTransform ? texTransform + base : nullptr, flags, sortOrder);
  return MakeHandle(material);
}

HGrMaterial GrMaterialCreatePasses(u32 passCount, const u32* bufferOp, const u32* stageCount,
                                   u32 stageTotalCount, const u32* argFlags,
                                   const HGrTexture* texture, const u32* texColorOp,
                                   const u32* texAlphaOp, const u32* texFlags,
                                   const s32* texArray, const s32* texTransform, u32 flags,
                                   u32 sortOrder) {
  using namespace grmaterial_impl;
  ASSERTMSG(passCount, "passCount");
  ASSERTMSG(bufferOp, "bufferOp");
  ASSERTMSG(stageCount, "stageCount");
  ASSERTMSG(stageTotalCount, "stageTotalCount");
  ASSERTMSG(texture, "texture");
  ASSERTMSG(texColorOp, "texColorOp");
  ASSERTMSG(texAlphaOp, "texAlphaOp");
  ASSERTMSG(sortOrder < GR_SORTS, "sortOrder < GR_SORTS");
  if (!passCount || !bufferOp || !stageCount || !stageTotalCount || !texture || !texColorOp ||
      !texAlphaOp || sortOrder >= GR_SORTS)
    return nullptr;
  std::vector<CIGrTexture*> textures;
  auto* shader = new CGrShader(CGrShader::PASSES);
  u32 stage = 0;
  for (u32 p = 0; p < passCount; ++p) {
    u32 carried = 0;
    for (u32 s = 0; s < stageCount[p]; ++s, ++stage) {
      ASSERTMSG(stage < stageTotalCount, "stage < stageTotalCount");
      if (stage >= stageTotalCount) break;
      ASSERTMSG(texColorOp[stage] < GR_TEXOPS, "texColorOp[stage] < GR_TEXOPS");
      ASSERTMSG(texAlphaOp[stage] < GR_TEXOPS, "texAlphaOp[stage] < GR_TEXOPS");
      s32 layer = -1;
      if (auto* t = HandleGet<CIGrTexture>(texture[stage], GR_TEXTURE_ACCESS_KEY)) {
        layer = s32(textures.size());
        textures.push_back(t);
      }
      u32 f = (texFlags ? texFlags[stage] : 0) | carried;
      const s32 array = texArray ? texArray[stage] : 0;
      if (array < 0) {
        f |= DDI_TEXFLAG_PROCEDURAL_3D;
      } else {
        f &= ~GR_TEXFLAG_PROJECTED;
      }
      if (texColorOp[stage] == 23 || texAlphaOp[stage] == 23) f |= GR_TEXFLAG_BUMP_ENV;
      carried |= f & (GR_TEXFLAG_CARRY | GR_TEXFLAG_PASS_BREAK);
      shader->m_records.push_back(
          {argFlags ? argFlags[stage] : 0, texColorOp[stage], texAlphaOp[stage], f, layer, array,
           (f & GR_TEXFLAG_TRANSFORM) && texTransform ? texTransform[stage] : -1, -1, -1});
    }
    u32 blend = bufferOp[p];
    static const u32 kStored[] = {1, 2, 4, 5, 7, 8};
    if (blend >= 17 && blend <= 22) blend = kStored[blend - 17];
    shader->m_records.push_back({0x7FFFFFFF, blend, GR_TEXOPS, carried, -1, GR_STAGE_NO_ARRAY,
                                 GR_STAGE_NO_ARRAY, -1, -1});
    shader->m_passCounts.push_back(stageCount[p] + 1);
  }
  shader->m_flags = MapMaterialFlags(flags, sortOrder) & GR_SHADER_CALLER_MASK;
  DerivePassesFlags(*shader);
  CGrCollage* collage = IGrCollageIntern(textures);
  return MakeHandle(FinishMaterial(collage, shader, flags, sortOrder));
}

HGrMaterial GrMaterialCreateProgram(u32 passCount, const HGrMaterialProgram* pixelProgram,
                                    const HGrMaterialProgram* vertexProgram,
                                    const u32* textureCount, const HGrTexture* texture,
                                    const u32* texFlags, const s32* texArray,
                                    const s32* texTransform, const u32* frameBlend, u32 flags,
                                    u32 sortOrder) {
  using namespace grmaterial_impl;
  ASSERTMSG(pixelProgram, "pixelProgram");
  ASSERTMSG(textureCount, "textureCount");
  ASSERTMSG(texture, "texture");
  ASSERTMSG(frameBlend, "frameBlend");
  ASSERTMSG(sortOrder < GR_SORTS, "sortOrder < GR_SORTS");
  if (!pixelProgram || !textureCount || !texture || !frameBlend || sortOrder >= GR_SORTS)
    return nullptr;
  std::vector<CGrMaterialProgram*> pixels(passCount);
  for (u32 p = 0; p < passCount; ++p) {
    pixels[p] = IGrMaterialProgramFromHandle(pixelProgram[p]);
    ASSERTMSG(pixels[p], "pixelProgram[pass]");
    if (!pixels[p]) return nullptr;
  }
  std::vector<CIGrTexture*> textures;
  auto* shader = new CGrShader(CGrShader::PROGRAM);
  bool anyVertex = false;
  for (u32 p = 0; p < passCount; ++p) {
    CGrMaterialProgram* vertex =
        vertexProgram ? IGrMaterialProgramFromHandle(vertexProgram[p]) : nullptr;
    for (u32 t = 0; t < textureCount[p]; ++t) {
      const u32 layer = u32(textures.size());
      textures.push_back(HandleGet<CIGrTexture>(texture[layer], GR_TEXTURE_ACCESS_KEY));
      u32 f = texFlags ? texFlags[layer] : 0;
      const s32 array = texArray ? texArray[layer] : 0;
      if (array < 0) f |= DDI_TEXFLAG_PROCEDURAL_3D;
      const s32 transform =
          (f & GR_TEXFLAG_TRANSFORM) && texTransform ? texTransform[layer] : -1;
      shader->m_records.push_back(
          {0x3, GR_TEXOP_LOAD, GR_TEXOP_KEEP_ALPHA, f, s32(layer), array, transform, -1, -1});
    }
    ASSERTMSG(frameBlend[p] < GR_TEXOPS, "stage->colorOp < GR_TEXOPS");
    IGrMaterialProgramAddRef(pixels[p]);
    shader->m_pixelPrograms.push_back(pixels[p]);
    if (vertex) {
      IGrMaterialProgramAddRef(vertex);
      anyVertex = true;
    }
    shader->m_vertexPrograms.push_back(vertex);
    shader->m_records.push_back(
        {0x7FFFFFFF, frameBlend[p], GR_TEXOPS, 0, -1, GR_STAGE_NO_ARRAY, GR_STAGE_NO_ARRAY,
         s32(IGrMaterialProgramGetId(pixels[p])),
         vertex ? s32(IGrMaterialProgramGetId(vertex)) : -1});
    shader->m_passCounts.push_back(textureCount[p] + 1);
  }
  // The programs say themselves whether they read the constant colour or
  // are lit.
  u32 mapping = MapMaterialFlags(flags, sortOrder);
  if (flags & 0x800000) mapping |= GR_SHADER_CONSTANT_ARG;
  if (flags & 0x1000000) mapping |= GR_SHADER_DIFFUSE_ARG;
  shader->m_flags = (mapping & 0x2381B9FE) | GR_SHADER_PROGRAM;
  if (anyVertex) shader->m_flags |= GR_SHADER_VERTEX_SHADER;
  DeriveProgramFlags(*shader, mapping, passCount, frameBlend);
  CGrCollage* collage = IGrCollageIntern(textures);
  return MakeHandle(FinishMaterial(collage, shader, flags, sortOrder));
}

// ---------------------------------------------------------------------------
// Queries

CGrMaterial* IGrMaterialFromHandle(HGrMaterial material) {
  auto* ptr = HandleGet<CGrMaterial>(material, GR_MATERIAL_ACCESS_KEY);
  ASSERTMSG(ptr, "materialPtr");
  return ptr;
}

GrMaterialRenderInfo IGrMaterialGetRenderInfo(CGrMaterial* material) {
  if (!material->m_resolved) IGrMaterialResolve(material);
  ASSERTMSG(material->m_sortOrder != GR_SORT_DEFAULT, "m_sortOrder != GR_SORT_DEFAULT");
  ASSERTMSG(material->m_shader, "m_shader");
  return {material->m_shader->m_id, material->m_shader->m_flags, material->m_collage->m_id,
          material->m_flags, material->m_sortOrder};
}

u32 IGrMaterialGetTexArrayRange(CGrMaterial* material) {
  if (!material->m_resolved) IGrMaterialResolve(material);
  return material->m_shader->m_texArrayRange;
}

u32 IGrMaterialGetTexTransformRange(CGrMaterial* material) {
  if (!material->m_resolved) IGrMaterialResolve(material);
  return material->m_shader->m_texTransformRange;
}

bool IGrMaterialIsValid(CGrMaterial* material) {
  if (!material->m_resolved) IGrMaterialResolve(material);
  return material->m_valid;
}

bool IGrMaterialIsReady(CGrMaterial* material) {
  if (!material->m_valid) return false;
  if (!(material->m_flags & GR_MATERIAL_WAIT_READY)) return true;
  if (!material->m_resolved) return false;
  CGrCollage* collage = material->m_collage;
  if (collage->m_allReady) return true;
  for (CIGrTexture* texture : collage->m_texture) {
    if (!IGrTextureIsReady(texture)) return false;
  }
  collage->m_allReady = true;
  return true;
}

bool GrMaterialIsReady(HGrMaterial material) {
  return IGrMaterialIsReady(IGrMaterialFromHandle(material));
}

void IGrMaterialMarkTextures(CGrMaterial* material, u32 deviceId, u32 detailLevel, float depth) {
  CGrCollage* collage = material->m_collage;
  collage->RefreshIds();
  const u32 mask = material->m_shader->GetLayerMask(detailLevel);
  GrIdMarkPreload(deviceId, u32(collage->m_ids.size()), collage->m_ids.data(), mask, depth);
}

// ---------------------------------------------------------------------------
// Back-end callbacks

bool DdiMaterialGetData(u32 collageId, u32* count, const u32** ids) {
  auto* collage = GrIdGet<CGrCollage>(DDI_ID_COLLAGE, collageId);
  collage->RefreshIds();
  *count = u32(collage->m_ids.size());
  *ids = collage->m_ids.data();
  return true;
}

bool DdiShaderGetStage(u32 shaderId, u32 pass, u32* capacity, GrStageDef* stages,
                       u32* shaderFlags, bool* lastPass) {
  using namespace grmaterial_impl;
  CGrShader* shader = ShaderOf(shaderId);
  *shaderFlags = shader->m_flags;
  if (shader->GetPass(pass, capacity, stages, lastPass)) return true;
  // The back end always gets a pass: diffuse colour, opaque.
  capacity[pass] = 2;
  stages[0] = {0x10, 0, GR_TEXOP_KEEP_ALPHA, 0, -1, -1, -1, -1, -1};
  stages[1] = {0, 0, GR_TEXOPS, 0, -1, -1, -1, -1, -1};
  return false;
}

bool DdiShaderIsBinary(u32 shaderId) {
  using namespace grmaterial_impl;
  return ShaderOf(shaderId)->IsBinary();
}
