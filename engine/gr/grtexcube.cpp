#include "engine/gr/grtexcube.h"

#include "base/os/exe/memory.h"
#include "base/rtl/mem.h"
#include "base/rtl/propctx.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtexdata.h"
#include "engine/gr/img/imgmem.h"
#include "engine/gr/img/imgmip.h"

namespace {

constexpr u32 kFaces = 6;
const u8 s_placeholderBlock[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

Coord2u LevelDims(const Coord2u& dims, u32 level) {
  return {dims.x >> level ? dims.x >> level : 1, dims.y >> level ? dims.y >> level : 1};
}

class CIGrTextureCubeData : public CIGrTextureData {
 public:
  explicit CIGrTextureCubeData(u32 flags) : CIGrTextureData(flags) {}
  ~CIGrTextureCubeData() override {
    if (m_faces) FREE(m_faces);
    if (m_file) IGrTextureFileForget(m_file);
  }

  void ReleaseBits() override {}
  CIGrTextureData* Duplicate(u32) override {
    ASSERTMSG(false, "0");
    return nullptr;
  }
  void Update() override {}
  void GetInfo(Coord2u* dims, u32* levels, u32* flags) override {
    if (!m_ready && m_file && m_file->m_file) {
      u32 bytes = 0;
      IGrTextureFileLoadStep(m_file, true, &bytes);
    }
    m_changed = false;
    if (m_faces || IsRenderTarget()) {
      *dims = m_dims;
      *levels = m_levels;
    } else {
      *dims = {4, 4};
      *levels = 1;
    }
    *flags = m_flags;
  }
  GrPixelFormat GetFormat() override {
    return (m_faces || IsRenderTarget()) ? m_format : GR_FORMAT_DXT1;
  }
  u32 GetType() const override { return DDI_TEXTURE_CUBE; }
  bool PrepareModify() override { return false; }
  bool HasPixels() const override { return m_faces; }

  // Answers whether a transferred block was rejected.
  bool SetBits(u8*** source, GrPixelFormat format, const Coord2u& dims, u32 given, u32 wanted,
               bool transfer) {
    ASSERTMSG(!m_faces, "!m_bits");
    u32 levels;
    if (wanted && (m_flags & GR_TEXTURE_FORCE_MIP_LEVELS)) {
      levels = wanted;
    } else {
      levels = (m_flags & GR_TEXTURE_SINGLE_LEVEL) ? 1 : ImgCalcLevelCount(dims);
    }
    const bool adopted =
        source && transfer && ImgMemValidateCube(source, format, dims, levels);
    m_format = format;
    m_dims = dims;
    m_levels = levels;
    if (adopted) {
      m_faces = source;
    } else if (source && !IsRenderTarget()) {
      m_faces = ImgMemAllocCube(format, dims, levels);
      const u32 copy = given < levels ? given : levels;
      for (u32 f = 0; m_faces && f < kFaces; ++f) {
        ImgBltLevels(m_faces[f], nullptr, format, nullptr, source[f], nullptr, format, nullptr,
                     dims, copy, 0, nullptr);
      }
    }
    if (source && transfer && !adopted) FREE(source);
    if (m_faces && given && given < levels) {
      for (u32 f = 0; f < kFaces; ++f) {
        ImgMipGenerate(m_faces[f], format, dims, nullptr, given, levels);
      }
    }
    m_ready = true;
    MarkChanged();
    return transfer && !adopted;
  }

  const char* DecodeFile(const u8* data, u32 bytes) override {
    u8*** faces = nullptr;
    GrPixelFormat format = GR_FORMATS;
    Coord2u dims = {0, 0};
    u32 levels = 0;
    const bool result = GrImageReadDds(bytes, data, &faces, &format, &dims, &levels);
    ASSERTMSG(result == (faces != nullptr), "result == (bits != NULL)");
    const char* problem = nullptr;
    if (!faces) {
      problem = "format unrecognized";
    } else if (dims.x <= 3 || dims.y <= 3) {
      problem = "dimensions too small";
    } else if (CheckDimsError(dims)) {
      problem = "dimensions not a power of two";
    }
    if (problem) {
      if (faces) FREE(faces);
      return problem;
    }
    // The library's block of the file's level count is adopted only when
    // the level count rule keeps that count; otherwise it is copied.
    SetBits(faces, format, dims, levels, 0, true);
    return nullptr;
  }

  void SetPlaceholder() override {
    if (m_faces) FREE(m_faces);
    m_faces = nullptr;
    m_format = GR_FORMAT_DXT1;
    m_dims = {4, 4};
    m_levels = (m_flags & GR_TEXTURE_SINGLE_LEVEL) ? 1 : 3;
    if (!IsRenderTarget()) {
      m_faces = ImgMemAllocCube(GR_FORMAT_DXT1, m_dims, m_levels);
      for (u32 f = 0; m_faces && f < kFaces; ++f) {
        for (u32 l = 0; l < m_levels; ++l) MemCopy(m_faces[f][l], s_placeholderBlock, 8);
      }
    }
    m_ready = true;
    MarkChanged();
  }

  u8*** m_faces = nullptr;
};

}  // namespace

CIGrTextureData* IGrTextureCubeConstruct(u32 flags) {
  return new CIGrTextureCubeData(flags);
}

HGrTexture GrTextureCubeCreate(u8*** faces, GrPixelFormat format, const Coord2u& dims,
                               u32 levels, u32 flags) {
  ASSERTMSG(faces, "bits");
  ASSERTMSG(format < GR_FORMATS, "format < GR_FORMATS");
  ASSERTMSG(!(ImgFmtClassify(format) & IMG_FMT_PALETTED),
            "!(ImgFmtClassify(format) & IMG_FMT_PALETTED)");
  ASSERTMSG(!CIGrTextureData::CheckDimsError(dims), "!CIGrTextureCubeData::CheckDimsError(dims)");
  ASSERTMSG(levels, "levels");
  ASSERTMSG(!(flags & GR_TEXTURE_ENABLE_MODIFICATION), "!(flags & GR_TEXTURE_ENABLE_MODIFICATION)");
  auto* data = new CIGrTextureCubeData(flags);
  data->SetBits(faces, format, dims, levels, levels, flags & GR_TEXTURE_TRANSFER_OWNERSHIP);
  auto* wrapper = new CIGrTexture(data, true);
  ASSERT(PropIsInteractive());
  return HandleCreate(wrapper, "HGrTextureCube", GR_TEXTURE_ACCESS_KEY);
}

HGrTexture GrTextureCubeCreateFromFile(const char16_t* fileName, u32 flags) {
  ASSERTMSG(fileName, "filename");
  ASSERTMSG(!(flags & GR_TEXTURE_CURSOR), "!(flags & GR_TEXTURE_CURSOR)");
  ASSERTMSG(!(flags & GR_TEXTURE_TRANSFER_OWNERSHIP), "!(flags & GR_TEXTURE_TRANSFER_OWNERSHIP)");
  ASSERTMSG(!(flags & GR_TEXTURE_ENABLE_MODIFICATION),
            "!(flags & GR_TEXTURE_ENABLE_MODIFICATION)");
  return IGrTextureFileCreate(GR_TEXTURE_FILE_CUBE, fileName, flags, "HGrTextureCube");
}

void IGrTextureCubePumpFrame() {
  IGrTextureFilePump(GR_TEXTURE_FILE_CUBE);
}

void DdiTextureCubeBlt(u32 textureId, u32 face, void* dest, u32 destFormat, u32 destPitch,
                       u32 level) {
  auto* data = GrIdGet<CIGrTextureData>(DDI_ID_TEXTURE, textureId);
  ASSERTMSG(data->GetType() == DDI_TEXTURE_CUBE, "data.GetType() == DDI_TEXTURE_CUBE");
  ASSERTMSG(!data->IsRenderTarget(), "!(m_flags & DDI_TEXTURE_RENDER_TARGET)");
  ASSERTMSG(face < kFaces, "face < 6");
  auto* cube = static_cast<CIGrTextureCubeData*>(data);
  u8* source;
  GrPixelFormat format;
  Coord2u dims;
  if (cube->m_faces) {
    ASSERTMSG(level < cube->m_levels, "level < m_levels");
    source = cube->m_faces[face][level];
    format = cube->m_format;
    dims = LevelDims(cube->m_dims, level);
  } else {
    source = const_cast<u8*>(s_placeholderBlock);
    format = GR_FORMAT_DXT1;
    dims = LevelDims({4, 4}, level);
  }
  u8* destLevels[1] = {static_cast<u8*>(dest)};
  u32 passes = 0;
  ImgBltLevels(destLevels, nullptr, GrPixelFormat(destFormat), destPitch ? &destPitch : nullptr,
               &source, nullptr, format, nullptr, dims, 1, 0, &passes);
  if (passes > 1) GrPerfNoteSlowBlit(0, 0, "DdiTextureCubeBlt()", destFormat, format, 0);
}
