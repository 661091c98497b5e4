// Ownership reservations on the agent clock, the world-item agents, the
// file table, book pages and trader lists.
#include <algorithm>
#include <vector>

#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "game/download/download.h"
#include "game/item/cli/itemint.h"
#include "game/uimsg/uimsg.h"

namespace {

void DestroyTimer(u32 item) {
  IItemState()->timers.erase(item);  // leaves the queue; pending entries discarded
}

void Expire(u32 itemId) {
  ItemRec* item = IItemFind(itemId);
  if (!item || !item->IsAssigned()) {
    LogPrintfAnsi(2, "Item timer of item %u: the item is gone or not reserved", itemId);
    DestroyTimer(itemId);
    return;
  }
  if (item->agentId && IItemAv()->AvItemSetOwner)
    IItemAv()->AvItemSetOwner(item->agentId, 0);
  item->internalFlags &= ~ITEM_INTERNAL_ASSIGNED;
  DestroyTimer(itemId);
}

// World-item agents (definition kind 4): the item id is the definition's
// data.
struct WorldItem {
  u32 agent = 0;
  u32 item = 0;
};

void OnWorldItem(const AgentEvent* event) {
  auto* record = static_cast<WorldItem*>(event->context);
  if (event->code == AGENT_EVENT_CREATE) {
    record->agent = event->agent;
    ItemRec* item = IItemFind(record->item);
    if (!item) {
      LogPrintfAnsi(2, "World item agent %u names item %u without a record", event->agent,
                    record->item);
      return;
    }
    item->agentId = event->agent;
    if (IItemAv()->AvItemCreate)
      IItemAv()->AvItemCreate(event->agent, record->item);
    if (item->IsAssigned()) {
      auto it = IItemState()->timers.find(record->item);
      if (it != IItemState()->timers.end() && IItemAv()->AvItemSetOwner)
        IItemAv()->AvItemSetOwner(event->agent, it->second->owner);
    }
  } else if (event->code == AGENT_EVENT_DESTROY) {
    // The view goes with its agent even when the item's record went first.
    if (ItemRec* item = IItemFind(record->item); item && item->agentId == event->agent)
      item->agentId = 0;
    if (IItemAv()->AvItemDestroy)
      IItemAv()->AvItemDestroy(event->agent);
    delete record;
  }
}

void WorldItemFactory(u32, u32 defData, const void* serverData, AgentEventProc* procOut,
                      void** contextOut) {
  if (serverData)
    LogPrintfAnsi(2, "World item %u: server data given and ignored", defData);
  auto* record = new WorldItem;
  record->item = defData;
  *procOut = &OnWorldItem;
  *contextOut = record;
}

void FilesDone() {
  ItemState* s = IItemState();
  if (s->notify)
    for (u32 item : s->notifyQueue)
      IItemBroadcast(UI_MSG_ITEM_FILES_READY, {item});
  s->notifyQueue.clear();
  s->callbackRegistered = false;
}

u32 UnixNow() {
  const u64 fileTime = TimeGetFileTime();
  const u64 seconds = fileTime / 10000000ull;
  return seconds > 11644473600ull ? u32(seconds - 11644473600ull) : 0;
}

}  // namespace

void ItemTimer::Fire() {
  if (dues.empty())
    return;
  dues.erase(dues.begin());
  if (!dues.empty())
    AgentTimerSchedule(this, dues.front());
  Expire(item);  // destroys this timer
}

void IItemAssign(u32 itemId, u32 owner, u32 ms) {
  ItemRec* item = IItemFind(itemId);
  if (!item)
    return;
  if (item->IsAssigned())
    IItemUnassign(item);
  item->internalFlags |= ITEM_INTERNAL_ASSIGNED;
  auto& slot = IItemState()->timers[itemId];
  if (!slot)
    slot = std::make_unique<ItemTimer>();
  ItemTimer* timer = slot.get();
  timer->item = itemId;
  timer->owner = owner;
  if (ms == 0) {
    Expire(itemId);
    return;
  }
  const u32 due = AgentGetTime() + ms;
  auto at = std::find_if(timer->dues.begin(), timer->dues.end(),
                         [due](u32 d) { return s32(d - due) >= 0; });
  const bool first = at == timer->dues.begin();
  timer->dues.insert(at, due);
  if (first)
    AgentTimerSchedule(timer, due);
}

void IItemUnassign(ItemRec* item) {
  if (!item->IsAssigned())
    return;
  DestroyTimer(item->itemId);
  if (item->agentId && IItemAv()->AvItemSetOwner)
    IItemAv()->AvItemSetOwner(item->agentId, 0);
  item->internalFlags &= ~ITEM_INTERNAL_ASSIGNED;
}

