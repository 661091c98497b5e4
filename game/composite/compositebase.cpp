// The composite handle API, the base class (slots, links, costume
// overrides), reference counts, the pending list, changed item data and the
// interface images.
#include <algorithm>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/services/riff.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexmod.h"
#include "engine/model/mdlbloat.h"
#include "engine/model/mdlinfo.h"
#include "engine/model/mdltex.h"
#include "game/composite/compositeint.h"
#include "game/const/const.h"
#include "game/item/cli/itemcli.h"
#include "game/mission/missioncli.h"

namespace {

// Action points of the links.
constexpr u32 s_actionPoint[COMPOSITE_LINKS] = {0x0932B878, 0x5F19EA9B, 0x00009A20, 0x002AE38F};
constexpr u32 UI_FALLBACK_TEXTURE = 54560;
constexpr u32 UI_FALLBACK_MASK = 54561;
// The server's configuration value (received 368) that makes a costume's
// change also refresh the head slot; on unless the server says otherwise.
constexpr char16_t COSTUME_REFRESH_FIX[] = u"CostumeRefreshFix";

struct Lists {
  TList<CCompositeBase> all{LINK_OFFSET(CCompositeBase, m_allLink)};
  TList<CCompositeBase> pending{LINK_OFFSET(CCompositeBase, m_pendingLink)};
  CCompositeBase* controlled = nullptr;
  CompositeItemDataProc itemSource = nullptr;
};

Lists& L() {
  static Lists lists;
  return lists;
}

// The links an item type uses: bit i for link i.
u32 LinksOfType(u32 type) {
  switch (type) {
    case 1: case 2: case 6: case 22: case 26: case 27: case 28: case 36: case 42:
      return 0x2;
    case 5: case 12: case 15: case 35:
      return 0x1;
    case 16:
      return 0x4;
    case 24:
      return 0x8;
    case 32:
      return 0x3;
    default:
      return 0;
  }
}

void ApplyItemColor(HModel linked, const CompositeItemData& data) {
  // The models module keeps no dye mask beside a blit texture: the whole
  // texture takes the colour.
  HGrTexture texture = nullptr, mask = nullptr;
  ModelGetTexture(linked, MODEL_TEX_BLITID_ARMOR, &texture, nullptr);
  if (!texture) {
    LogPrintf(2,
              u"Linked item specifies a custom color but uses a model file %xthat does not define "
              u"an armor texture.",
              data.fileId);
    if (mask)
      HandleClose(mask);
    return;
  }
  float p[5];
  ConstItemColorGetTexture(data.color, data.flags, data.colorVariant, p);
  HGrTexture work = mask ? GrTextureCreateAlias(texture) : HandleDuplicate(texture);
  GrTextureAdjustColor(work, p[0], p[1], p[2], p[3], p[4]);
  if (mask) {
    GrTextureCopy(work, {0, 0}, mask, COMPOSITE_BLT_PRESERVE_DEST_RGB);
    GrTextureCopy(texture, {0, 0}, work, COMPOSITE_BLT_BLEND | COMPOSITE_BLT_PRESERVE_DEST_ALPHA);
    HandleClose(mask);
  }
  HandleClose(work);
  HandleClose(texture);
}

}  // namespace

// ---- objects, handles, references ----

CCompositeBase::CCompositeBase() { L().all.LinkTail(this); }

CCompositeBase::~CCompositeBase() {
  ASSERT(!m_refCount);
  if (m_model)
    HandleClose(m_model);
  for (HModel& link : m_linkModels) {
    if (link)
      HandleClose(link);
    link = nullptr;
  }
  m_allLink.Unlink();
  if (L().all.Empty())
    CompositeCacheFlush();
  m_pendingLink.Unlink();
}

void CCompositeBase::Release() {
  const s32 prev = m_refCount.fetch_sub(1);
  ASSERT(prev);
  if (prev == 1)
    delete this;
}

void CCompositeBase::Schedule() {
  Lists& l = L();
  if (m_pendingLink.IsLinked())
    l.pending.Unlink(this);
  l.pending.LinkTail(this);
}

