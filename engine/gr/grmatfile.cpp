// Material files: chunked material data (a description, a fixed-function
// layer set and the back end's shader programs) loaded from a file in the
// background or taken from memory, and the binary shader kind built on it.
#include <atomic>
#include <bit>
#include <cstring>
#include <unordered_map>

#include "base/rtl/bytes.h"
#include "base/rtl/crc.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/propctx.h"
#include "base/rtl/str.h"
#include "engine/gr/grmatdata.h"
#include "engine/gr/grmatfile.h"

class CGrMaterialFile;

class CGrMaterialFileData {
 public:
  ~CGrMaterialFileData();

  std::atomic<s32> m_refCount{0};
  std::vector<u8> m_bytes;  // the whole file; empty until loaded
  CGrMaterialFile* m_file = nullptr;
  u32 m_layerMasks[4] = {};
  // Whether the stage builder can combine the layer set: -1 until checked.
  s32 m_layersUsable = -1;
  bool m_inMemoryTable = false;
  u32 m_hash = 0;
};

class CGrMaterialFile {
 public:
  std::u16string m_name;
  HHandle m_open = nullptr;
  CGrMaterialFileData* m_data = nullptr;
  bool m_pending = false;
  std::list<CGrMaterialFile*>::iterator m_pendingLink;
};

