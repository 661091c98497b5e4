// The tabard control and its registry (uitabard.h).
#include "game/ui/uitabard.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/crc.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grtexmod.h"
#include "engine/gr/grtexture.h"
#include "game/composite/composite.h"
#include "game/guild/cli/guildcli.h"
#include "game/uimsg/uimsg.h"

namespace uitabard_impl {

constexpr u32 TEX_OP_BASE = 7;
constexpr u32 TEX_OP_OVERLAY = 13;
// The quarter turn that stands the texture up is in the quad's texture
// coordinates (Draw): the stages take no texture transform, which, never
// set, would spread one texel over the whole quad.
constexpr u32 LAYER_FLAGS = 0;
constexpr u32 OVERLAY_TEXTURE_FLAGS = 16;
// Drawn in the default sort group (the sort order 992 of the original
// layout is past our groups), as the other interface art.
constexpr u32 SORT_ORDER = 0;

struct Entry {
  UiTabardDesc desc;
  u32 refCount = 0;
  u32 id = 0;
  HGrMaterial material = nullptr;
};

struct Registry {
  std::unordered_multimap<u32, Entry*> byHash;
  std::vector<Entry*> byId = {nullptr};  // id 0 is reserved
  std::vector<u32> freeIds;
};

Registry& Reg() {
  static Registry s_registry;
  return s_registry;
}

u32 Hash(const UiTabardDesc& desc) {
  return HashData32(&desc, sizeof(desc));
}

Entry* Find(u32 id) {
  Registry& r = Reg();
  return id && id < r.byId.size() ? r.byId[id] : nullptr;
}

HGrMaterial MakeMaterial(const UiTabardDesc& d) {
  // Neither a team colour nor a guild: nothing to paint.
  if (!GrDeviceExists() || (!d.teamColor && (d.flags & UI_TABARD_FLAG_NO_GUILD)))
    return nullptr;
  const u32 resolution = (d.flags & UI_TABARD_FLAG_LOW_RES) ? 0 : 1;
  HGrTexture textures[2] = {CompositeCreateTeamTexture(resolution), nullptr};
  if (!textures[0])
    return nullptr;
  CompositeApplyTabard(textures[0], resolution, d.teamColor,
                       (d.flags & UI_TABARD_FLAG_NO_GUILD) ? nullptr : d.tabard);
  GrTextureUnpack(textures[0], 1);
  u32 layers = 1;
  if (d.flags & UI_TABARD_FLAG_OVERLAY) {
    char16_t name[FILE_ID_MAX_PATH];
    FileIdToName(UI_TABARD_ART_OVERLAY, name);
    if ((textures[1] = GrTextureCreateFromFile(name, OVERLAY_TEXTURE_FLAGS)))
      layers = 2;
  }
  const u32 ops[2] = {TEX_OP_BASE, TEX_OP_OVERLAY};
  const u32 flags[2] = {LAYER_FLAGS, LAYER_FLAGS};
  HGrMaterial material =
      GrMaterialCreate(layers, textures, ops, flags, nullptr, nullptr, 0, SORT_ORDER);
  ASSERTMSG(material, "material");
  for (HGrTexture t : textures)
    HandleCloseSafe(t);
  return material;
}

// The control's object: the tabard id it holds.
struct Control {
  u32 frame;
  u32 tabardId;
};

std::vector<Control>& Controls() {
  static std::vector<Control> s_controls;
  return s_controls;
}

Control* FindControl(u32 frame) {
  for (Control& c : Controls())
    if (c.frame == frame)
      return &c;
  return nullptr;
}

// The guild's record comes from the server: a detail style past the art's
// is refused here, where it enters, and the team colours shown instead.
bool TabardIsDrawable(const u32* tabard) {
  if (tabard[UI_TABARD_WORD_DETAIL] <= UI_TABARD_DETAIL_STYLES)
    return true;
  LogPrintfAnsi(2, "Tabard: detail style %u of a guild's tabard is past %u; team colours shown",
                tabard[UI_TABARD_WORD_DETAIL], UI_TABARD_DETAIL_STYLES);
  return false;
}

void Show(u32 frame, u32 styles, const UiTabardShow& show) {
  UiTabardDesc d;
  std::memset(&d, 0, sizeof(d));
  if (show.tabard && TabardIsDrawable(show.tabard))
    std::memcpy(d.tabard, show.tabard, sizeof(d.tabard));
  else
    d.flags |= UI_TABARD_FLAG_NO_GUILD;
  if (styles & UI_TABARD_STYLE_OVERLAY)
    d.flags |= UI_TABARD_FLAG_OVERLAY;
  if (styles & UI_TABARD_STYLE_LOW_RES)
    d.flags |= UI_TABARD_FLAG_LOW_RES;
  d.teamColor = show.teamColor;
  const u32 id = UiTabardRegister(d);
  Control* c = FindControl(frame);
  if (!c) {
    UiTabardRelease(id);
    return;
  }
  if (c->tabardId)
    UiTabardRelease(c->tabardId);
  c->tabardId = id;
  FrameClearContent(frame);
}

void ShowOwnGuild(u32 frame, u32 styles) {
  if (const u32* own = GuildCliGetTabard(0)) {
    const UiTabardShow show = {0, own};
    Show(frame, styles, show);
  }
}

void Draw(u32 frame, const Control& c, const FramePaintDoneMsg* paint) {
  if (!c.tabardId)
    return;
  HGrMaterial material = UiTabardGetMaterial(c.tabardId);
  if (!material)
    return;
  float rect[4];
  UiTabardPictureRect(paint->width, paint->height, rect);
  // The texture lies on its side: a quarter turn stands it up.
  const float uv[4][2] = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};
  if (HGrModel model = FrameQuadCreateCorners(rect, uv, material)) {
    FrameAddModels(frame, 1, &model, UI_TABARD_LAYER);
    HandleClose(model);
  }
  HandleClose(material);
}

}  // namespace uitabard_impl