CCompositeBase* ICompositeFromHandle(HComposite composite) {
  return composite ? HandleGet<CCompositeBase>(composite, COMPOSITE_ACCESS_KEY) : nullptr;
}

CCompositeBase* ICompositeControlled() { return L().controlled; }

void CompositeSetItemDataSource(CompositeItemDataProc proc) { L().itemSource = proc; }

bool ICompositeGetItemData(u32 itemId, CompositeItemData* out) {
  *out = {};
  if (!itemId)
    return false;
  if (L().itemSource)
    return L().itemSource(itemId, out);
  // The item client's rows: what the pre-game figures and the creation
  // preview wear before any map has started the agent view.
  if (!ItemCliValidate(itemId))
    return false;
  const ItemCliData& d = *ItemCliGetData(itemId);
  *out = {d.fileId, d.type, d.colorVariant, d.color, d.value, d.flags};
  return true;
}

void ICompositeFileName(u32 fileId, char16_t name[4]) {
  std::memset(name, 0, 4 * sizeof(char16_t));
  FileIdToName(fileId, name);
}

// ---- slots ----

void CCompositeBase::SetSlotItem(u32 slot, u32 itemId, u32 colorOverride) {
  ASSERT(slot < ITEM_EQUIP_SLOTS);
  if (slot >= ITEM_EQUIP_SLOTS)
    return;
  // Costume overrides.
  bool refresh = false;
  const u32 p = GetProfession();
  if (p >= 1 && p <= 10) {
    u32 override = 0;
    if (slot == 7 || slot == 8) {
      CompositeItemData data{};
      if (itemId)
        ICompositeGetItemData(itemId, &data);
      override = itemId ? data.fileId : 0;
    } else if (slot == 2 || slot == 3 || slot == 5 || slot == 6) {
      if (m_slotItemId[7]) {
        const u32 set = ConstCostumeFindBody(m_slotItemData[7].fileId, 0);
        if (set) {
          const u32 piece = slot == 2 ? 3 : slot == 3 ? 1 : slot == 5 ? 0 : 2;
          override = ConstCostumeGetBody(set, piece, p - 1);
        }
      }
    } else if (slot == 4) {
      if (m_slotItemId[8]) {
        const u32 set = ConstCostumeFindHat(m_slotItemData[8].fileId, 0);
        if (set)
          override = ConstCostumeGetHat(set, p - 1);
      }
    }
    bool changed = false;
    if (override != m_slotOverride[slot]) {
      m_slotOverride[slot] = override;
      changed = true;
    }
    refresh = override != 0 || changed;
  }
  // Removal.
  if (itemId == 0 && m_slotOverride[slot] == 0) {
    if (m_slotItemId[slot] == 0 && !refresh)
      return;
    RemoveItem(slot);
    m_slotItemData[slot] = {};
    m_slotItemId[slot] = 0;
  } else {
    CompositeItemData data{};
    if (itemId)
      ICompositeGetItemData(itemId, &data);
    if (!m_slotOverride[slot] && !data.fileId) {
      // An item the item client holds no file for (its row has not come,
      // or named none): the slot shows nothing rather than a model of
      // file 0, and the item is put on again once it is known.
      LogPrintf(2, u"Composite: item %u for slot %u has no file.", itemId, slot);
      if (m_slotItemId[slot])
        RemoveItem(slot);
      m_slotItemData[slot] = {};
      m_slotItemId[slot] = 0;
      return;
    }
    if (m_slotOverride[slot]) {
      data.fileId = m_slotOverride[slot];
      data.flags |= 0x20000006;
      if (slot == 7 || slot == 8) {
        if (colorOverride)
          data.color = static_cast<u16>(colorOverride);
      } else {
        const CompositeItemData& from = m_slotItemData[slot == 4 ? 8 : 7];
        data.colorVariant = from.colorVariant;
        data.color = from.color;
      }
    } else if (colorOverride) {
      data.color = static_cast<u16>(colorOverride);
      data.flags |= ITEM_FLAG_CUSTOM_COLOR;
    }
    const CompositeItemData& old = m_slotItemData[slot];
    const bool lookChanged =
        ((data.flags ^ old.flags) & ITEM_FLAG_CUSTOM_COLOR) || data.color != old.color;
    if (m_slotItemId[slot] == itemId && !refresh) {
      if (!lookChanged)
        return;
      m_slotItemData[slot] = data;
      RefreshSlot(slot);
      return;
    }
    if (m_slotItemId[slot])
      RemoveItem(slot);
    m_slotItemId[slot] = itemId;
    m_slotItemData[slot] = data;
    SetSlot(slot);
  }
  // Costume refresh.
  if (!refresh)
    return;
  if (slot == 7) {
    for (u32 s : {5u, 3u, 6u, 2u})
      SetSlotItem(s, m_slotItemId[s], 0);
    if (MissionCliConfigGetValue(COSTUME_REFRESH_FIX, 1))
      SetSlotItem(4, m_slotItemId[4], 0);
  } else if (slot == 8) {
    SetSlotItem(4, m_slotItemId[4], 0);
  }
}