namespace {

std::unordered_map<std::u16string, CGrMaterialFile*> s_files;
std::list<CGrMaterialFile*> s_pending;
std::unordered_multimap<u32, CGrMaterialFileData*> s_inMemory;

void LeavePending(CGrMaterialFile* file) {
  if (!file->m_pending) return;
  s_pending.erase(file->m_pendingLink);
  file->m_pending = false;
}

void MoveToTail(CGrMaterialFile* file) {
  LeavePending(file);
  file->m_pendingLink = s_pending.insert(s_pending.end(), file);
  file->m_pending = true;
}

void DestroyFile(CGrMaterialFile* file) {
  LeavePending(file);
  s_files.erase(file->m_name);
  if (file->m_open) HandleClose(file->m_open);
  delete file;
}

// The file's printable name: the path, or the archive file id.
std::string PrintableName(const CGrMaterialFile* file) {
  CFileRefName ref;
  FileRefName(&ref, file->m_name.c_str());
  char name[FILE_MAX_PATH * 3];
  StrToUtf8(name, ref.Get(), sizeof(name));
  return name;
}

std::string PrintableName(const CGrMaterialFileData* data) {
  return data->m_file ? PrintableName(data->m_file) : std::string("embedded data");
}

bool Load(CGrMaterialFile* file, bool wait) {
  if (!file->m_pending) return true;
  if (!file->m_open) {
    file->m_open = FileOpen(file->m_name.c_str(), FILE_OPEN_READ, nullptr);
    if (!file->m_open) {
      LeavePending(file);
      if (ExtractArchiveFileId(file->m_name.c_str())) return true;
      LogPrintfAnsi(2, "Material '%s' file not found", PrintableName(file).c_str());
      return false;
    }
    MoveToTail(file);
  }
  if (!wait && !FileIsReady(file->m_open)) return true;
  u32 bytes = 0;
  const auto* data = static_cast<const u8*>(FileLockData(file->m_open, &bytes));
  const char* problem = nullptr;
  if (!data || bytes < 8) {
    problem = "No or insufficient data";
  } else if (ByteGet32(data) != GRMAT_SIGNATURE) {
    problem = "Incorrect signature";
  } else if (ByteGet32(data + 4) != GRMAT_VERSION) {
    problem = "Incorrect version";
  }
  if (problem) {
    LogPrintfAnsi(2, "Failed to load material from '%s': %s", PrintableName(file).c_str(),
                  problem);
  } else {
    file->m_data->m_bytes.assign(data, data + bytes);
  }
  FileUnlockData(file->m_open, data);
  HandleClose(file->m_open);
  file->m_open = nullptr;
  LeavePending(file);
  return true;
}

// Finishes the load of file data (waiting) before a chunk is read.
const std::vector<u8>& LoadedBytes(CGrMaterialFileData* data) {
  if (data->m_file) Load(data->m_file, true);
  return data->m_bytes;
}

// The mapped material flags of a binary shader.
u32 MapBinaryFlags(u32 flags) {
  static const u32 kMap[][2] = {{0x80, 0x10}, {0x1, 0x2}, {0x40, 0x100}, {0x20, 0x80},
                                {0x4000, 0x1000}};
  u32 shader = 0;
  for (const auto& m : kMap) {
    if (flags & m[0]) shader |= m[1];
  }
  return shader;
}

u32 MapGrmtFlags(u32 grmt) {
  u32 shader = 0;
  if (grmt & 0x1) shader |= GR_SHADER_BUMP_ENV;
  if (grmt & 0x6) shader |= GR_SHADER_DIFFUSE_ARG;
  if (grmt & 0x8) shader |= GR_SHADER_GENERATED_COORDS | GR_SHADER_TANGENT_FRAME;
  if (grmt & 0x10) shader |= GR_SHADER_DEPTH_BIAS;
  if (grmt & 0x20) shader |= GR_SHADER_CONSTANT_ARG;
  if (grmt & 0x40) shader |= GR_SHADER_GENERATED_COORDS;
  if (grmt & 0x80) shader |= GR_SHADER_TRANSLUCENT;
  if (grmt & 0x100) shader |= GR_SHADER_ORDERED;
  return shader;
}

CGrShader* BinaryShader(CGrMaterialFileData* data, const std::vector<u32>& transforms,
                        u32 flags) {
  auto* shader = new CGrShader(CGrShader::BINARY);
  shader->m_fileData = data;
  data->m_refCount.fetch_add(1);
  shader->m_texTransformList = transforms;
  u32 high = 0;
  for (u32 t : transforms) high = t + 1 > high ? t + 1 : high;
  shader->m_texTransformRange = high;
  shader->m_flags = flags;
  return IGrShaderIntern(shader);
}

HGrMaterial CreateBinary(CGrMaterialFileData* data, u32 textureCount, const HGrTexture* texture,
                         u32 texTransformCount, const u32* texTransform, u32 flags,
                         bool* failed) {
  *failed = false;
  std::vector<CIGrTexture*> textures(textureCount);
  for (u32 i = 0; i < textureCount; ++i) {
    textures[i] = HandleGet<CIGrTexture>(texture[i], GR_TEXTURE_ACCESS_KEY);
    ASSERTMSG(textures[i], "texturePtr[index]");
    if (!textures[i]) {
      *failed = true;
      return nullptr;
    }
  }
  ASSERTMSG(!(flags & GR_MATERIAL_BINARY_INVALID_FLAGS), "!(materialFlags & invalidFlags)");
  CGrCollage* collage = IGrCollageIntern(textures);
  std::vector<u32> transforms(texTransform, texTransform + texTransformCount);
  CGrShader* shader = BinaryShader(data, transforms, MapBinaryFlags(flags));
  auto* material = new CGrMaterial;
  material->m_binary = true;
  material->m_collage = collage;
  material->m_shader = shader;
  material->m_flags = flags;
  material->m_sortOrder = 2;
  material->m_resolved = false;
  CGrMaterial* interned = IGrMaterialIntern(material);
  ASSERT(PropIsInteractive());
  HGrMaterial handle = HandleCreate(interned, "HGrMaterial", GR_MATERIAL_ACCESS_KEY);
  IGrMaterialRelease(interned);
  return handle;
}

// File op codes and layer flags to the core's.
u32 TranslateOp(u32 code) {
  static const u32 kOps[16] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 6};
  return code < 16 ? kOps[code] : 0;
}

}  // namespace

u32 GrMatTranslateLayerFlags(u32 file) {
  static const u32 kBits[][2] = {
      {0x1, 0x1},          {0x2, 0x2},       {0x200000, 0x4},  {0x4, 0x8},
      {0x8, 0x10},         {0x10, 0x20},     {0x20, 0x40},     {0x40, 0x80},
      {0x80, 0x100},       {0x100, 0x200},   {0x200, 0x400},   {0x400, 0x800},
      {0x800, 0x1000},     {0x1000, 0x2000}, {0x2000, 0x4000}, {0x4000, 0x8000},
      {0x10000, 0x20000},  {0x20000, 0x40000}, {0x100000, 0x200000}};
  file &= 0xFFFFFF;
  u32 f = 0;
  for (const auto& b : kBits) {
    if (file & b[0]) f |= b[1];
  }
  if (std::popcount(f & GR_TEXFLAG_OP_ARG_MASK) > 1) f &= ~GR_TEXFLAG_OP_ARG_MASK;
  if ((f & 0x28) == 0x28) f &= ~0x28u;
  if ((f & 0x50) == 0x50) f &= ~0x50u;
  if ((f & GR_TEXFLAG_OP_ARG_MASK) && !(f & 0x78)) f &= ~GR_TEXFLAG_OP_ARG_MASK;
  if (!(f & GR_TEXFLAG_OP_ARG_MASK)) f &= ~0x7Fu;
  return f;
}

