// Item views: an item on the ground with its marker, drop animation and
// sounds, its nameplate with the owner's name; items waiting for a gadget
// or a character to let them fall, and items a character carries.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "game/agent/agent.h"
#include "engine/frame/frame.h"
#include "engine/gr/grtexmod.h"
#include "engine/model/mdlinfo.h"
#include "engine/model/mdlseq.h"
#include "engine/text/text.h"
#include "game/agentview/av.h"
#include "game/agentview/avgadget.h"
#include "game/agentview/avint.h"
#include "game/agentview/avmanager.h"
#include "game/agentview/avselect.h"
#include "game/agentview/avseq.h"
#include "game/agentview/avsound.h"
#include "game/char/charcli.h"
#include "game/composite/composite.h"
#include "game/const/const.h"
#include "game/item/cli/itemcli.h"

namespace {

constexpr u32 TEXT_ITEM_OWNER = 2502;

struct ItemLists {
  std::vector<u32> pending;                    // item agents assigned before their view
  std::vector<std::pair<u32, u32>> carried;    // (item agent, character agent)
};

ItemLists& L() {
  static ItemLists lists;
  return lists;
}

struct ItemSoundRow {
  u32 drop, pickUp;
};

// Drop and pick-up sounds by item type (0: the defaults).
const ItemSoundRow* SoundTable() {
  static const auto table = [] {
    static ItemSoundRow rows[64] = {};
    auto set = [](std::initializer_list<u32> types, u32 drop, u32 pickUp) {
      for (u32 t : types)
        rows[t] = {drop, pickUp};
    };
    set({0, 19}, 91602, 91603);
    set({2, 15, 16, 24}, 91612, 91613);
    set({4, 13, 27, 32}, 91617, 91618);
    set({5, 26}, 91626, 91627);
    set({7}, 91604, 91605);
    set({10}, 91619, 91620);
    set({20}, 91606, 91611);
    return rows;
  }();
  return table;
}

HModel CreateModelOfFile(u32 fileId, const Coord3f& position) {
  if (!fileId)
    return nullptr;
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(fileId, name);
  return ModelCreateEx(name, position, 2, nullptr);
}

u32 ItemType(u32 item) {
  const ItemCliData* d = ItemCliValidate(item) ? ItemCliGetData(item) : nullptr;
  return d ? d->type : 0xFFFFFFFF;
}

// An item has one carrier: the last character the server named, so the
// list never holds more pairs than there are item agents.
void SetCarrier(u32 itemAgent, u32 charAgent) {
  auto& c = L().carried;
  const auto it =
      std::find_if(c.begin(), c.end(), [&](const auto& p) { return p.first == itemAgent; });
  if (it != c.end())
    it->second = charAgent;
  else
    c.emplace_back(itemAgent, charAgent);
}

void RemovePending(u32 agent) {
  auto& p = L().pending;
  p.erase(std::remove(p.begin(), p.end(), agent), p.end());
}

}  // namespace

void AvItemSounds(u32 itemType, u32* drop, u32* pickUp) {
  const ItemSoundRow row = itemType < 64 ? SoundTable()[itemType] : ItemSoundRow{0, 0};
  *drop = row.drop ? row.drop : ITEM_DROP_SOUND_DEFAULT;
  *pickUp = row.pickUp ? row.pickUp : ITEM_PICKUP_SOUND_DEFAULT;
}

