// Texture modifications: the five operations, their queued records (each in
// its target's list and, for a copy or blit, its source's list), applying
// records in order across two textures, and the per-frame budget.
#include "engine/gr/grtexmod.h"

#include <cstring>
#include <vector>

#include "base/rtl/log.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtexdata.h"
#include "engine/gr/grtrace.h"
#include "engine/gr/img/imgadj.h"
#include "engine/gr/img/imgmem.h"
#include "engine/gr/img/imgmip.h"

// A record's place in one texture's list.
struct CIGrTextureModLink {
  CIGrTexture2dData* data = nullptr;
  CIGrTextureMod* prev = nullptr;
  CIGrTextureMod* next = nullptr;
};

struct CIGrTextureMod {
  CIGrTextureModLink m_linkSource;  // data null when the kind reads no texture
  CIGrTextureModLink m_linkTarget;
  s32 m_modType = 0;
  union {
    struct {
      float brightness, contrast, hue, saturation, value;
    } adjust;
    struct {
      Coord2u destPos;
      Rect2u sourceRect;
      u32 levelOffset;
      u32 bltFlags;
    } blt;
    u32 notify;
    u32 unpackKey;
  };

  CIGrTexture2dData* Target() const { return m_linkTarget.data; }
  // The source, on which the record holds a reference; null for one-texture kinds.
  CIGrTexture2dData* Source() const { return m_linkSource.data; }
  CIGrTextureModLink& LinkIn(CIGrTexture2dData* data) {
    return m_linkTarget.data == data ? m_linkTarget : m_linkSource;
  }
};