s32 GrMatTranslateTexArray(s32 value) {
  return (value >= 0 || value == -1 || value == -3) ? value : -2;
}

u32 GrMatSortOrder(u32 code) {
  static const u32 kOrders[12] = {1, 2, 3, 4, 7, 5, 6, 10, 11, 15, 16, 9};
  return code < 12 ? kOrders[code] : 2;
}

const u8* GrMatFindChunk(const u8* data, u32 bytes, u32 tag, u32* chunkBytes) {
  if (!data || bytes < 16) return nullptr;
  u32 offset = 8;
  while (bytes - offset >= 8) {
    const u32 chunkTag = ByteGet32(data + offset);
    const u32 size = ByteGet32(data + offset + 4);
    if (size > bytes - offset - 8) {
      // A body running past the data ends the walk: nothing after it can be
      // placed, and the chunk itself is not whole.
      char name[5] = {};
      std::memcpy(name, &chunkTag, 4);
      for (char& c : name) c = (c && (c < 32 || c > 126)) ? '?' : c;
      LogPrintfAnsi(2, "Material chunk '%s' runs past the end of the data (%u of %u bytes)",
                    name, bytes - offset - 8, size);
      return nullptr;
    }
    if (chunkTag == tag) {
      if (chunkBytes) *chunkBytes = size + 8;
      return data + offset;
    }
    offset += 8 + size;
  }
  return nullptr;
}

CGrMaterialFileData::~CGrMaterialFileData() {
  if (m_file) DestroyFile(m_file);
  if (m_inMemoryTable) {
    auto range = s_inMemory.equal_range(m_hash);
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second == this) {
        s_inMemory.erase(it);
        break;
      }
    }
  }
}

void IGrMaterialFileDataRelease(CGrMaterialFileData* data) {
  if (data->m_refCount.fetch_sub(1) == 1) delete data;
}

HGrMaterial GrMaterialCreateFromFile(const char16_t* fileName, u32 textureCount,
                                     const HGrTexture* texture, u32 texTransformCount,
                                     const u32* texTransform, u32 flags) {
  ASSERTMSG(fileName, "filename");
  ASSERTMSG(!textureCount || texture, "!textureCount || texture");
  ASSERTMSG(!texTransformCount || texTransform, "!texTransformCount || texTransform");
  if (!fileName || (textureCount && !texture) || (texTransformCount && !texTransform))
    return nullptr;
  CGrMaterialFile* created = nullptr;
  CGrMaterialFileData* data;
  auto found = s_files.find(fileName);
  if (found != s_files.end()) {
    data = found->second->m_data;
  } else {
    data = new CGrMaterialFileData;
    created = new CGrMaterialFile;
    created->m_name = fileName;
    created->m_data = data;
    s_files.emplace(created->m_name, created);
    MoveToTail(created);
  }
  data->m_refCount.fetch_add(1);  // kept while the material is made
  bool failed = false;
  HGrMaterial handle =
      CreateBinary(data, textureCount, texture, texTransformCount, texTransform, flags, &failed);
  if (created) {
    if (Load(created, false)) {
      ASSERTMSG(!data->m_file, "!m_file");
      data->m_file = created;
    } else {
      DestroyFile(created);
    }
  }
  IGrMaterialFileDataRelease(data);
  return handle;
}

HGrMaterial GrMaterialCreateFromData(u32 bytes, const void* data, u32 textureCount,
                                     const HGrTexture* texture, u32 texTransformCount,
                                     const u32* texTransform, u32 flags) {
  ASSERTMSG(bytes && data, "bytes && data");
  ASSERTMSG(!textureCount || texture, "!textureCount || texture");
  ASSERTMSG(!texTransformCount || texTransform, "!texTransformCount || texTransform");
  if (!bytes || !data || (textureCount && !texture) || (texTransformCount && !texTransform))
    return nullptr;
  const auto* first = static_cast<const u8*>(data);
  const u32 hash = HashData32(data, bytes);
  CGrMaterialFileData* fileData = nullptr;
  auto range = s_inMemory.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    const std::vector<u8>& b = it->second->m_bytes;
    if (b.size() == bytes && !std::memcmp(b.data(), data, bytes)) {
      fileData = it->second;
      break;
    }
  }
  if (!fileData) {
    fileData = new CGrMaterialFileData;
    fileData->m_bytes.assign(first, first + bytes);
    fileData->m_hash = hash;
    fileData->m_inMemoryTable = true;
    s_inMemory.emplace(hash, fileData);
  }
  fileData->m_refCount.fetch_add(1);
  bool failed = false;
  HGrMaterial handle = CreateBinary(fileData, textureCount, texture, texTransformCount,
                                    texTransform, flags, &failed);
  IGrMaterialFileDataRelease(fileData);
  if (handle) IGrMaterialResolve(IGrMaterialFromHandle(handle));
  return handle;
}