u32 CCompositeBase::GetItemClassFlags(u32 slot) {
  if (slot >= ITEM_EQUIP_SLOTS || !m_slotItemId[slot])
    return 0;
  for (u32 i = 0; i < COMPOSITE_LINKS; ++i) {
    if (m_linkSlot[i] == slot && m_linkModels[i])
      return ModelGetGeometryClassFlags(m_linkModels[i]);
  }
  return 0;
}

void CCompositeBase::SetSlot(u32 slot) {
  ASSERT(m_slotItemData[slot].fileId);
  const u32 links = LinksOfType(m_slotItemData[slot].type);
  for (u32 i = 0; i < COMPOSITE_LINKS; ++i) {
    if (links & (1u << i)) {
      m_linkSlot[i] = static_cast<u8>(slot);
      m_linkInvalid |= 1u << i;
      Schedule();
    }
  }
}

void CCompositeBase::RefreshSlot(u32 slot) {
  for (u32 i = 0; i < COMPOSITE_LINKS; ++i) {
    if (m_linkSlot[i] == slot)
      m_linkInvalid |= 1u << i;
  }
  Schedule();
}

void CCompositeBase::RemoveItem(u32 slot) {
  for (u32 i = 0; i < COMPOSITE_LINKS; ++i) {
    if (m_linkSlot[i] == slot) {
      m_linkSlot[i] = COMPOSITE_NO_SLOT;
      m_linkInvalid |= 1u << i;
    }
  }
  Schedule();
}

bool CCompositeBase::IsLinkModelReady(HModel) { return true; }

bool CCompositeBase::Build() {
  for (u32 i = 0; i < COMPOSITE_LINKS; ++i) {
    if (!(m_linkInvalid & (1u << i)))
      continue;
    m_linkInvalid &= ~(1u << i);
    if (m_linkModels[i]) {
      if (m_model)
        ModelUnlink(m_model, s_actionPoint[i], m_linkModels[i]);
      HandleClose(m_linkModels[i]);
      m_linkModels[i] = nullptr;
    }
    const u32 slot = m_linkSlot[i];
    if (slot == COMPOSITE_NO_SLOT)
      continue;
    ASSERT(slot < ITEM_EQUIP_SLOTS);
    const CompositeItemData& data = m_slotItemData[slot];
    if (!data.fileId || !FileIdExists(nullptr, data.fileId, 0) || !m_model)
      continue;
    char16_t name[4];
    ICompositeFileName(data.fileId, name);
    HModel linked = ModelCreateEx(name, {0, 0, 0}, 2, nullptr);
    ASSERT(linked);
    if (!linked)
      continue;
    if (!IsLinkModelReady(linked)) {
      HandleClose(linked);
      continue;
    }
    float scale = 1.0f;
    const float fileScale = ModelGetFileScale(m_model);
    if (fileScale == 1.0f) {
      float e[3];
      ModelGetExtent(m_model, 0, e);
      const float height = (e[1] - e[2]) * ModelGetScale(m_model);
      if (height < 48.0f || height > 96.0f)
        scale = std::clamp(height / 72.0f, 0.8f, 1.2f);
    } else {
      scale = fileScale;
    }
    ModelSetScale(linked, scale);
    ModelLink(m_model, s_actionPoint[i], linked, 0);
    m_linkModels[i] = linked;
    if (!ConstItemColorIsDefault(data.color, data.flags))
      ApplyItemColor(linked, data);
  }
  ASSERT(!m_linkInvalid);
  return true;
}