namespace IAgentView {

CItemData* AvItemFindView(u32 agent) { return static_cast<CItemData*>(ManagerFindItem(agent)); }

CItemData::CItemData(u32 agent, u32 itemId) : CAgentData(agent, AV_KIND_ITEM), m_itemId(itemId) {
  BuildModel();
  if (IAvItemIsPending(agent)) {
    RemovePending(agent);
    return;  // hidden until its drop starts
  }
  m_flags |= AV_FLAG_ITEM_SHOWN;
  Show();
}

CItemData::~CItemData() {
  auto& c = L().carried;
  c.erase(std::remove_if(c.begin(), c.end(), [&](const auto& p) { return p.first == m_agent; }),
          c.end());
  for (HModel* h : {&m_markerModel, &m_dropModel}) {
    if (*h) {
      HandleClose(*h);
      *h = nullptr;
    }
  }
}

u32 CItemData::GetSelectStyle(u32 style, SelectStyle* out) {
  out->ringKind = 1;
  out->colour = style == 1 ? 0xFF00FF00 : 0x6000FF00;
  return 0;
}

void CItemData::BuildModel() {
  const ItemCliData* d = ItemCliValidate(m_itemId) ? ItemCliGetData(m_itemId) : nullptr;
  if (!d)
    return;
  HModel model = nullptr;
  if (d->flags & ITEM_FLAG_COMPOSITE) {
    model = CompositeCreateItemModel(m_itemId, m_position);
  } else if (!d->fileId) {
    LogPrintf(2, u"Item %u on agent %u has no model file, shown without one", m_itemId, m_agent);
  } else {
    model = CreateModelOfFile(d->fileId, m_position);
    if (model && !ConstItemColorIsDefault(d->color, d->flags)) {
      HGrTexture instance = nullptr, file = nullptr;
      ModelGetTexture(model, 1, &instance, &file);
      if (instance) {
        float v[5];
        ConstItemColorGetTexture(d->color, d->flags, d->colorVariant, v);
        GrTextureAdjustColor(instance, v[0], v[1], v[2], v[3], v[4]);
        HandleClose(instance);
      }
      if (file)
        HandleClose(file);
    }
  }
  if (!model)
    return;
  SetModel(model);
  HandleClose(model);
  ModelPlayAnimation(m_model, ITEM_ANIMATION, 3);
  ModelSetPositionFacing(m_model, m_position, {m_facing[0], m_facing[1], 0});
}

void CItemData::Show() {
  const ItemCliData* d = ItemCliValidate(m_itemId) ? ItemCliGetData(m_itemId) : nullptr;
  if (!(d && (d->flags & 0x2000)) && !m_markerModel)
    m_markerModel = CreateModelOfFile(ITEM_MARKER_FILE, m_position);
  u32 drop = 0, pickUp = 0;
  AvItemSounds(d ? d->type : 0xFFFFFFFF, &drop, &pickUp);
  AvSoundPlay(drop, m_position, false);
  RefreshNameplate();
}

void CItemData::StartDrop(bool animate) {
  m_flags |= AV_FLAG_ITEM_SHOWN;
  if (animate) {
    m_dropModel = CreateModelOfFile(ITEM_DROP_MODEL_FILE, m_position);
    const s32 index = m_dropModel ? AvSeqChoose(m_dropModel, 0, 0) : -1;
    if (index >= 0) {
      ModelPlaySequence(m_dropModel, u32(index), 0);
      if (m_model)
        ModelLink(m_dropModel, ITEM_DROP_KEY, m_model, 0);
      AvTriggerCreate(TRIGGER_TYPE_ITEM_DROP_END, AvSeqLength(m_dropModel, index), 0, 0, m_agent);
      return;
    }
    if (m_dropModel) {
      HandleClose(m_dropModel);
      m_dropModel = nullptr;
    }
  }
  Show();
}

void CItemData::OnAgentEvent(CTrigger* trigger) {
  if (trigger->GetType() != TRIGGER_TYPE_ITEM_DROP_END)
    return;
  if (m_dropModel) {
    if (m_model)
      ModelUnlink(m_dropModel, ITEM_DROP_KEY, m_model);
    HandleClose(m_dropModel);
    m_dropModel = nullptr;
    if (m_model)
      ModelSetPositionFacing(m_model, m_position, {m_facing[0], m_facing[1], 0});
  }
  Show();
}

void CItemData::SetOwner(u32 owner) {
  if (owner == m_owner)
    return;
  m_owner = owner;
  IAvSelectOnAgentChanged(m_agent);
  if (m_flags & AV_FLAG_ITEM_SHOWN)
    RefreshNameplate();
}

void CItemData::RefreshNameplate() {
  const bool valid = ItemCliValidate(m_itemId);
  const bool hidden = (valid && (ItemCliGetData(m_itemId)->flags & 0x8)) ||
                      (m_owner && m_owner != AvGetControlledAgent());
  SetFlag(AV_FLAG_NO_NAMEPLATE, hidden);
}

void CItemData::GetNameplate(Nameplate* out, Nameplate* hover) {
  if (!ItemCliValidate(m_itemId)) {
    if (out)
      *out = {};
    if (hover)
      *hover = {};
    return;
  }
  const bool mine = !m_owner || !AgentExists(m_owner) || m_owner == AvGetControlledAgent();
  if (out)
    *out = {ItemCliGetName(m_itemId, mine ? 255 : 254, 0), 1, mine ? 0 : 0xFF808080u,
            mine ? 0 : 0xFF808080u, 0};
  if (!hover)
    return;
  if (m_owner && !AgentExists(m_owner))
    m_owner = 0;
  const char16_t* full = ItemCliGetNameEx(m_itemId, 255, 0);
  m_hoverText = full ? full : u"";
  const char16_t* owner =
      m_owner && CharCliAgentGetClassRecord(m_owner) ? CharCliAgentGetName(m_owner) : nullptr;
  if (owner) {
    // The owner's name is coded text.
    const unsigned_ptr params[] = {TEXT_PARAM_CODED1, ITextArgs::Arg(owner), 0};
    const char16_t* line = m_hoverText.empty()
                               ? TextEncodeList(TEXT_ITEM_OWNER, params)
                               : TextAppendList(m_hoverText.c_str(), TEXT_ITEM_OWNER, params);
    m_hoverText = line ? line : u"";
  }
  *hover = {m_hoverText.empty() ? nullptr : m_hoverText.c_str(), 0, 0, 0, 0};
}

void CItemData::Update(float seconds) {
  if (!IsCarried())
    CAgentData::Update(seconds);
}

bool CItemData::IntersectRay(const Coord3f& origin, const Coord3f& direction, float* distance) {
  if (m_detailLevel == 0)
    return false;
  const float radius = m_extents[1][0], height = m_extents[1][1];
  m_extents[1][0] = radius * 1.5f;
  m_extents[1][1] = std::max(height, 25.0f);
  const bool hit = CAgentData::IntersectRay(origin, direction, distance);
  m_extents[1][0] = radius;
  m_extents[1][1] = height;
  return hit;
}

bool CItemData::CollectDraw(bool culled, float seconds, TArray<HHandle>* drawList) {
  if (culled)
    return false;
  if (ManagerTestMode(AV_MODE_CINEMATIC)) {
    const u32 type = ItemType(m_itemId);
    if (type != 6 && type != 21)
      return false;
  }
  UpdateDetail();
  if (!(m_flags & AV_FLAG_ITEM_SHOWN) || !m_detailLevel)
    return false;
  ModelRenderList list;
  if (m_dropModel)
    ModelRender(m_dropModel, seconds, &list, 0);
  else if (m_model)
    ModelRender(m_model, seconds, &list, 0);
  if (m_markerModel)
    ModelRender(m_markerModel, seconds, &list, 0);
  for (HGrModel m : list)
    drawList->Push(m);
  m_flags |= AV_FLAG_DRAWN;
  return true;
}

bool CItemData::TestFilter(u32 filter, float* penalty) {
  if (penalty)
    *penalty = 0;
  if (IsCarried() || !(filter & m_kind))
    return false;
  if ((filter & ITEM_FILTER_NOT_FOREIGN) && m_owner && AgentExists(m_owner) &&
      m_owner != AvGetControlledAgent())
    return false;
  return true;
}

}  // namespace IAgentView