void IGrMaterialFilesPoll() {
  // Each pending record once, in list order (a step may move one to the tail).
  const std::vector<CGrMaterialFile*> pending(s_pending.begin(), s_pending.end());
  for (CGrMaterialFile* file : pending) Load(file, false);
}

u32 IGrMaterialFileGetPendingCount() {
  return u32(s_pending.size());
}

void IGrMaterialResolve(CGrMaterial* material) {
  if (material->m_resolved) return;
  CGrShader* shader = material->m_shader;
  CGrMaterialFileData* data = shader->m_fileData;
  ASSERTMSG(data, "shader->IsBinary()");
  const std::vector<u8>& bytes = LoadedBytes(data);
  u32 chunkBytes = 0;
  const u8* grmt = GrMatFindChunk(bytes.data(), u32(bytes.size()), GRMAT_TAG_GRMT, &chunkBytes);
  material->m_resolved = true;
  if (!grmt || chunkBytes < 8 + GRMAT_GRMT_BODY_BYTES) {
    if (grmt) {
      LogPrintfOnceAnsi(0, __FILE__, __LINE__, "Material description of %u bytes too short.",
                        chunkBytes - 8);
    }
    material->m_valid = false;
    return;
  }
  const u32 texArrayRange = grmt[8];
  const u32 expectedTextures = grmt[9];
  const u32 transformRange = grmt[10];
  const u32 sortCode = grmt[11];
  const u32 grmtFlags = u32(grmt[12]) | u32(grmt[13]) << 8;
  const u32 textureTypes = u32(grmt[14]) | u32(grmt[15]) << 8;
  if (texArrayRange > 8) {
    LogPrintfOnceAnsi(0, __FILE__, __LINE__, "Material texArrayRange %u invalid.", texArrayRange);
    material->m_valid = false;
    return;
  }
  if (transformRange > 8) {
    LogPrintfOnceAnsi(0, __FILE__, __LINE__, "Material texTransformRange %u invalid.",
                      transformRange);
    material->m_valid = false;
    return;
  }
  shader->m_flags |= MapGrmtFlags(grmtFlags);
  shader->m_texArrayRange = texArrayRange;
  for (u32 i = 0; i < 4; ++i) data->m_layerMasks[i] = ByteGet32(grmt + 16 + 4 * i);
  const u32 got = u32(material->m_collage->m_texture.size());
  if (expectedTextures != got) {
    LogPrintfOnceAnsi(0, __FILE__, __LINE__, "Material expected %u textures but got %u.",
                      expectedTextures, got);
    if (got < expectedTextures) material->m_valid = false;
  }
  const u32 cubeMask = material->m_collage->CubeMask();
  if (textureTypes != cubeMask) {
    if (data->m_file) {
      LogPrintfOnceAnsi(2, __FILE__, __LINE__,
                        "Material '%s' texture types 0x%x don't match collage 0x%x!",
                        PrintableName(data).c_str(), textureTypes, cubeMask);
    } else {
      LogPrintfOnceAnsi(2, __FILE__, __LINE__,
                        "Embedded material texture types 0x%x don't match collage 0x%x!",
                        textureTypes, cubeMask);
    }
  }
  const u32 transforms = u32(shader->m_texTransformList.size());
  if (transformRange != transforms) {
    LogPrintfOnceAnsi(0, __FILE__, __LINE__,
                      "Material %s expected %u texture transform indices but got %u.",
                      PrintableName(data).c_str(), transformRange, transforms);
    if (transforms < transformRange) material->m_valid = false;
  }
  material->m_sortOrder = GrMatSortOrder(sortCode);
  const u32 wanted = MapBinaryFlags(material->m_flags) | MapGrmtFlags(grmtFlags);
  if (shader->m_flags != wanted) {
    CGrShader* replacement =
        BinaryShader(data, shader->m_texTransformList, MapBinaryFlags(material->m_flags));
    replacement->m_flags |= MapGrmtFlags(grmtFlags);
    replacement->m_texArrayRange = texArrayRange;
    IGrMaterialRekey(material, replacement);
  }
}

