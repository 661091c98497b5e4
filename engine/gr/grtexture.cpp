#include "engine/gr/grtexture.h"

#include "base/os/exe/memory.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/mem.h"
#include "base/rtl/propctx.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtexdata.h"
#include "engine/gr/grtrace.h"
#include "engine/gr/img/imgmem.h"
#include "engine/gr/img/imgmip.h"

// Named after the file: the library's files compile in batches.
namespace grtexture_impl {

// One DXT1 block whose colours are equal and whose indices are all 3: every
// texel transparent black. It stands for any texture without pixels.
const u8 s_placeholderBlock[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
u8* const s_placeholderLevels[1] = {const_cast<u8*>(s_placeholderBlock)};

u32 s_textureCount = 0;
u32 s_detachCount = 0;
std::list<CIGrTexture2dData*> s_dirtyList;

u32 Max1(u32 value) {
  return value ? value : 1;
}

Coord2u LevelDims(const Coord2u& dims, u32 level) {
  return {Max1(dims.x >> level), Max1(dims.y >> level)};
}

CIGrTexture2dData* Data2d(u32 id) {
  auto* data = GrIdGet<CIGrTextureData>(DDI_ID_TEXTURE, id);
  ASSERTMSG(data->GetType() == DDI_TEXTURE_2D, "data.GetType() == DDI_TEXTURE_2D");
  return static_cast<CIGrTexture2dData*>(data);
}

// A new wrapper with the caller's reference.
CIGrTexture* NewWrapper(CIGrTexture2dData* data) {
  auto* wrapper = new CIGrTexture(data, !(data->m_flags & GR_TEXTURE_ENABLE_MODIFICATION));
  IGrTextureAddRef(wrapper);
  return wrapper;
}

void TraceSlow(u32 passes, GrPixelFormat dest, GrPixelFormat source) {
  if (passes > 1) {
    IGrTrace("DdiTextureBlt(): %u conversion steps from format %u to %u", passes, u32(source),
             u32(dest));
  }
}

}  // namespace grtexture_impl

HGrTexture IGrTextureMakeHandle(CIGrTexture* wrapper) {
  return HandleCreate(wrapper, "HGrTexture", GR_TEXTURE_ACCESS_KEY);
}

void IGrTextureDataAddRef(CIGrTextureData* data) {
  data->m_refCount.fetch_add(1);
}

void IGrTextureDataRelease(CIGrTextureData* data) {
  if (data->m_refCount.fetch_sub(1) == 1) delete data;
}

// ---------------------------------------------------------------------------
// Texture data

CIGrTextureData::CIGrTextureData(u32 flags)
    : CDdiIdObject(DDI_ID_TEXTURE), m_flags(DeriveFlags(flags)) {}

CIGrTexture2dData::CIGrTexture2dData(u32 flags) : CIGrTextureData(flags) {
  using namespace grtexture_impl;
  ++s_textureCount;
}

CIGrTexture2dData::~CIGrTexture2dData() {
  using namespace grtexture_impl;
  IGrTextureDeleteMods(this);
  if (m_bits) GrImageFree(m_bits);
  if (m_file) IGrTextureFileForget(m_file);
  ASSERTMSG(s_textureCount, "s_textureCount");
  --s_textureCount;
  if (m_onDirtyList) s_dirtyList.erase(m_dirtyLink);
}

bool CIGrTextureData::CheckDimsError(const Coord2u& dims) {
  return dims.x < 4 || dims.y < 4 || !MathIsPow2(dims.x) || !MathIsPow2(dims.y);
}

u32 CIGrTextureData::DeriveFlags(u32 flags) {
  flags &= ~GR_TEXTURE_TRANSFER_OWNERSHIP;
  if (flags & (GR_TEXTURE_CURSOR | DDI_TEXTURE_RENDER_TARGET)) flags |= GR_TEXTURE_SINGLE_LEVEL;
  if (flags & GR_TEXTURE_SINGLE_LEVEL) flags |= GR_TEXTURE_DEVICE_HINT;
  if (flags & GR_TEXTURE_ENABLE_MODIFICATION) flags |= GR_TEXTURE_BLIT_SOURCE;
  return flags;
}

u32 CIGrTextureData::LevelCountFor(u32 flags, const Coord2u& dims, u32 given) {
  if ((flags & GR_TEXTURE_FORCE_MIP_LEVELS) && given) return given;
  if (flags & GR_TEXTURE_SINGLE_LEVEL) return 1;
  return ImgCalcLevelCount(dims);
}

void CIGrTextureData::AddOwner(CIGrTexture* wrapper, bool readOnly) {
  if (!(m_flags & GR_TEXTURE_ENABLE_MODIFICATION)) ASSERTMSG(!m_ownerCount, "!m_ownerCount");
  IGrTextureDataAddRef(this);
  ++m_ownerCount;
  if (readOnly) {
    ASSERTMSG(!m_readOnlyTexture, "!m_readOnlyTexture");
    m_readOnlyTexture = wrapper;
  }
}

void CIGrTextureData::ReleaseOwner(CIGrTexture* wrapper) {
  if (m_readOnlyTexture == wrapper) m_readOnlyTexture = nullptr;
  ASSERTMSG(m_ownerCount, "m_ownerCount");
  --m_ownerCount;
  if (!m_ownerCount) OnLastOwnerGone();
  IGrTextureDataRelease(this);
}

void CIGrTexture2dData::OnLastOwnerGone() {
  IGrTextureDropMods(this);
}

void CIGrTexture2dData::ReleaseBits() {
  ASSERTMSG(!m_modHead, "!m_modHead");
  ASSERTMSG(m_flags & DDI_TEXTURE_TRANSFER_DEVICE, "m_flags & DDI_TEXTURE_TRANSFER_DEVICE");
  ASSERTMSG(!(m_flags & (GR_TEXTURE_BLIT_SOURCE | GR_TEXTURE_ENABLE_MODIFICATION)),
            "!(m_flags & (GR_TEXTURE_BLIT_SOURCE | GR_TEXTURE_ENABLE_MODIFICATION))");
  ASSERTMSG(m_file, "m_file");
  if (m_bits) GrImageFree(m_bits);
  m_bits = nullptr;
}

CIGrTextureData* CIGrTexture2dData::Duplicate(u32 flags) {
  ASSERTMSG(!(m_flags & DDI_TEXTURE_TRANSFER_DEVICE), "!(m_flags & DDI_TEXTURE_TRANSFER_DEVICE)");
  auto* copy = new CIGrTexture2dData(flags);
  copy->m_valid = m_valid;
  if (IsReady()) {
    IGrTextureProcessCopy(copy, this);
  } else {
    // The copy waits for this data's file and earlier modifications.
    IGrTextureQueueCopy(copy, this);
    copy->MarkChanged();
  }
  return copy;
}

void CIGrTexture2dData::Update() {
  if (m_file && m_file->m_file && !m_ready) {
    u32 bytes = 0;
    IGrTextureFileLoadStep(m_file, true, &bytes);
  }
  IGrTextureApplyMods(this, true);
}

void CIGrTexture2dData::OnReady() {
  if (m_modHead) IGrTextureApplyMods(this, false);
}

bool CIGrTexture2dData::PrepareModify() {
  if (m_ownerCount > 1) return false;
  if (m_file) {
    if (!m_file->m_pending) {
      IGrTextureFileForget(m_file);
      m_file = nullptr;
    } else {
      // Still loading: later requests for the name get a texture of their
      // own, but this load still lands here.
      IGrTextureFileUncache(m_file);
    }
  }
  return true;
}

void CIGrTextureData::MarkChanged() {
  if (m_changed) return;
  m_changed = true;
  OnChanged();
  GrIdReleaseOnDevices(DDI_ID_TEXTURE, m_id);
}

void CIGrTexture2dData::OnChanged() {
  using namespace grtexture_impl;
  if (m_onDirtyList) {
    s_dirtyList.erase(m_dirtyLink);
    m_onDirtyList = false;
  }
}

const char* CIGrTexture2dData::DecodeFile(const u8* data, u32 bytes) {
  u8** bits = nullptr;
  GrPixelFormat format = GR_FORMATS;
  Coord2u dims = {0, 0};
  u32 levels = 0;
  const bool result = GrImageRead(bytes, data, &bits, nullptr, &format, &dims, &levels);
  ASSERTMSG(result == (bits != nullptr), "result == (bits != NULL)");
  const char* problem = nullptr;
  if (!bits) {
    problem = "format unrecognized";
  } else if (dims.x < 4 || dims.y < 4) {
    problem = "dimensions too small";
  } else if (CheckDimsError(dims)) {
    problem = "dimensions not a power of two";
  }
  if (problem || m_bits) {
    // A reload whose memory copy came back another way keeps that copy.
    GrImageFree(bits);
    if (!problem) m_ready = true;
    return problem;
  }
  SetPixels(bits, format, dims, levels, true);
  return nullptr;
}

bool CIGrTexture2dData::SetPixels(u8** bits, GrPixelFormat format, const Coord2u& dims,
                                  u32 givenLevels, bool transfer) {
  ASSERTMSG(!m_bits, "!m_bits");
  if ((m_flags & GR_TEXTURE_CURSOR) && (dims.x != 32 || dims.y != 32)) {
    LogPrintfAnsi(2, "Cursor dimensions must be %ux%u", 32u, 32u);
    if (bits && transfer) GrImageFree(bits);
    return true;
  }
  const u32 levels = LevelCountFor(m_flags, dims, givenLevels);
  m_format = format;
  m_dims = dims;
  m_levels = levels;
  const bool accepted =
      bits && transfer && ImgMemValidate(bits, format, dims, levels, nullptr);
  const bool rejected = bits && transfer && !accepted;
  if (accepted) {
    m_bits = bits;
  } else if (bits && !IsRenderTarget()) {
    m_bits = GrImageAlloc(format, dims, levels, nullptr);
    const u32 copy = givenLevels < levels ? givenLevels : levels;
    if (m_bits) {
      ImgBltLevels(m_bits, nullptr, format, nullptr, bits, nullptr, format, nullptr, dims, copy, 0,
                   nullptr);
    }
  }
  if (rejected) GrImageFree(bits);
  if (m_bits && givenLevels < levels) {
    ImgMipGenerate(m_bits, format, dims, nullptr, givenLevels ? givenLevels : 1, levels);
  }
  m_ready = true;
  MarkChanged();
  OnReady();
  return !rejected;
}

void CIGrTexture2dData::SetShape(GrPixelFormat format, const Coord2u& dims, u32 givenLevels) {
  if ((m_flags & GR_TEXTURE_CURSOR) && (dims.x != 32 || dims.y != 32)) {
    LogPrintfAnsi(2, "Cursor dimensions must be %ux%u", 32u, 32u);
    return;
  }
  m_format = format;
  m_dims = dims;
  m_levels = IsRenderTarget() ? 1 : LevelCountFor(m_flags, dims, givenLevels);
  m_ready = true;
  MarkChanged();
  OnReady();
}

void CIGrTexture2dData::SetPlaceholder() {
  using namespace grtexture_impl;
  m_valid = false;
  if (m_bits) GrImageFree(m_bits);
  m_bits = GrImageAlloc(GR_FORMAT_DXT1, {4, 4}, 1, nullptr);
  if (m_bits) MemCopy(m_bits[0], s_placeholderBlock, sizeof(s_placeholderBlock));
  m_format = GR_FORMAT_DXT1;
  m_dims = {4, 4};
  m_levels = 1;
  m_ready = true;
  MarkChanged();
  OnReady();
}

void CIGrTexture2dData::ReloadIfReleased() {
  if (!m_bits && m_valid && (m_flags & DDI_TEXTURE_TRANSFER_DEVICE) && m_file) Reload(false);
}

void CIGrTexture2dData::Reload(bool wait) {
  ASSERTMSG(m_file, "m_file");
  m_ready = false;
  IGrTextureFilePending(m_file);
  if (wait && m_file->m_file) {
    u32 bytes = 0;
    IGrTextureFileLoadStep(m_file, true, &bytes);
  }
  IGrTrace("CIGrTexture2dData::Reload() Forcing reload of texture data from file");
}

void CIGrTexture2dData::GetInfo(Coord2u* dims, u32* levels, u32* flags) {
  if (!m_ready || m_modHead) Update();
  m_changed = false;
  ReloadIfReleased();
  if (!m_bits && !IsRenderTarget()) {
    *dims = {4, 4};
    *levels = 1;
  } else {
    *dims = m_dims;
    *levels = m_levels;
  }
  *flags = m_flags;
}

GrPixelFormat CIGrTexture2dData::GetFormat() {
  if (m_bits) return m_format;
  ReloadIfReleased();
  if (!m_bits && !IsRenderTarget()) return GR_FORMAT_DXT1;
  return m_format;
}

const u8* CIGrTexture2dData::GetLevel(u32 level, GrPixelFormat* format, Coord2u* dims) {
  using namespace grtexture_impl;
  ASSERTMSG(!IsRenderTarget(), "!(m_flags & DDI_TEXTURE_RENDER_TARGET)");
  ReloadIfReleased();
  if (!m_bits) {
    *format = GR_FORMATS;
    *dims = {Max1(4 >> level), Max1(4 >> level)};
    return nullptr;
  }
  ASSERTMSG(level < m_levels, "level < m_levels");
  *format = m_format;
  *dims = LevelDims(m_dims, level);
  return m_bits[level];
}

// ---------------------------------------------------------------------------
// Wrappers

CIGrTexture::CIGrTexture(CIGrTextureData* data, bool readOnly) : m_data(data) {
  ASSERTMSG(data, "data");
  data->AddOwner(this, readOnly);
}

CIGrTexture::~CIGrTexture() {
  ASSERT(!m_refCount);
  if (m_closeCallback) m_closeCallback(this, m_closeData);
  m_data->ReleaseOwner(this);
}

void IGrTextureAddRef(CIGrTexture* texture) {
  texture->m_refCount.fetch_add(1);
}

void IGrTextureRelease(CIGrTexture* texture) {
  if (texture->m_refCount.fetch_sub(1) == 1) delete texture;
}

CIGrTexture* IGrTextureFromHandle(HGrTexture texture) {
  auto* wrapper = HandleGet<CIGrTexture>(texture, GR_TEXTURE_ACCESS_KEY);
  ASSERTMSG(wrapper, "texturePtr");
  return wrapper;
}

u32 IGrTextureGetType(CIGrTexture* texture) {
  return texture->m_data->GetType();
}

u32 IGrTextureGetId(CIGrTexture* texture) {
  return texture->m_data->m_id;
}

void IGrTextureUpdate(CIGrTexture* texture) {
  texture->m_data->Update();
}

bool IGrTextureIsReady(CIGrTexture* texture) {
  return texture->m_data->IsReady();
}

void IGrTextureDetach(CIGrTexture* texture) {
  using namespace grtexture_impl;
  CIGrTextureData* data = texture->m_data;
  if (data->PrepareModify()) return;
  CIGrTextureData* copy = data->Duplicate(data->GetFlags());
  IGrTextureDataAddRef(data);  // kept alive while the copy is made current
  data->ReleaseOwner(texture);
  texture->m_data = copy;
  copy->AddOwner(texture, false);
  IGrTextureDataRelease(data);
  ++s_detachCount;
}

u32 IGrTextureGetDetachCount() {
  using namespace grtexture_impl;
  return s_detachCount;
}

void IGrTextureSetCloseCallback(CIGrTexture* texture, GrTextureCloseProc callback, void* data) {
  texture->m_closeCallback = callback;
  texture->m_closeData = data;
}

u32 IGrTextureGetCount() {
  using namespace grtexture_impl;
  return s_textureCount;
}

// ---------------------------------------------------------------------------
// Creation

CIGrTexture* IGrTextureCreate(u8** bits, GrPixelFormat format, const Coord2u& dims, u32 levels,
                              u32 flags) {
  using namespace grtexture_impl;
  ASSERT(PropIsInteractive());
  ASSERTMSG(bits, "bits");
  ASSERTMSG(format < GR_FORMATS, "format < GR_FORMATS");
  ASSERTMSG(!(ImgFmtClassify(format) & IMG_FMT_PALETTED),
            "!(ImgFmtClassify(format) & IMG_FMT_PALETTED)");
  ASSERTMSG(!CIGrTextureData::CheckDimsError(dims), "!CIGrTextureData::CheckDimsError(dims)");
  ASSERTMSG(levels, "levels");
  auto* data = new CIGrTexture2dData(flags);
  if (!data->SetPixels(bits, format, dims, levels, flags & GR_TEXTURE_TRANSFER_OWNERSHIP)) {
    IGrTrace("GrTextureCreate(): Transfer of texture ownership rejected (%ux%u, %u levels)",
             dims.x, dims.y, data->m_levels);
  }
  return NewWrapper(data);
}

HGrTexture GrTextureCreate(u8** bits, GrPixelFormat format, const Coord2u& dims, u32 levels,
                           u32 flags) {
  using namespace grtexture_impl;
  CIGrTexture* wrapper = IGrTextureCreate(bits, format, dims, levels, flags);
  HGrTexture handle = IGrTextureMakeHandle(wrapper);
  IGrTextureRelease(wrapper);
  return handle;
}

HGrTexture GrTextureCreateBlank(GrPixelFormat format, const Coord2u& dims, u32 levels,
                                u32 flags) {
  using namespace grtexture_impl;
  ASSERT(PropIsInteractive());
  ASSERTMSG(format < GR_FORMATS, "format < GR_FORMATS");
  ASSERTMSG(!CIGrTextureData::CheckDimsError(dims), "!CIGrTextureData::CheckDimsError(dims)");
  ASSERTMSG(!levels || (flags & GR_TEXTURE_FORCE_MIP_LEVELS),
            "!levels || (flags & GR_TEXTURE_FORCE_MIP_LEVELS)");
  auto* data = new CIGrTexture2dData(flags | GR_TEXTURE_ENABLE_MODIFICATION);
  data->SetShape(format, dims, levels);
  CIGrTexture* wrapper = NewWrapper(data);
  HGrTexture handle = IGrTextureMakeHandle(wrapper);
  IGrTextureRelease(wrapper);
  return handle;
}

HGrTexture GrTextureCreateRenderTargetEx(const Coord2u& dims, GrPixelFormat format, bool depth) {
  using namespace grtexture_impl;
  ASSERT(PropIsInteractive());
  auto* data = new CIGrTexture2dData(depth ? 0x10310 : 0x10110);
  data->SetShape(format, dims, 1);
  CIGrTexture* wrapper = NewWrapper(data);
  HGrTexture handle = IGrTextureMakeHandle(wrapper);
  IGrTextureRelease(wrapper);
  return handle;
}

HGrTexture GrTextureCreateRenderTarget(const Coord2u& dims, bool alpha) {
  return GrTextureCreateRenderTargetEx(dims, alpha ? GR_FORMAT_ARGB_8888 : GR_FORMAT_XRGB_8888,
                                       false);
}

void GrTextureSetRenderTargetFormat(HGrTexture texture, const Coord2u& dims,
                                    GrPixelFormat format) {
  CIGrTexture* wrapper = IGrTextureFromHandle(texture);
  CIGrTextureData* data = wrapper->m_data;
  ASSERTMSG(data->GetFlags() & DDI_TEXTURE_RENDER_TARGET,
            "data->GetFlags() & DDI_TEXTURE_RENDER_TARGET");
  auto* data2d = static_cast<CIGrTexture2dData*>(data);
  data2d->m_dims = dims;
  data2d->m_format = format;
  data2d->m_changed = false;
  data2d->MarkChanged();
}

HGrTexture GrTextureCreateFromFile(const char16_t* fileName, u32 flags) {
  ASSERTMSG(fileName, "filename");
  ASSERTMSG(!(flags & GR_TEXTURE_TRANSFER_OWNERSHIP), "!(flags & GR_TEXTURE_TRANSFER_OWNERSHIP)");
  return IGrTextureFileCreate(GR_TEXTURE_FILE_2D, fileName, flags, "HGrTexture");
}

HGrTexture GrTextureCreateAlias(HGrTexture texture) {
  using namespace grtexture_impl;
  CIGrTexture* wrapper = IGrTextureFromHandle(texture);
  CIGrTextureData* data = wrapper->m_data;
  if (data->GetFlags() & GR_TEXTURE_ENABLE_MODIFICATION) {
    auto* alias = new CIGrTexture(data, false);
    return IGrTextureMakeHandle(alias);
  }
  return IGrTextureMakeHandle(wrapper);
}

u32 GrTextureSampleAlpha(HGrTexture texture, const ImgUv& uv, u32 level) {
  CIGrTexture* wrapper = IGrTextureFromHandle(texture);
  ASSERTMSG(IGrTextureGetType(wrapper) == DDI_TEXTURE_2D,
            "IGrTextureGetType(texturePtr) == DDI_TEXTURE_2D");
  auto* data = static_cast<CIGrTexture2dData*>(wrapper->m_data);
  data->ReloadIfReleased();
  if (!data->m_ready || data->m_modHead) {
    IGrTrace("GrTextureSampleAlpha blocking on texture data.");
    data->Update();
  }
  if (data->m_levels && level >= data->m_levels) level = data->m_levels - 1;
  GrPixelFormat format;
  Coord2u dims;
  const u8* bits = data->GetLevel(level, &format, &dims);
  if (!bits) return 255;
  return ImgSampleDxt5(bits, format, dims, uv);
}

// ---------------------------------------------------------------------------
// Dirty rectangles

void IGrTextureMarkDirty(CIGrTexture* texture, const Rect2u& rect) {
  IGrTextureDataMarkDirty(static_cast<CIGrTexture2dData*>(texture->m_data), rect);
}

void IGrTextureDataMarkAllDirty(CIGrTexture2dData* data) {
  IGrTextureDataMarkDirty(data, {0, 0, data->m_dims.x, data->m_dims.y});
}

void IGrTextureDataMarkDirty(CIGrTexture2dData* data, const Rect2u& rect) {
  using namespace grtexture_impl;
  if (data->m_changed) return;  // the whole texture is read anyway
  if (!data->m_onDirtyList) {
    data->m_dirtyRect = rect;
    data->m_dirtyLink = s_dirtyList.insert(s_dirtyList.end(), data);
    data->m_onDirtyList = true;
    return;
  }
  Rect2u& r = data->m_dirtyRect;
  r.x0 = rect.x0 < r.x0 ? rect.x0 : r.x0;
  r.y0 = rect.y0 < r.y0 ? rect.y0 : r.y0;
  r.x1 = rect.x1 > r.x1 ? rect.x1 : r.x1;
  r.y1 = rect.y1 > r.y1 ? rect.y1 : r.y1;
}

void IGrTextureFlushDirty() {
  using namespace grtexture_impl;
  while (!s_dirtyList.empty()) {
    CIGrTexture2dData* data = s_dirtyList.front();
    s_dirtyList.pop_front();
    data->m_onDirtyList = false;
    const Rect2u& r = data->m_dirtyRect;
    const u32 rect[4] = {r.x0, r.y0, r.x1, r.y1};
    GrIdSendTextureDirty(data->m_id, rect);
  }
}

void IGrTexturePumpFrame() {
  IGrTextureFilePump(GR_TEXTURE_FILE_2D);
  IGrTextureModPumpFrame();
}

// ---------------------------------------------------------------------------
// Back-end callbacks

void DdiTextureReleaseBits(u32 textureId) {
  GrIdGet<CIGrTextureData>(DDI_ID_TEXTURE, textureId)->ReleaseBits();
}

void DdiTextureBlt(u32 textureId, void* dest, u32 destFormat, u32 destPitch, u32 level) {
  using namespace grtexture_impl;
  CIGrTexture2dData* data = Data2d(textureId);
  GrPixelFormat format;
  Coord2u dims;
  const u8* bits = data->GetLevel(level, &format, &dims);
  u8* level0 = const_cast<u8*>(bits);
  u8* const* source = &level0;
  if (!bits) {
    source = s_placeholderLevels;
    format = GR_FORMAT_DXT1;
    dims = {dims.x < 4 ? dims.x : 4, dims.y < 4 ? dims.y : 4};
  }
  u8* destLevels[1] = {static_cast<u8*>(dest)};
  u32 passes = 0;
  ImgBltLevels(destLevels, nullptr, GrPixelFormat(destFormat), destPitch ? &destPitch : nullptr,
               source, nullptr, format, nullptr, dims, 1, 0, &passes);
  TraceSlow(passes, GrPixelFormat(destFormat), format);
}

void DdiTextureBltRect(u32 textureId, u8* const* destLevels, u32 destFormat,
                       const Coord2u& destPos, const Coord2u& destDims, const u32* destPitches,
                       const Rect2u& sourceRect, u32 levelCount) {
  using namespace grtexture_impl;
  if (!GrIdIsValid(DDI_ID_TEXTURE, textureId)) return;
  CIGrTexture2dData* data = Data2d(textureId);
  ASSERTMSG(!data->IsRenderTarget(), "!(m_flags & DDI_TEXTURE_RENDER_TARGET)");
  data->ReloadIfReleased();
  if (!data->m_bits) return;
  u32 passes = 0;
  ImgBlt(destLevels, nullptr, GrPixelFormat(destFormat), destPos, destDims, destPitches,
         data->m_bits, nullptr, data->m_format, sourceRect, data->m_dims, nullptr, levelCount, 0,
         &passes);
  TraceSlow(passes, GrPixelFormat(destFormat), data->m_format);
}

void DdiTextureGetLevelInfo(u32 textureId, Coord2u* dims, u32* levels, u32* flags) {
  GrIdGet<CIGrTextureData>(DDI_ID_TEXTURE, textureId)->GetInfo(dims, levels, flags);
}

GrPixelFormat GrTextureFallbackFormat(GrPixelFormat f, u32 n) {
  const u32 c = ImgFmtClassify(f);
  GrPixelFormat list[12];
  u32 count = 0;
  auto add = [&](GrPixelFormat format) { list[count++] = format; };
  if (c & IMG_FMT_BUMP) return GR_FORMATS;
  if (c & IMG_FMT_PACKED_LUMINANCE) add(GR_FORMAT_AL_88);
  switch (f) {
    case GR_FORMAT_RGB_888: add(GR_FORMAT_ARGB_8888); break;
    case GR_FORMAT_RGB_555: add(GR_FORMAT_ARGB_1555); break;
    case GR_FORMAT_DXTA: add(GR_FORMAT_DXT5); break;
    case GR_FORMAT_DXT1: add(GR_FORMAT_DXT3); break;
    default: break;
  }
  const bool noAlpha = !(c & IMG_FMT_ALPHA);
  if (noAlpha) {
    if (f != GR_FORMAT_RGB_565) add(GR_FORMAT_RGB_565);
    if (f != GR_FORMAT_RGB_555) add(GR_FORMAT_RGB_555);
  }
  if (!(c & IMG_FMT_ALPHA_SMOOTH) && f != GR_FORMAT_RGB_555 && f != GR_FORMAT_ARGB_1555)
    add(GR_FORMAT_ARGB_1555);
  if (f != GR_FORMAT_ARGB_4444) add(GR_FORMAT_ARGB_4444);
  bool stop = false;
  if (noAlpha) {
    if (f == GR_FORMAT_RGB_888) {
      stop = true;
    } else {
      add(GR_FORMAT_RGB_888);
      if (f != GR_FORMAT_XRGB_8888) add(GR_FORMAT_XRGB_8888);
    }
  }
  if (!stop && f != GR_FORMAT_RGB_888 && f != GR_FORMAT_ARGB_8888) add(GR_FORMAT_ARGB_8888);
  return (n >= 1 && n <= count) ? list[n - 1] : GR_FORMATS;
}

bool DdiTextureGetFallbackFormat(u32 textureId, u32 n, u32* format, u32* bitsPerPixel) {
  auto* data = GrIdGet<CIGrTextureData>(DDI_ID_TEXTURE, textureId);
  GrPixelFormat own = data->GetFormat();
  GrPixelFormat chosen = n ? GrTextureFallbackFormat(own, n) : own;
  *format = chosen;
  *bitsPerPixel = chosen < GR_FORMATS ? ImgFmtGetBitCount(chosen) : 0;
  return chosen < GR_FORMATS;
}

u32 DdiTextureGetType(u32 textureId) {
  return GrIdGet<CIGrTextureData>(DDI_ID_TEXTURE, textureId)->GetType();
}

bool DdiTextureExists(u32 textureId) {
  return GrIdIsValid(DDI_ID_TEXTURE, textureId);
}