using IAgentView::CItemData;

bool IAvItemIsPending(u32 agent) {
  const auto& p = L().pending;
  return std::find(p.begin(), p.end(), agent) != p.end();
}

void AvItemCreate(u32 agent, u32 itemId) {
  if (!AvIsStarted() || !agent)
    return;
  IAvDestroyOlderView(agent, AV_KIND_ITEM);
  ManagerAddAgent(new CItemData(agent, itemId));
}

void AvItemAssign(u32 itemAgent, u32 sourceAgent) {
  if (!itemAgent || itemAgent > AGENT_ID_MAX) {
    LogPrintf(2, u"Item agent %u assigned to agent %u is out of range, dropped", itemAgent,
              sourceAgent);
    return;
  }
  CAgentData* source = sourceAgent ? ManagerFindAgent(sourceAgent) : nullptr;
  if (!source)
    return;
  if (!IAvItemIsPending(itemAgent)) {
    // A source that names every agent id cannot grow the list past them.
    if (L().pending.size() >= AGENT_ID_MAX) {
      LogPrintf(2, u"Item agent %u assigned while %u wait, dropped", itemAgent,
                u32(L().pending.size()));
      return;
    }
    L().pending.push_back(itemAgent);
  }
  if (source->m_kind == AV_KIND_CHAR)
    SetCarrier(itemAgent, sourceAgent);
  else if (source->m_kind == AV_KIND_GADGET)
    IAvGadgetAddDrop(itemAgent, sourceAgent);
}

