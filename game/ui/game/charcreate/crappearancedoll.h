// The creation doll (child 4 "Doll" of the creation frame, shown in states
// 3 to 5). It has no picture of its own: it keeps the pre-game screen's
// model of the new character in step with the creation context (its create
// parameter), sending the appearance word (pre-game message 74) and the
// item of each equipment slot (message 75). Equipment arrives from the game
// server as items (the chosen profession's starter equipment); an item is
// put on the model only when all of its model files are in the archive.
// Missing files are requested once from the download system
// (CrDollFileReady) and the slot waits, shown by an icon of the download
// indicator (child 0 "Download", crdownload.h), until they arrive; the
// doll looks again on every pre-render pass. Weapons (equipment slots 0 and
// 1) are shown only in the body state, the head (slot 4) only there and
// only with the context's show-head flag.
//
// A change of sex, profession or chapter empties every slot of the model
// before the new word is sent and every slot is dressed again; any other
// change of the word only sends the word. While the play request of a
// created character is pending (UI_MSG_QUERY_CREATION_PREVIEW) the doll
// neither dresses nor requests files.
//
// During creation the doll drives the composites' and models' per-frame
// updates. Interface thread only.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "game/item/cli/itemcli.h"

constexpr u32 CR_DOLL_CHILD_DOWNLOAD = 0;
constexpr u32 CR_DOLL_EQUIP_SLOTS = 9;
// Equipment slots of the weapons and the head.
constexpr u32 CR_DOLL_SLOT_WEAPON = 0;
constexpr u32 CR_DOLL_SLOT_OFFHAND = 1;
constexpr u32 CR_DOLL_SLOT_HEAD = 4;

u32 CrDollProc(const FrameMsgHeader* hdr, void* msg, void* param);

// What the doll asks of the item client, the context's slots and the
// composites. The program uses the real ones (CrSlotGetItem,
// ItemCliValidate, ItemCliGetData, CompositeCollectFiles); tests may set
// their own and reset them with {}.
struct CrDollItemAccess {
  u32 (*slotItem)(u32 contextSlot);
  bool (*validate)(u32 item);
  const ItemCliData* (*data)(u32 item);
  void (*compositeFiles)(u32 compositeId, std::vector<u32>* files);
};
void CrDollSetItemAccess(const CrDollItemAccess& access);

// The equipment slots of a doll whose items wait for files (tests); 0 for a
// frame that is no doll.
u32 CrDollGetDownloadingMask(u32 frameId);