// Named after the file: the library's files compile in batches.
namespace grtexmod_impl {

u32 s_modCount = 0;
u32 s_modLimit = GR_TEXMOD_FRAME_LIMIT;
std::list<CIGrTexture2dData*> s_modList;  // textures with records, by latest append

bool OverBudget() {
  return s_modCount >= s_modLimit;
}

u32 Max1(u32 value) {
  return value ? value : 1;
}

void Append(CIGrTexture2dData* data, CIGrTextureMod* mod, CIGrTextureModLink* link) {
  link->data = data;
  link->prev = data->m_modTail;
  link->next = nullptr;
  if (data->m_modTail) {
    data->m_modTail->LinkIn(data).next = mod;
  } else {
    data->m_modHead = mod;
  }
  data->m_modTail = mod;
  if (data->m_onModList) s_modList.erase(data->m_modLink);
  data->m_modLink = s_modList.insert(s_modList.end(), data);
  data->m_onModList = true;
}

void Unlink(CIGrTexture2dData* data, CIGrTextureMod* mod) {
  CIGrTextureModLink& link = mod->LinkIn(data);
  if (link.prev) {
    link.prev->LinkIn(data).next = link.next;
  } else {
    data->m_modHead = link.next;
  }
  if (link.next) {
    link.next->LinkIn(data).prev = link.prev;
  } else {
    data->m_modTail = link.prev;
  }
  if (!data->m_modHead && data->m_onModList) {
    s_modList.erase(data->m_modLink);
    data->m_onModList = false;
  }
}

// Takes the record out of both lists and frees it; releasing its source may
// destroy that texture.
void Remove(CIGrTextureMod* mod) {
  CIGrTexture2dData* source = mod->Source();
  Unlink(mod->Target(), mod);
  if (source) Unlink(source, mod);
  delete mod;
  if (source) IGrTextureDataRelease(source);
}

CIGrTextureMod* Queue(s32 type, CIGrTexture2dData* target, CIGrTexture2dData* source) {
  ASSERTMSG(target, "target");
  ASSERTMSG(!target->IsRenderTarget(), "!target->IsRenderTarget()");
  ASSERTMSG(!source || !source->IsRenderTarget(), "!source || !source->IsRenderTarget()");
  ASSERTMSG(target != source, "target != source");
  auto* mod = new CIGrTextureMod;
  mod->m_modType = type;
  Append(target, mod, &mod->m_linkTarget);
  if (source) {
    IGrTextureDataAddRef(source);
    Append(source, mod, &mod->m_linkSource);
  }
  return mod;
}

void CheckModifiable(CIGrTexture2dData* data) {
  ASSERTMSG(data->m_flags & GR_TEXTURE_ENABLE_MODIFICATION,
            "m_flags & GR_TEXTURE_ENABLE_MODIFICATION");
  ASSERTMSG(!(data->m_flags & DDI_TEXTURE_RENDER_TARGET),
            "!(m_flags & DDI_TEXTURE_RENDER_TARGET)");
}

// Frees pixels that a blit allocated before it found nothing to do, so the
// texture stays as it was.
void UndoAlloc(CIGrTexture2dData* t, bool allocated) {
  if (!allocated) return;
  GrImageFree(t->m_bits);
  t->m_bits = nullptr;
}

void ProcessAdjustColor(CIGrTexture2dData* t, const CIGrTextureMod& mod) {
  CheckModifiable(t);
  if (!t->m_valid || !t->m_bits) return;
  const auto& a = mod.adjust;
  ImgColorMatrix matrix;
  ImgColorMatrixIdentity(&matrix);
  if (a.brightness != 0 || a.contrast != 1) {
    ImgAdjustBrightnessContrast(a.brightness, a.contrast, &matrix);
  }
  if (a.hue != 0 || a.saturation != 1 || a.value != 1) {
    ImgAdjustHueSaturation(a.hue, a.saturation, a.value, &matrix);
  }
  ImgAdjustApply(t->m_bits, t->m_format, t->m_dims, t->m_levels, &matrix);
  IGrTextureDataMarkAllDirty(t);
  ++s_modCount;
}

void ProcessUnpack(CIGrTexture2dData* t, u32 key) {
  CheckModifiable(t);
  if (!t->m_valid || !t->m_bits) return;
  ImgUnpack(t->m_bits, t->m_format, t->m_dims, t->m_levels, key);
  IGrTextureDataMarkAllDirty(t);
  ++s_modCount;
}

void ProcessRemoveLevel(CIGrTexture2dData* t, u32 notify) {
  CheckModifiable(t);
  if (!t->m_valid) return;
  Coord2u block;
  ImgFmtGetBlockSize(&block, t->m_format);
  if (t->m_levels <= 1 || t->m_dims.x == block.x || t->m_dims.y == block.y) {
    LogPrintfAnsi(2, "ProcessRemoveLevel(): Attempted to remove last level");
    return;
  }
  const Coord2u dims = {Max1(t->m_dims.x >> 1), Max1(t->m_dims.y >> 1)};
  const u32 levels = t->m_levels - 1;
  if (t->m_bits) {
    u8** bits = ImgMemResize(t->m_bits, t->m_format, dims, levels);
    if (!bits) return;  // shrinking never fails; keep the old block if it did
    t->m_bits = bits;
  }
  t->m_dims = dims;
  t->m_levels = levels;
  if (notify) t->MarkChanged();
}

void ProcessBlt(CIGrTexture2dData* t, CIGrTexture2dData* s, const CIGrTextureMod& mod) {
  CheckModifiable(t);
  if (!t->m_valid) return;
  ASSERTMSG(t->m_ready, "m_ready");
  bool allocated = false;
  if (!t->m_bits) {
    t->m_bits = GrImageAlloc(t->m_format, t->m_dims, t->m_levels, nullptr);
    if (!t->m_bits) return;
    allocated = true;
  }
  ASSERTMSG(s->m_bits, "source.m_bits");
  ASSERTMSG(s->m_ready, "source.m_ready");
  const u32 k = mod.blt.levelOffset;
  if (!s->m_valid) return UndoAlloc(t, allocated);
  if (!t->m_levels || k >= s->m_levels) {
    LogPrintfAnsi(2, "ProcessBlt(): Level offset beyond available level data");
    return UndoAlloc(t, allocated);
  }
  const u32 W = t->m_dims.x, H = t->m_dims.y;
  const u32 w = Max1(s->m_dims.x >> k), h = Max1(s->m_dims.y >> k);
  u32 x = mod.blt.destPos.x < W ? mod.blt.destPos.x : W;
  u32 y = mod.blt.destPos.y < H ? mod.blt.destPos.y : H;
  const u32 l = mod.blt.sourceRect.x0, top = mod.blt.sourceRect.y0;
  u64 r = mod.blt.sourceRect.x1 < w ? mod.blt.sourceRect.x1 : w;
  u64 b = mod.blt.sourceRect.y1 < h ? mod.blt.sourceRect.y1 : h;
  if (r > u64(l) + W - x) r = u64(l) + W - x;
  if (b > u64(top) + H - y) b = u64(top) + H - y;
  if (l >= r || top >= b) {
    LogPrintfAnsi(2, "ProcessBlt(): Rectangle entirely outside bounds");
    return UndoAlloc(t, allocated);
  }
  const u32 width = u32(r - l), height = u32(b - top);
  if (allocated && !(x == 0 && y == 0 && width == W && height == H)) {
    // New memory the blit does not cover starts transparent black.
    for (u32 level = 0; level < t->m_levels; ++level) {
      std::memset(t->m_bits[level], 0, ImgCalcFormatLevelSize(t->m_format, t->m_dims, level));
    }
  }
  const u32 sourceLevels = s->m_levels - k;
  const u32 n = sourceLevels < t->m_levels ? sourceLevels : t->m_levels;
  if (n == 1 && t->m_levels > 1) IGrTrace("ProcessBlt(): Mip level generation required");
  u32 passes = 0;
  const u32 flags = mod.blt.bltFlags;
  if (W == w && H == h && width == w && height == h) {
    ImgBltLevels(t->m_bits, nullptr, t->m_format, nullptr, s->m_bits + k, nullptr, s->m_format,
                 nullptr, t->m_dims, n, flags, &passes);
  } else {
    ImgBlt(t->m_bits, nullptr, t->m_format, {x, y}, t->m_dims, nullptr, s->m_bits + k, nullptr,
           s->m_format, {l, top, u32(r), u32(b)}, {w, h}, nullptr, n, flags, &passes);
  }
  // Levels the source cannot supply are filtered down from the last one blitted.
  if (n < t->m_levels) ImgMipGenerate(t->m_bits, t->m_format, t->m_dims, nullptr, n, t->m_levels);
  if (passes > 1) {
    IGrTrace("ProcessBlt(): %u conversion steps from format %u to %u, flags %#x", passes,
             u32(s->m_format), u32(t->m_format), flags);
  }
  if (allocated) {
    t->MarkChanged();
  } else if (k) {
    IGrTextureDataMarkAllDirty(t);
  } else {
    IGrTextureDataMarkDirty(t, {x, y, x + width, y + height});
  }
  if (flags & GR_BLT_BLEND) s_modCount += (s->m_dims.x > 64 || s->m_dims.y > 64) ? 10 : 1;
}

void Process(CIGrTextureMod* mod) {
  CIGrTexture2dData* t = mod->Target();
  switch (mod->m_modType) {
    case GR_TEXMOD_ADJUST_COLOR: ProcessAdjustColor(t, *mod); break;
    case GR_TEXMOD_BLT: ProcessBlt(t, mod->Source(), *mod); break;
    case GR_TEXMOD_COPY: IGrTextureProcessCopy(t, mod->Source()); break;
    case GR_TEXMOD_REMOVE_LEVEL: ProcessRemoveLevel(t, mod->notify); break;
    case GR_TEXMOD_UNPACK: ProcessUnpack(t, mod->unpackKey); break;
    default: ASSERTMSG(false, "No valid case for switch variable 'm_modType'"); break;
  }
}

bool IsCopyInto(const CIGrTextureMod* mod, const CIGrTexture2dData* data) {
  return mod->m_modType == GR_TEXMOD_COPY && mod->Target() == data;
}

// Whether the record can run as far as its other texture is concerned.
bool OtherAllows(CIGrTextureMod* mod, CIGrTexture2dData* other) {
  return other->m_modHead == mod && (other->m_ready || IsCopyInto(mod, other));
}

// Waiting for the other texture of a record: its file, then its earlier
// records. True when something changed and the record is worth trying again.
bool WaitFor(CIGrTextureMod* mod, CIGrTexture2dData* other) {
  if (other->m_file && other->m_file->m_file && !other->m_ready) {
    u32 bytes = 0;
    IGrTextureFileLoadStep(other->m_file, true, &bytes);
    return true;
  }
  if (other->m_modHead != mod) {
    // Applying the other texture's records may apply this one too and drop
    // the last reference to the other texture: hold one while looking.
    CIGrTextureMod* head = other->m_modHead;
    IGrTextureDataAddRef(other);
    IGrTextureApplyMods(other, true);
    const bool changed = other->m_modHead != head;
    IGrTextureDataRelease(other);
    return changed;
  }
  return false;
}

CIGrTexture2dData* Begin(CIGrTexture* wrapper) {
  ASSERTMSG(IGrTextureGetType(wrapper) == DDI_TEXTURE_2D,
            "IGrTextureGetType(texturePtr) == DDI_TEXTURE_2D");
  IGrTextureDetach(wrapper);
  auto* data = static_cast<CIGrTexture2dData*>(wrapper->m_data);
  ASSERTMSG(data->GetFlags() & GR_TEXTURE_ENABLE_MODIFICATION,
            "data.GetFlags() & GR_TEXTURE_ENABLE_MODIFICATION");
  return data;
}

// A one-texture operation that runs at once or is queued.
bool RunsNow(CIGrTexture2dData* data, bool budgeted) {
  return !data->m_modHead && data->m_ready && !(budgeted && OverBudget());
}

// Fills the one-texture record (on the stack when it runs at once) and runs
// or queues it.
template <typename Fill>
void Modify(HGrTexture texture, s32 type, bool budgeted, Fill fill) {
  CIGrTexture2dData* t = Begin(IGrTextureFromHandle(texture));
  CIGrTextureMod mod;
  mod.m_modType = type;
  if (RunsNow(t, budgeted)) {
    mod.m_linkTarget.data = t;
    fill(&mod);
    Process(&mod);
    return;
  }
  CIGrTextureMod* record = Queue(type, t, nullptr);
  fill(record);
  t->MarkChanged();
}

}  // namespace grtexmod_impl