void AvItemSetOwner(u32 agent, u32 owner) {
  if (CItemData* view = IAgentView::AvItemFindView(agent))
    view->SetOwner(owner);
}

HModel AvItemGetModel(u32 agent) {
  CItemData* view = IAgentView::AvItemFindView(agent);
  return view ? view->m_model : nullptr;
}

u32 AvItemGetItemId(u32 agent) {
  const CItemData* view = IAgentView::AvItemFindView(agent);
  return view ? view->m_itemId : 0;
}

void AvItemRefresh(u32 agent) {
  CItemData* view = IAgentView::AvItemFindView(agent);
  if (!view)
    return;
  if (view->m_model)
    view->ReleaseModelLater();
  view->BuildModel();
}

void AvItemDestroy(u32 agent) {
  CItemData* view = IAgentView::AvItemFindView(agent);
  if (view && !view->IsCarried())
    ManagerDestroyAgent(view);
}

void AvItemLinkToChar(u32 agent, u32 charAgent) {
  if (!ManagerFindChar(charAgent)) {
    AvItemDestroy(agent);
    return;
  }
  SetCarrier(agent, charAgent);
  if (CItemData* view = IAgentView::AvItemFindView(agent))
    view->SetFlag(AV_FLAG_ITEM_CARRIED, true);
}

// The pairs of a carrier, taken out of the list.
static std::vector<u32> TakeCarried(u32 charAgent) {
  std::vector<u32> items;
  auto& c = L().carried;
  for (size_t i = 0; i < c.size();) {
    if (c[i].second == charAgent) {
      items.push_back(c[i].first);
      c.erase(c.begin() + std::ptrdiff_t(i));
    } else {
      ++i;
    }
  }
  return items;
}

void AvItemReleaseCarried(u32 charAgent) {
  for (u32 item : TakeCarried(charAgent)) {
    CItemData* view = IAgentView::AvItemFindView(item);
    if (!view)
      continue;
    if (charAgent == AvGetControlledAgent()) {
      u32 drop = 0, pickUp = 0;
      AvItemSounds(ItemType(view->m_itemId), &drop, &pickUp);
      AvSoundPlay(pickUp, view->m_position, false);
      u32 payload = view->m_itemId;
      FrameBroadcastMessage(UI_MSG_ITEM_PICKED_UP, &payload, nullptr);
    }
    view->SetFlag(AV_FLAG_ITEM_CARRIED, false);
    ManagerDestroyAgent(view);
  }
}

void AvCharReleaseCarriedItems(u32 charAgent) {
  for (u32 item : TakeCarried(charAgent)) {
    if (CItemData* view = IAgentView::AvItemFindView(item)) {
      view->SetFlag(AV_FLAG_ITEM_CARRIED, false);
      view->StartDrop(true);
    }
  }
}

void AvItemRefreshAllNameplates() {
  TArray<u32> items;
  ManagerForEachAgent(AV_KIND_ITEM, &items);
  for (u32 agent : items)
    if (CItemData* view = IAgentView::AvItemFindView(agent))
      if (view->m_flags & AV_FLAG_ITEM_SHOWN)
        view->RefreshNameplate();
}

void IAvItemShutdown() {
  std::vector<u32>().swap(L().pending);
  std::vector<std::pair<u32, u32>>().swap(L().carried);
}