// ---- the API ----

HModel CompositeGetModel(HComposite composite) {
  CCompositeBase* c = ICompositeFromHandle(composite);
  ASSERT(c);
  return c && c->m_model ? HandleDuplicate(c->m_model) : nullptr;
}

void CompositeSetControlled(HComposite composite) {
  CCompositeBase* c = ICompositeFromHandle(composite);
  if (c)
    c->AddRef();
  CCompositeBase* old = L().controlled;
  L().controlled = c;
  if (old)
    old->Release();
}

bool CompositeIsControlled(HComposite composite) {
  CCompositeBase* c = composite ? ICompositeFromHandle(composite) : nullptr;
  return c && c == L().controlled;
}

void CompositeSetSlotItem(HComposite composite, u32 slot, u32 itemId, u32 colorOverride) {
  CCompositeBase* c = ICompositeFromHandle(composite);
  ASSERT(c);
  if (c)
    c->SetSlotItem(slot, itemId, colorOverride);
}

u32 CompositeGetSlotItemId(HComposite composite, u32 slot) {
  CCompositeBase* c = ICompositeFromHandle(composite);
  ASSERT(c);
  ASSERT(slot < ITEM_EQUIP_SLOTS);
  return c && slot < ITEM_EQUIP_SLOTS ? c->m_slotItemId[slot] : 0;
}

HModel CompositeGetLinkedModel(HComposite composite, u32 slot) {
  CCompositeBase* c = ICompositeFromHandle(composite);
  ASSERT(c);
  ASSERT(slot < ITEM_EQUIP_SLOTS);
  if (!c || slot >= ITEM_EQUIP_SLOTS)
    return nullptr;
  for (u32 i = 0; i < COMPOSITE_LINKS; ++i) {
    if (c->m_linkSlot[i] == slot && c->m_linkModels[i])
      return HandleDuplicate(c->m_linkModels[i]);
  }
  return nullptr;
}

u32 CompositeGetItemClassFlags(HComposite composite, u32 slot) {
  CCompositeBase* c = ICompositeFromHandle(composite);
  ASSERT(c);
  ASSERT(slot < ITEM_EQUIP_SLOTS);
  return c && slot < ITEM_EQUIP_SLOTS ? c->GetItemClassFlags(slot) : 0;
}

void CompositeSetItem(HComposite composite, u32 compositeId, u32 color, u32 variant) {
  ASSERT(compositeId);
  CCompositeBase* c = composite ? ICompositeFromHandle(composite) : L().controlled;
  if (!c || !c->IsPlayer() || !compositeId)
    return;
  static_cast<CICompositePlayer*>(c)->SetItem(compositeId, color,
                                              variant ? ITEM_FLAG_CUSTOM_COLOR : 0, variant);
}