// ---------------------------------------------------------------------------
// Applying records

void IGrTextureApplyMods(CIGrTexture2dData* t, bool wait) {
  using namespace grtexmod_impl;
  CIGrTextureMod* first = t->m_modHead;
  if (!first) return;
  if (!t->m_ready && !IsCopyInto(first, t)) return;
  if (!wait && OverBudget()) return;
  IGrTextureDataAddRef(t);
  while (CIGrTextureMod* mod = t->m_modHead) {
    if (!wait && OverBudget()) break;
    CIGrTexture2dData* other = mod->Target() == t ? mod->Source() : mod->Target();
    if (other) {
      if (!OtherAllows(mod, other)) {
        if (wait && WaitFor(mod, other)) continue;
        break;
      }
      IGrTextureDataAddRef(other);
    }
    ASSERTMSG(mod->m_linkTarget.data->m_modHead == mod, "m_linkTarget.data->m_modHead == this");
    ASSERTMSG(!mod->m_linkSource.data || mod->m_linkSource.data->m_modHead == mod,
              "!m_linkSource.data || (m_linkSource.data->m_modHead == this)");
    Process(mod);
    Remove(mod);
    if (other) {
      IGrTextureApplyMods(other, wait);
      IGrTextureDataRelease(other);
    }
  }
  IGrTextureDataRelease(t);
}