void IItemRegisterWorldItems(bool on) {
  AgentRegisterDef(AGENT_KIND_ITEM, on ? &WorldItemFactory : nullptr);
}

void IItemAddFiles(u32 item, u32 count, const u32* fileIds) {
  ItemState* s = IItemState();
  std::vector<u32> files;
  bool fresh = false;
  for (u32 i = 0; i < count; ++i) {
    const u32 file = fileIds[i];
    if (!file || (file & 0x80000000u)) {
      LogPrintfAnsi(2, "Item %u: file id %u names no archive file, dropped", item, file);
      continue;
    }
    if (!s->fileDefs.count(file)) {
      if (s->fileDefs.size() >= ITEM_FILES_MAX) {
        LogPrintfAnsi(2, "Item %u: the file table holds %u files already, file %u dropped", item,
                      ITEM_FILES_MAX, file);
        continue;
      }
      s->fileDefs.emplace(file, item);
      fresh = true;
    }
    files.push_back(file);
  }
  if (!fresh)
    return;
  DownloadRequest(u32(files.size()), files.data(),
                  DOWNLOAD_FLAG_NO_DEPENDENCIES | DOWNLOAD_FLAG_HIGH_PRIORITY);
  if (s->notify) {
    s->notifyQueue.push_back(item);
    if (!s->callbackRegistered) {
      s->callbackRegistered = true;
      DownloadCallWhenDone(&FilesDone, true);
    }
  }
}

void IItemRequestCompositeFiles(u32 fileId) {
  if (!IItemAv()->CompositeCollectFiles)
    return;
  std::vector<u32> files;
  IItemAv()->CompositeCollectFiles(1, &fileId, &files);
  if (!files.empty())
    DownloadRequest(u32(files.size()), files.data(), DOWNLOAD_FLAG_HIGH_PRIORITY);
}

void IItemStoreBookPage(u32 book, u32 page, const char16_t (*texts)[8]) {
  auto& rows = IItemState()->bookPages;
  if (page >= ITEM_BOOK_PAGES_MAX) {
    LogPrintfAnsi(2, "Item message 311: page %u out of range, dropped", page);
    return;
  }
  if (rows.size() <= book)
    rows.resize(book + 1);
  if (rows[book].size() <= page)
    rows[book].resize(page + 1);
  for (u32 i = 0; i < 4; ++i) {
    u32 length = 0;
    while (length < 8 && texts[i][length])
      ++length;
    rows[book][page][i].assign(texts[i], length < 8 ? length : 7);
  }
}

void IItemTraderAdd(u32 item, u32 b, u32 c, u32 age) {
  ItemState* s = IItemState();
  if (s->pending.size() >= ITEM_TRADER_ENTRIES_MAX) {
    LogPrintfAnsi(2, "Item message 342: more than %u pending trader entries, dropped",
                  ITEM_TRADER_ENTRIES_MAX);
    return;
  }
  s->pending.push_back({item, b, c, UnixNow() - age});
}

void IItemTraderCommit(u32 list, u32 value) {
  ItemState* s = IItemState();
  if (list >= ITEM_TRADER_LISTS) {
    LogPrintfAnsi(2, "Item message 343: list %u out of range, dropped", list);
    return;
  }
  ItemTraderList& l = s->traderLists[list];
  l.present = true;
  l.entries.clear();
  l.entries.swap(s->pending);
  l.value = value;
  IItemBroadcast(UI_MSG_ITEM_TRADER_LIST, {list});
}

void IItemTraderRemove(u32 item) {
  ItemState* s = IItemState();
  for (u32 list = 0; list < ITEM_TRADER_LISTS; ++list) {
    auto& entries = s->traderLists[list].entries;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].item != item)
        continue;
      entries[i] = entries.back();
      entries.pop_back();
      IItemBroadcast(UI_MSG_ITEM_TRADER_LIST, {list});
      break;
    }
  }
}

void IItemResetFilesAndTraders() {
  ItemState* s = IItemState();
  s->fileDefs.clear();
  s->notify = false;
  if (s->callbackRegistered)
    DownloadRemoveCallback(&FilesDone);
  s->callbackRegistered = false;
  s->notifyQueue.clear();
  for (u32 list = 0; list < ITEM_TRADER_LISTS; ++list) {
    if (!s->traderLists[list].present)
      continue;
    s->traderLists[list] = ItemTraderList{};
    IItemBroadcast(UI_MSG_ITEM_TRADER_LIST, {list});
  }
  s->pending.clear();
}