u32 IGrBinaryShaderGetLayerMask(CGrShader* shader, u32 detailLevel) {
  LoadedBytes(shader->m_fileData);
  return shader->m_fileData->m_layerMasks[detailLevel & 3];
}

bool IGrBinaryShaderGetPass(CGrShader* shader, u32 pass, u32* capacity, GrStageDef* stages,
                            bool* lastPass) {
  const std::vector<u8>& bytes = LoadedBytes(shader->m_fileData);
  u32 chunkBytes = 0;
  const u8* grsn = GrMatFindChunk(bytes.data(), u32(bytes.size()), GRMAT_TAG_GRSN, &chunkBytes);
  if (!grsn || chunkBytes < 8 + GRMAT_GRSN_HEADER_BYTES) return false;
  const u32 layerCount = ByteGet32(grsn + 8);
  if (!layerCount || layerCount > GR_STAGE_MAX_LAYERS) {
    LogPrintfOnceAnsi(2, __FILE__, __LINE__, "Material layer set of %u layers refused.",
                      layerCount);
    return false;
  }
  // Each array is placed by an offset counted from its own field; it must
  // lie inside the chunk.
  const u32* arrays[5];
  for (u32 a = 0; a < 5; ++a) {
    const u32 field = 12 + 4 * a;
    const s64 start = s64(field) + s32(ByteGet32(grsn + field));
    if (start < 8 || start + s64(layerCount) * 4 > s64(chunkBytes)) {
      LogPrintfOnceAnsi(2, __FILE__, __LINE__, "Material layer array %u lies outside its chunk.",
                        a);
      return false;
    }
    arrays[a] = reinterpret_cast<const u32*>(grsn + start);
  }
  std::vector<u32> ops(layerCount), flags(layerCount);
  std::vector<s32> texArray(layerCount), texTransform(layerCount), texture(layerCount);
  for (u32 i = 0; i < layerCount; ++i) {
    u32 word[5];
    for (u32 a = 0; a < 5; ++a) std::memcpy(&word[a], arrays[a] + i, 4);
    ops[i] = TranslateOp(word[0]);
    texArray[i] = GrMatTranslateTexArray(s32(word[1]));
    const s32 slot = s32(word[2]);
    if (slot < 0) {
      texTransform[i] = -1;
    } else if (u32(slot) < shader->m_texTransformList.size()) {
      texTransform[i] = s32(shader->m_texTransformList[slot]);
    } else {
      LogPrintfOnceAnsi(2, __FILE__, __LINE__,
                        "Material layer names texture transform %u of %u.", u32(slot),
                        u32(shader->m_texTransformList.size()));
      texTransform[i] = -1;
    }
    flags[i] = GrMatTranslateLayerFlags(word[3]);
    texture[i] = s32(word[4]);
  }
  CGrMaterialFileData* data = shader->m_fileData;
  if (data->m_layersUsable < 0) {
    data->m_layersUsable = GrStageCheckLayers(layerCount, ops.data(), flags.data());
    if (!data->m_layersUsable) {
      LogPrintfAnsi(2, "Material '%s': layer operations the stage builder cannot combine; refused.",
                    PrintableName(data).c_str());
    }
  }
  if (!data->m_layersUsable) return false;
  GrStageBuildPass(layerCount, ops.data(), flags.data(), pass, capacity, stages, lastPass);
  IGrShaderCompleteStages(stages, capacity[pass], flags.data(), texArray.data(),
                          texTransform.data(), texture.data(), layerCount);
  return true;
}

const void* DdiShaderGetBinary(u32 shaderId, u32 tag, u32* shaderFlags,
                               u32* textureTransformCount, const u32** textureTransforms) {
  auto* shader = GrIdGet<CGrShader>(DDI_ID_SHADER, shaderId);
  ASSERTMSG(shader->IsBinary(), "shader->IsBinary()");
  *shaderFlags = shader->m_flags;
  *textureTransformCount = u32(shader->m_texTransformList.size());
  *textureTransforms = shader->m_texTransformList.data();
  const std::vector<u8>& bytes = LoadedBytes(shader->m_fileData);
  return GrMatFindChunk(bytes.data(), u32(bytes.size()), tag, nullptr);
}