void IGrTextureModPumpFrame() {
  using namespace grtexmod_impl;
  if (s_modList.empty()) return;
  // The list keeps its order while records are applied (they only leave
  // it), so one pass over a snapshot visits every texture once, oldest first.
  std::vector<CIGrTexture2dData*> textures(s_modList.begin(), s_modList.end());
  for (CIGrTexture2dData* data : textures) IGrTextureDataAddRef(data);
  for (CIGrTexture2dData* data : textures) {
    IGrTextureApplyMods(data, false);
    if (OverBudget()) break;
  }
  for (CIGrTexture2dData* data : textures) IGrTextureDataRelease(data);
}

void IGrTextureDropMods(CIGrTexture2dData* data) {
  using namespace grtexmod_impl;
  while (CIGrTextureMod* mod = data->m_modTail) {
    CIGrTexture2dData* target = mod->Target();
    // A read of this texture matters until its target is gone as well.
    if (target != data && (target->m_modTail != mod || target->m_ownerCount)) break;
    Remove(mod);
  }
}

void IGrTextureDeleteMods(CIGrTexture2dData* data) {
  using namespace grtexmod_impl;
  // Records that read this texture hold references on it, so every record
  // left targets it.
  while (CIGrTextureMod* mod = data->m_modHead) {
    ASSERTMSG(mod->Target() == data, "m_linkTarget.data == this");
    Remove(mod);
  }
}

void IGrTextureQueueCopy(CIGrTexture2dData* target, CIGrTexture2dData* source) {
  using namespace grtexmod_impl;
  Queue(GR_TEXMOD_COPY, target, source);
}