void CompositeOnItemChanged(u32 itemId) {
  ASSERT(itemId);
  if (!itemId)
    return;
  Lists& l = L();
  for (CCompositeBase* c = l.all.Head(); c; c = l.all.Next(c)) {
    for (u32 slot = 0; slot < ITEM_EQUIP_SLOTS; ++slot) {
      if (c->m_slotItemId[slot] != itemId)
        continue;
      CompositeItemData& data = c->m_slotItemData[slot];
      ICompositeGetItemData(itemId, &data);
      if (c->m_slotOverride[slot]) {
        data.fileId = c->m_slotOverride[slot];
        data.flags |= 0x20000006;
        if (slot == 8) {
          c->m_slotItemData[4].color = data.color;
          c->m_slotItemData[4].colorVariant = data.colorVariant;
          c->RefreshSlot(4);
        } else if (slot == 7) {
          for (u32 s : {5u, 3u, 6u, 2u}) {
            c->m_slotItemData[s].color = data.color;
            c->m_slotItemData[s].colorVariant = data.colorVariant;
          }
          for (u32 s : {5u, 3u, 6u, 2u})
            c->RefreshSlot(s);
        } else {
          const CompositeItemData& from = c->m_slotItemData[slot == 4 ? 8 : 7];
          data.color = from.color;
          data.colorVariant = from.colorVariant;
        }
      }
      c->RefreshSlot(slot);
    }
  }
}

void CompositeUpdatePending() {
  Lists& l = L();
  CCompositeBase* c = l.pending.Head();
  CCompositeBase* last = l.pending.Tail();
  while (c) {
    CCompositeBase* next = c == last ? nullptr : l.pending.Next(c);
    if (c->Build())
      l.pending.Unlink(c);
    c = next;
  }
}

void CompositeShutdown() {
  CompositeCacheFlush();
  CompositeSetControlled(nullptr);
}

u32 CompositeGetCount() {
  u32 n = 0;
  for (CCompositeBase* c = L().all.Head(); c; c = L().all.Next(c))
    ++n;
  return n;
}

u32 CompositeGetPendingCount() {
  u32 n = 0;
  for (CCompositeBase* c = L().pending.Head(); c; c = L().pending.Next(c))
    ++n;
  return n;
}

// ---- interface images ----

void LoadUiTextureFile(const char16_t* name, HGrTexture* texture, u32 textureFlags,
                       HGrTexture* mask, u32 maskFlags) {
  if (texture)
    *texture = nullptr;
  if (mask)
    *mask = nullptr;
  u8 stream = 0;
  const u32 fileId = ExtractArchiveFileId(name, &stream);
  if (fileId) {
    // A model whose picture was never unpacked (a file of the installed
    // archive rather than one downloaded) gets it from its stored form.
    if (!FileIdExists(nullptr, fileId, 1) && !IMdlDecompUnpackUiImpostor(fileId))
      return;
    char16_t streamName[FILE_ID_MAX_PATH];
    if (texture) {
      FileIdStreamToName(fileId, 1, streamName);
      *texture = GrTextureCreateFromFile(streamName, textureFlags);
    }
    if (mask && FileIdExists(nullptr, fileId, 12)) {
      FileIdStreamToName(fileId, 12, streamName);
      *mask = GrTextureCreateFromFile(streamName, maskFlags);
    }
    return;
  }
  if (!texture)
    return;
  HFile file = FileOpen(name, FILE_OPEN_READ, nullptr);
  if (!file)
    return;
  u32 bytes = 0;
  const void* data = FileLockData(file, &bytes);
  if (data) {
    const u32 type = RiffGetType(bytes, data);
    if (type == 2 || type == 5) {
      HRiff riff = RiffOpen(RIFF_OPEN_NO_COPY, bytes, data);
      if (riff) {
        u32 chunkBytes = 0;
        const u8* chunk = static_cast<const u8*>(RiffLockChunk(riff, 4003, &chunkBytes));
        if (chunk) {
          u32 w[4] = {};
          if (chunkBytes >= 16)
            std::memcpy(w, chunk, 16);
          if (chunkBytes >= 16 && w[0] == 1 && w[2] == 1 && w[3] >= 16 && w[3] <= chunkBytes) {
            u8** bits = nullptr;
            GrPixelFormat format{};
            Coord2u dims{};
            u32 levels = 0;
            if (GrImageRead(chunkBytes - w[3], chunk + w[3], &bits, nullptr, &format, &dims,
                            &levels)) {
              // The texture adopts the image.
              *texture = GrTextureCreate(bits, format, dims, levels,
                                         textureFlags | GR_TEXTURE_TRANSFER_OWNERSHIP);
            } else {
              *texture = ModelCreateSolidTexture(64);
            }
          }
          RiffUnlockChunk(riff, 4003);
        }
        HandleClose(riff);
      }
    }
    FileUnlockData(file, data);
  }
  HandleClose(file);
}