void UiTabardRegistryInit() {
  uitabard_impl::Reg();
}

u32 UiTabardRegister(const UiTabardDesc& desc) {
  using namespace uitabard_impl;
  Registry& r = Reg();
  const u32 hash = Hash(desc);
  auto [first, last] = r.byHash.equal_range(hash);
  for (auto it = first; it != last; ++it)
    if (std::memcmp(&it->second->desc, &desc, sizeof(desc)) == 0) {
      ++it->second->refCount;
      return it->second->id;
    }
  auto* entry = new Entry();
  entry->desc = desc;
  entry->refCount = 1;
  if (!r.freeIds.empty()) {
    entry->id = r.freeIds.back();
    r.freeIds.pop_back();
    r.byId[entry->id] = entry;
  } else {
    entry->id = u32(r.byId.size());
    r.byId.push_back(entry);
  }
  r.byHash.emplace(hash, entry);
  return entry->id;
}

void UiTabardRelease(u32 tabardId) {
  using namespace uitabard_impl;
  Registry& r = Reg();
  ASSERTMSG(tabardId < r.byId.size(), "index < m_refArray.Count()");
  Entry* entry = Find(tabardId);
  ASSERTMSG(entry, "m_refArray[index]");
  if (!entry)
    return;
  ASSERTMSG(entry->refCount, "m_refCount");
  if (!entry->refCount || --entry->refCount)
    return;
  r.byId[tabardId] = nullptr;
  r.freeIds.push_back(tabardId);
  auto [first, last] = r.byHash.equal_range(Hash(entry->desc));
  for (auto it = first; it != last; ++it)
    if (it->second == entry) {
      r.byHash.erase(it);
      break;
    }
  HandleCloseSafe(entry->material);
  delete entry;
}

const UiTabardDesc* UiTabardGet(u32 tabardId) {
  const uitabard_impl::Entry* entry = uitabard_impl::Find(tabardId);
  ASSERTMSG(entry, "m_idMgr.Validate(tabardId)");
  return entry ? &entry->desc : nullptr;
}

u32 UiTabardGetRefCount(u32 tabardId) {
  const uitabard_impl::Entry* entry = uitabard_impl::Find(tabardId);
  return entry ? entry->refCount : 0;
}

HGrMaterial UiTabardGetMaterial(u32 tabardId) {
  uitabard_impl::Entry* entry = uitabard_impl::Find(tabardId);
  ASSERTMSG(entry, "m_idMgr.Validate(tabardId)");
  if (!entry)
    return nullptr;
  if (!entry->material)
    entry->material = uitabard_impl::MakeMaterial(entry->desc);
  return entry->material ? HandleDuplicate(entry->material) : nullptr;
}

u32 UiTabardProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uitabard_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const u32 frame = hdr->frameId, styles = hdr->styles;
      Controls().push_back({frame, 0});
      FrameSetMouseFlags(frame, 0, 0xFFFFFFFF);
      if (styles & UI_TABARD_STYLE_OWN_GUILD) {
        FrameRegisterMessage(frame, UI_MSG_GUILD_REFRESH);
        ShowOwnGuild(frame, styles);
      } else if (const auto* show = msg ? *static_cast<const UiTabardShow* const*>(msg) : nullptr) {
        Show(frame, styles, *show);
      }
      return result;
    }
    case FRAME_MSG_DESTROY: {
      auto& controls = Controls();
      auto it = std::find_if(controls.begin(), controls.end(),
                             [&](const Control& c) { return c.frame == hdr->frameId; });
      if (it != controls.end()) {
        if (it->tabardId)
          UiTabardRelease(it->tabardId);
        controls.erase(it);
      }
      break;
    }
    case FRAME_MSG_PAINT_DONE: {
      const auto* paint = static_cast<const FramePaintDoneMsg*>(msg);
      const Control* c = FindControl(hdr->frameId);
      if (paint && c && (paint->invalidLayers & (1u << UI_TABARD_LAYER)))
        Draw(hdr->frameId, *c, paint);
      break;
    }
    case FRAME_MSG_MEASURE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        const float avail[2] = {m->availWidth, m->availHeight};
        UiTabardMeasure(avail, m->outDims);
      }
      return result;
    }
    case UI_TABARD_MSG_SHOW:
      if (const auto* show = static_cast<const UiTabardShow*>(msg))
        Show(hdr->frameId, hdr->styles, *show);
      return 0;
    case UI_MSG_GUILD_REFRESH:
      ShowOwnGuild(hdr->frameId, hdr->styles);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiTabardGetId(u32 frame) {
  const uitabard_impl::Control* c = uitabard_impl::FindControl(frame);
  return c ? c->tabardId : 0;
}

void UiTabardMeasure(const float avail[2], float out[2]) {
  float width = std::min(avail[0], UI_TABARD_MAX_WIDTH);
  float height = 2 * width;
  if (height > avail[1]) {
    height = avail[1];
    width = width * avail[1] / (2 * width);
  }
  out[0] = width;
  out[1] = height;
}

void UiTabardPictureRect(float w, float h, float out[4]) {
  float pw = w, ph = h;
  if (h > 0) {
    const float k = w / h;
    if (k > 0.5f) {
      pw = w * 0.5f / k;
    } else {
      ph = 2 * k * h;
    }
  }
  out[0] = (w - pw) / 2;
  out[1] = (h - ph) / 2;
  out[2] = out[0] + pw;
  out[3] = out[1] + ph;
}