void IGrTextureProcessCopy(CIGrTexture2dData* t, CIGrTexture2dData* s) {
  if (t->m_bits) GrImageFree(t->m_bits);
  t->m_bits = nullptr;
  t->m_format = s->m_format;
  t->m_dims = s->m_dims;
  t->m_valid = s->m_valid;
  t->m_levels = (t->m_flags & GR_TEXTURE_SINGLE_LEVEL) ? 1 : ImgCalcLevelCount(s->m_dims);
  if (s->m_bits) {
    t->m_bits = GrImageAlloc(t->m_format, t->m_dims, t->m_levels, nullptr);
    if (t->m_bits) {
      const u32 n = t->m_levels < s->m_levels ? t->m_levels : s->m_levels;
      ImgBltLevels(t->m_bits, nullptr, t->m_format, nullptr, s->m_bits, nullptr, s->m_format,
                   nullptr, t->m_dims, n, 0, nullptr);
      if (n < t->m_levels) {
        ImgMipGenerate(t->m_bits, t->m_format, t->m_dims, nullptr, n, t->m_levels);
      }
    }
  }
  t->m_ready = true;
  t->MarkChanged();
}

// ---------------------------------------------------------------------------
// Operations

void GrTextureBlt(HGrTexture dest, const Coord2u& destPos, HGrTexture source,
                  const Rect2u& sourceRect, u32 levelOffset, u32 bltFlags) {
  using namespace grtexmod_impl;
  CIGrTexture* destPtr = HandleGet<CIGrTexture>(dest, GR_TEXTURE_ACCESS_KEY);
  ASSERTMSG(destPtr, "destPtr");
  CIGrTexture* sourcePtr = HandleGet<CIGrTexture>(source, GR_TEXTURE_ACCESS_KEY);
  ASSERTMSG(sourcePtr, "sourcePtr");
  ASSERTMSG(IGrTextureGetType(destPtr) == DDI_TEXTURE_2D,
            "IGrTextureGetType(destPtr) == DDI_TEXTURE_2D");
  ASSERTMSG(IGrTextureGetType(sourcePtr) == DDI_TEXTURE_2D,
            "IGrTextureGetType(sourcePtr) == DDI_TEXTURE_2D");
  IGrTextureDetach(destPtr);
  auto* t = static_cast<CIGrTexture2dData*>(destPtr->m_data);
  auto* s = static_cast<CIGrTexture2dData*>(sourcePtr->m_data);
  ASSERTMSG(t->GetFlags() & GR_TEXTURE_ENABLE_MODIFICATION,
            "destData.GetFlags() & GR_TEXTURE_ENABLE_MODIFICATION");
  ASSERTMSG(t != s, "target != source");
  CIGrTextureMod mod;
  CIGrTextureMod* record = &mod;
  if (!(RunsNow(t, true) && s->IsReady())) record = Queue(GR_TEXMOD_BLT, t, s);
  record->m_modType = GR_TEXMOD_BLT;
  record->blt = {destPos, sourceRect, levelOffset, bltFlags};
  if (record == &mod) {
    ProcessBlt(t, s, mod);
  } else {
    t->MarkChanged();
  }
}

void GrTextureCopy(HGrTexture dest, const Coord2u& destPos, HGrTexture source, u32 bltFlags) {
  GrTextureBlt(dest, destPos, source, {0, 0, 0xFFFFFFFF, 0xFFFFFFFF}, 0, bltFlags);
}

void GrTextureAdjustColor(HGrTexture texture, float brightness, float contrast, float hue,
                          float saturation, float value) {
  using namespace grtexmod_impl;
  Modify(texture, GR_TEXMOD_ADJUST_COLOR, true, [&](CIGrTextureMod* mod) {
    mod->adjust = {brightness, contrast, hue, saturation, value};
  });
}

void GrTextureRemoveLevel(HGrTexture texture, bool notify) {
  using namespace grtexmod_impl;
  Modify(texture, GR_TEXMOD_REMOVE_LEVEL, false,
         [&](CIGrTextureMod* mod) { mod->notify = notify ? 1 : 0; });
}

void GrTextureUnpack(HGrTexture texture, u32 key) {
  using namespace grtexmod_impl;
  Modify(texture, GR_TEXMOD_UNPACK, true,
         [&](CIGrTextureMod* mod) { mod->unpackKey = key ? 1 : 0; });
}

void GrTextureSetModificationLimit(bool on) {
  using namespace grtexmod_impl;
  s_modLimit = on ? GR_TEXMOD_FRAME_LIMIT : 0xFFFFFFFF;
}

void IGrTextureResetModCount() {
  using namespace grtexmod_impl;
  s_modCount = 0;
}

u32 IGrTextureGetModCount() {
  using namespace grtexmod_impl;
  return s_modCount;
}

u32 IGrTextureGetModQueueCount() {
  using namespace grtexmod_impl;
  return u32(s_modList.size());
}
