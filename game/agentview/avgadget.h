// Gadget and item views. A gadget view (kind 512) shows a gadget of the
// gadget client (a chest, a shrine, a siege device): it plays its state and
// idle sequences, launches projectiles and hands out the items that drop
// from it when its state sequence reaches its event. An item view (kind
// 1024) shows an item lying on the ground: its model, a marker, a drop
// animation with its sounds, a nameplate with the owner's name; a character
// may carry it, which hides it until the carrier lets it go. Views are made
// by AvGadgetCreate and AvItemCreate and owned by the manager. Frame thread
// only.
#pragma once

#include "base/rtl/list.h"
#include "game/agentview/avagent.h"
#include "game/agentview/avtrigger.h"
#include "game/uimsg/uimsg.h"

// View flags of these kinds.
constexpr u32 AV_FLAG_GADGET_STATE = 0x8000;   // a state sequence runs
constexpr u32 AV_FLAG_ITEM_SHOWN = 0x8000;     // the item is shown
constexpr u32 AV_FLAG_ITEM_CARRIED = 0x10000;  // carried by a character
constexpr u32 AV_FLAG_GADGET_UNSELECTABLE = 0x20000;

constexpr u32 GADGET_SEQ_STATE = 904310313;
constexpr u32 GADGET_SEQ_IDLE = 921722417;
constexpr u32 GADGET_SEQ_LAUNCH = 1858019780;
constexpr u32 GADGET_ACTION_POINT = 34894;
constexpr u32 ITEM_ANIMATION = 809390854;
constexpr u32 ITEM_MARKER_FILE = 23098;
constexpr u32 ITEM_DROP_MODEL_FILE = 84584;
constexpr u32 ITEM_DROP_KEY = 36543;
constexpr u32 ITEM_DROP_SOUND_DEFAULT = 91607;
constexpr u32 ITEM_PICKUP_SOUND_DEFAULT = 91614;
constexpr u32 ITEM_FILTER_NOT_FOREIGN = 0x1000000;

constexpr u32 TRIGGER_TYPE_STATE_EVENT = 0;
constexpr u32 TRIGGER_TYPE_LAUNCH = 15;
constexpr u32 TRIGGER_TYPE_ITEM_DROP_END = 20;

namespace IAgentView {

class CGadgetData : public CAgentData {
 public:
  CGadgetData(u32 agent, u32 gadgetId);
  ~CGadgetData() override;

  u32 GetSelectStyle(u32 style, SelectStyle* out) override;
  void GetNameplate(Nameplate* out, Nameplate* hover) override;
  void ProcessEvents() override;
  bool CollectDraw(bool culled, float seconds, TArray<HHandle>* drawList) override;
  bool TestFilter(u32 filter, float* penalty) override;
  void OnAgentEvent(CTrigger* trigger) override;

  void SetState(u32 flags);
  void PlayIdle(u32 flags);
  void QueueLaunch(const Coord3f& target, float time, u32 effect, u32 key);
  void QueueProjectileHit(u32 key, u32 value);
  void Launch();
  void SetColor(u32 teamColour);
  void SetTeam(u32 team);
  void SetUnselectable(bool on);

  TList<ActionChar> m_actionQueue;
  u32 m_gadgetId = 0;
  u32 m_gadgetFlags = 0;
  TList<CTrigger> m_triggerList;
};

class CItemData : public CAgentData {
 public:
  CItemData(u32 agent, u32 itemId);
  ~CItemData() override;

  u32 GetSelectStyle(u32 style, SelectStyle* out) override;
  void GetNameplate(Nameplate* out, Nameplate* hover) override;
  void Update(float seconds) override;
  bool IntersectRay(const Coord3f& origin, const Coord3f& direction, float* distance) override;
  bool CollectDraw(bool culled, float seconds, TArray<HHandle>* drawList) override;
  bool TestFilter(u32 filter, float* penalty) override;
  void OnAgentEvent(CTrigger* trigger) override;

  void BuildModel();
  void Show();
  void StartDrop(bool animate);
  void SetOwner(u32 owner);
  void RefreshNameplate();
  bool IsCarried() const { return (m_flags & AV_FLAG_ITEM_CARRIED) != 0; }

  u32 m_owner = 0;
  u32 m_itemId = 0;
  HModel m_dropModel = nullptr;
  HModel m_markerModel = nullptr;
  std::u16string m_hoverText;  // the hover record's text while shown
};

CGadgetData* AvGadgetFindView(u32 agent);
CItemData* AvItemFindView(u32 agent);

}  // namespace IAgentView

// The drop and pick-up sound files of an item type.
void AvItemSounds(u32 itemType, u32* drop, u32* pickUp);

// ---- creation and the wrappers ----
void AvGadgetCreate(u32 agent, u32 gadgetId);
void AvGadgetDestroy(u32 agent);
void AvGadgetSetState(u32 agent, u32 flags);
void AvGadgetSetAnimation(u32 agent, u32 flags);
u32 AvGadgetGetFlags(u32 agent);
void AvGadgetQueueLaunch(u32 agent, const Coord3f& target, float time, u32 effect, u32 key);
void AvGadgetQueueProjectileHit(u32 agent, u32 key, u32 value);
void AvGadgetLaunch(u32 agent);
void AvGadgetSetColor(u32 agent, u32 teamColour);
void AvGadgetSetTeam(u32 agent, u32 team);
void AvGadgetSetUnselectable(u32 agent, bool on);

void AvItemCreate(u32 agent, u32 itemId);
void AvItemAssign(u32 itemAgent, u32 sourceAgent);
void AvItemSetOwner(u32 agent, u32 owner);
HModel AvItemGetModel(u32 agent);
// The item an item view stands for; 0 for an agent without an item view.
u32 AvItemGetItemId(u32 agent);
void AvItemRefresh(u32 agent);
void AvItemDestroy(u32 agent);
void AvItemLinkToChar(u32 agent, u32 charAgent);
// The character picked its items up: they sound and go.
void AvItemReleaseCarried(u32 charAgent);
// A character let its items fall (it died): they start their drop.
void AvCharReleaseCarriedItems(u32 charAgent);
// Every item view re-evaluates its nameplate (the controlled agent changed).
void AvItemRefreshAllNameplates();
// An item that drops from the gadget at its state sequence's event.
void IAvGadgetAddDrop(u32 itemAgent, u32 gadgetAgent);
// Shutdown: the gadget drop list, the pending and carried items.
void IAvGadgetShutdown();
void IAvItemShutdown();
// For tests.
bool IAvItemIsPending(u32 agent);
u32 IAvGadgetDropCount();