HGrTexture LoadUiTexture(u32 fileId, u32 itemFlags, u32 color, u32 variant) {
  if (itemFlags & ITEM_FLAG_COMPOSITE) {
    CCompositeBase* c = L().controlled;
    fileId = CICompositePlayer::GetCompositeGeometry(
        fileId, c && c->IsPlayer() ? static_cast<CICompositePlayer*>(c) : nullptr);
  }
  if (fileId == 0) {
    LogPrintf(2, u"LoadUiTexture(): Composite %u does not have geometry.", fileId);
    const u32 white = 0xFFFFFFFF;
    return GrTextureCreateColor(&white);
  }
  char16_t name[4];
  ICompositeFileName(fileId, name);
  HGrTexture texture = nullptr, mask = nullptr;
  LoadUiTextureFile(name, &texture, 0x70, &mask, 2);
  if (!texture) {
    ASSERT(!mask);
    if (mask) {
      HandleClose(mask);
      mask = nullptr;
    }
    char16_t fallback[4];
    ICompositeFileName(UI_FALLBACK_TEXTURE, fallback);
    texture = GrTextureCreateFromFile(fallback, 0x70);
    ICompositeFileName(UI_FALLBACK_MASK, fallback);
    mask = GrTextureCreateFromFile(fallback, 0x70);
    LogPrintf(2, u"LoadUiTexture(): Model (fileId = 0x%x) missing ui texture.", fileId);
  }
  if (!mask)
    return texture;
  if (texture && !ConstItemColorIsDefault(color, itemFlags)) {
    float p[5];
    ConstItemColorGetTexture(color, itemFlags, variant, p);
    HGrTexture alias = GrTextureCreateAlias(texture);
    GrTextureAdjustColor(alias, p[0], p[1], p[2], p[3], p[4]);
    GrTextureCopy(alias, {0, 0}, mask, COMPOSITE_BLT_PRESERVE_DEST_RGB);
    HGrTexture result = GrTextureCreateBlank(GR_FORMAT_DXT3, {64, 64}, 0, 0x70);
    GrTextureCopy(result, {0, 0}, texture, 0);
    HandleClose(texture);
    GrTextureCopy(result, {0, 0}, alias, COMPOSITE_BLT_BLEND | COMPOSITE_BLT_PRESERVE_DEST_ALPHA);
    HandleClose(alias);
    texture = result;
  }
  HandleClose(mask);
  return texture;
}

HGrTexture CompositeLoadItemUiTexture(u32 itemId) {
  ASSERT(itemId);
  CompositeItemData data{};
  ICompositeGetItemData(itemId, &data);
  return LoadUiTexture(data.fileId, data.flags, data.color, data.colorVariant);
}

HGrTexture CompositeLoadUiTexture(u32 fileId, u32 itemFlags) {
  ASSERT(fileId || !(itemFlags & ITEM_FLAG_COMPOSITE));
  return LoadUiTexture(fileId, itemFlags | ITEM_FLAG_CUSTOM_COLOR, 0, 0);
}

HGrTexture CompositeLoadUiTextureTinted(u32 fileId, u32 itemFlags, u32 color, u32 variant) {
  ASSERT(fileId || !(itemFlags & ITEM_FLAG_COMPOSITE));
  return LoadUiTexture(fileId, itemFlags | ITEM_FLAG_CUSTOM_COLOR, color, variant);
}

HGrTexture CompositeLoadUiTextureDefault(u32 fileId) {
  ASSERT(fileId);
  return LoadUiTexture(fileId, ITEM_FLAG_CUSTOM_COLOR, 0, 0);
}
