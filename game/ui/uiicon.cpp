// Icon caches and slot art.
#include "game/ui/uiicon.h"

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frame.h"
#include "game/composite/composite.h"
#include "game/const/const.h"

namespace {

constexpr u32 SKILL_TEXTURE_FLAGS = 80;
constexpr u32 ART_HEADER = 164426;

HGrTexture LoadSkillIcon(u32 skillId) {
  const ConstSkillData* data = ConstSkillGetData(skillId);
  if (!data || !data->icon)
    return nullptr;
  char16_t name[3];
  FileIdToName(data->icon, name);
  return GrTextureCreateFromFile(name, SKILL_TEXTURE_FLAGS);
}

UiIconCache& ItemIcons() {
  static UiIconCache s_items(&CompositeLoadItemUiTexture, UI_ICON_ITEM_MAX);
  return s_items;
}

UiIconCache& SkillIcons() {
  static UiIconCache s_skills(&LoadSkillIcon, UI_ICON_SKILL_MAX);
  return s_skills;
}

}  // namespace

UiIconCache::UiIconCache(Loader loader, u32 maxCount) : m_loader(loader), m_maxCount(maxCount) {
  ASSERTMSG(maxCount, "maxCount");
}

UiIconCache::~UiIconCache() {
  Clear();
}

HGrTexture UiIconCache::Get(u32 key) {
  ASSERTMSG(key, "id");
  auto found = m_byKey.find(key);
  if (found == m_byKey.end()) {
    if (m_maxCount && m_entries.size() >= m_maxCount) {
      Entry& oldest = m_entries.front();
      HandleCloseSafe(oldest.texture);
      m_byKey.erase(oldest.key);
      m_entries.pop_front();
    }
    m_entries.push_back({key, m_loader ? m_loader(key) : nullptr});
    found = m_byKey.emplace(key, std::prev(m_entries.end())).first;
  } else {
    m_entries.splice(m_entries.end(), m_entries, found->second);
  }
  return found->second->texture;
}

bool UiIconCache::Drop(u32 key) {
  auto found = m_byKey.find(key);
  if (found == m_byKey.end())
    return false;
  HandleCloseSafe(found->second->texture);
  m_entries.erase(found->second);
  m_byKey.erase(found);
  return true;
}

void UiIconCache::Clear() {
  for (Entry& entry : m_entries)
    HandleCloseSafe(entry.texture);
  m_entries.clear();
  m_byKey.clear();
}

HGrTexture UiIconGetItemImage(u32 itemId) {
  ASSERTMSG(itemId, "itemId");
  if (!itemId)
    return nullptr;
  HGrTexture texture = ItemIcons().Get(itemId);
  return texture ? HandleDuplicate(texture) : nullptr;
}

void UiIconInvalidate(u32 itemId) {
  ItemIcons().Drop(itemId);
  u32 word = itemId;
  FrameBroadcastMessage(UI_MSG_ICON_CHANGED, &word, nullptr);
}

void UiIconDrop(u32 itemId) {
  ItemIcons().Drop(itemId);
}

HGrTexture UiIconGetSkillImage(u32 skillId) {
  ASSERTMSG(skillId, "skillId");
  if (!skillId)
    return nullptr;
  HGrTexture texture = SkillIcons().Get(skillId);
  return texture ? HandleDuplicate(texture) : nullptr;
}

void UiIconShutdown() {
  ItemIcons().Clear();
  SkillIcons().Clear();
}

void UiArtAddFrame(u32 frameId, float width, u32 layer) {
  const float rect[4] = {0, 0, width, 64};
  const float pos[2] = {0, 0};
  const float size[2] = {256, 64};
  char16_t name[3];
  FileIdToName(ART_HEADER, name);
  FrameAddArtContent(frameId, rect, name, Coord2u{256, 64}, pos, size, 7, 18, layer, nullptr);
}
