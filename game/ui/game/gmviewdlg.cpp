// The game view's floating dialogs: the table s_floatingDialogs and the
// operations that open, toggle, close and restore its rows.
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/text/text.h"
#include "game/agent/agent.h"
#include "game/agentview/avselect.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmdye.h"
#include "game/ui/game/gmmercenary.h"
#include "game/ui/game/gmnpc.h"
#include "game/ui/game/gmhelpguide.h"
#include "game/ui/game/gmperson.h"
#include "game/ui/game/gmstartmenu.h"
#include "game/ui/game/gmstylist.h"
#include "game/ui/game/gmvote.h"
#include "game/ui/game/gmagentcommander.h"
#include "game/ui/game/gmheroslots.h"
#include "game/ui/game/gmpetcommander.h"
#include "game/ui/game/gmview.h"
#include "game/ui/game/gmviewkey.h"
#include "game/ui/game/map/gmmapwindow.h"
#include "game/ui/game/gmfriends.h"
#include "game/ui/game/gmtrade.h"
#include "game/ui/game/gmdeckbuilder.h"
#include "game/ui/game/gmskilldlg.h"
#include "game/ui/game/gmselectmission.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/ui/game/observe/obgame.h"
#include "game/ui/game/party/ptbattle.h"
#include "game/ui/game/party/ptminion.h"
#include "game/ui/game/party/ptsearch.h"
#include "game/ui/game/quest/questlog.h"
#include "game/ui/game/score/score.h"
#include "game/ui/game/templates/templates.h"
#include "game/ui/game/attributes/attributes.h"
#include "game/ui/game/autotourn/autotourn.h"
#include "game/ui/game/inventory/invequipment.h"
#include "game/ui/game/inventory/inventory.h"
#include "game/ui/game/inventory/invsalvage.h"
#include "game/ui/game/inventory/invaccount.h"
#include "game/ui/game/guild/guild.h"
#include "game/ui/game/pvpitem/pvpitem.h"
#include "game/ui/game/feat/featboard.h"

// Named after the file: the library's files compile in batches.
namespace gmviewdlg_impl {

constexpr u32 NONE_TITLE = GMVIEW_NO_TITLE;
constexpr u32 NO_KEY = CONST_KEY_TERM;
constexpr u32 NO_ITEM = START_MENU_ITEMS;
constexpr u32 NO_PREF = GMVIEW_NO_WINDOW_PREF;
constexpr u32 DLG_KEEP_WIDTH = 0x8;
constexpr u32 DLG_KEEP_HEIGHT = 0x10;
constexpr u32 UI_MSG_REQUEST_OPTIONS_ID = 0x1000016d;
constexpr u32 CTL_MSG_SET = 70;
constexpr u32 CTL_MSG_QUERY = 71;
constexpr u32 VENDOR_KIND_NPC = 6;

// Procedures of dialogs whose windows are still to come stay null and
// their rows are never opened; the issue that builds a window fills its row.
GmFloatingDialog s_floatingDialogs[GMVIEW_FLOATING_DIALOGS] = {
    {&GmAgentCommanderProc, u"AgentCommander0", 0x63, 0x20, 0x1, NONE_TITLE, 220, NO_ITEM, 51},
    {&GmAgentCommanderProc, u"AgentCommander1", 0x63, 0x20, 0x1, NONE_TITLE, 221, NO_ITEM, 52},
    {&GmAgentCommanderProc, u"AgentCommander2", 0x63, 0x20, 0x1, NONE_TITLE, 222, NO_ITEM, 53},
    {&GmAgentCommanderProc, u"AgentCommander3", 0x63, 0x20, 0x1, NONE_TITLE, 294, NO_ITEM, 94},
    {&GmAgentCommanderProc, u"AgentCommander4", 0x63, 0x20, 0x1, NONE_TITLE, 295, NO_ITEM, 95},
    {&GmAgentCommanderProc, u"AgentCommander5", 0x63, 0x20, 0x1, NONE_TITLE, 296, NO_ITEM, 96},
    {&GmAgentCommanderProc, u"AgentCommander6", 0x63, 0x20, 0x1, NONE_TITLE, 297, NO_ITEM, 97},
    {&GmAnnouncementProc, u"Announcement", 0x59, 0x20, 0x0, 823, NO_KEY, NO_ITEM, NO_PREF},
    {&AttribFrameProc, u"Attributes", 0x59, 0x20, 0x1, 706, 138, 1, 54},
    {&AutoTournProc, u"AutoTourn", 0x59, 0x20, 0x0, NONE_TITLE, NO_KEY, NO_ITEM, 55},
    {&GmDeckBuilderProc, u"DeckBuilder", 0x59, 0x20, 0x1, NONE_TITLE, 143, 2, 56},
    {&GmDyeProc, u"Dye", 0x59, 0x20, 0x0, 56399, NO_KEY, NO_ITEM, 57},
    {&FeatBoardProc, u"FeatBoard", 0x59, 0x20, 0x0, NONE_TITLE, NO_KEY, NO_ITEM, NO_PREF},
    {&GmFriendsListProc, u"Friends", 0x59, 0x20, 0x1, 1343, 185, 4, 58},
    {&GuildFrameProc, u"Guild", 0x59, 0x20, 0x1, 1344, 186, 5, 59},
    {&GmStylistProc, u"HairStyle", 0x41, 0x20, 0x0, 84433, NO_KEY, NO_ITEM, 60},
    {&GmHelpGuideProc, u"HelpGuide", 0x59, 0x20, 0x1, 69097, 228, 6, 61},
    {&InvFrameProc, u"Inventory", 0x41, 0x20, 0x1, NONE_TITLE, 139, 7, 62},
    {&InvAccountProc, u"InvAccount", 0x41, 0x20, 0x0, 795, NO_KEY, NO_ITEM, 63},
    {&InvAggregateProc, u"InvAggregate", 0x59, 0x20, 0x1, 843, 184, 0, 64},
    {&InvAuxiliaryProc, u"InvAuxiliary", 0x41, 0x0, 0x20, 802, NO_KEY, NO_ITEM, 65},
    {&InvEquipSetProc, u"InvEquipSet", 0x41, 0x20, 0x0, 1161, NO_KEY, NO_ITEM, NO_PREF},
    {&InvUpgradeProc, u"InvUpgrade", 0x41, 0x30, 0x0, 39909, NO_KEY, NO_ITEM, 91},
    {&GmMapWindowProc, u"MapWindow", 0x59, 0x20, 0x1, NONE_TITLE, 182, 9, 66},
    {&GmMercenaryRosterProc, u"MercenaryRoster", 0x41, 0x20, 0x0, 93655, NO_KEY, NO_ITEM, NO_PREF},
    {&GmNpcInteractProc, u"NPCInteract", 0x1, 0x20, 0x0, NONE_TITLE, NO_KEY, NO_ITEM, NO_PREF},
    {&ObGameSelectProc, u"ObserveSelect", 0x59, 0x20, 0x1, 827, 194, 10, 68},
    {&PtBattleGuideProc, u"PartyBattle", 0x59, 0x20, 0x0, NONE_TITLE, NO_KEY, NO_ITEM, 71},
    {&PtMinionWindowProc, u"PartyMinions", 0x59, 0x20, 0x3, 88052, 253, NO_ITEM, 93},
    {&PtSearchProc, u"PartySearch", 0x59, 0x20, 0x1, 52266, 191, 14, 73},
    {&GmPetCommanderProc, u"PetCommanderPlayer", 0x63, 0x20, 0x0, NONE_TITLE, 223, NO_ITEM, 74},
    {&GmPetCommanderProc, u"PetCommanderHero0", 0x63, 0x20, 0x0, NONE_TITLE, 224, NO_ITEM, 75},
    {&GmPetCommanderProc, u"PetCommanderHero1", 0x63, 0x20, 0x0, NONE_TITLE, 225, NO_ITEM, 76},
    {&GmPetCommanderProc, u"PetCommanderHero2", 0x63, 0x20, 0x0, NONE_TITLE, 226, NO_ITEM, 77},
    {&GmPetCommanderProc, u"PetCommanderHero3", 0x63, 0x20, 0x0, NONE_TITLE, 254, NO_ITEM, 98},
    {&GmPetCommanderProc, u"PetCommanderHero4", 0x63, 0x20, 0x0, NONE_TITLE, 255, NO_ITEM, 99},
    {&GmPetCommanderProc, u"PetCommanderHero5", 0x63, 0x20, 0x0, NONE_TITLE, 256, NO_ITEM, 100},
    {&GmPetCommanderProc, u"PetCommanderHero6", 0x63, 0x20, 0x0, NONE_TITLE, 257, NO_ITEM, 101},
    {&PvpItemCreateProc, u"PvpItemCreate", 0x59, 0x20, 0x0, 50515, 218, NO_ITEM, 78},
    {&GmQuestLogProc, u"Quest", 0x59, 0x20, 0x1, 1116, 142, 15, 79},
    {&InvSalvageProc, u"Salvage", 0x41, 0x30, 0x0, 38526, NO_KEY, NO_ITEM, 80},
    {&ScoreChartProc, u"ScoreChart", 0x59, 0x20, 0x1, 1151, 189, 16, 81},
    {&GmSelectMissionProc, u"SelectMission", 0x59, 0x20, 0x0, 836, NO_KEY, NO_ITEM, 83},
    {&GmSkillCaptureProc, u"DlgSkillCapture", 0x59, 0x20, 0x0, 860, NO_KEY, NO_ITEM, NO_PREF},
    {&GmSkillPlaceProc, u"DlgSkillPlace", 0x1, 0x20, 0x0, NONE_TITLE, NO_KEY, NO_ITEM, NO_PREF},
    {&GmSkillTomeProc, u"SkillTome", 0x59, 0x20, 0x0, NONE_TITLE, NO_KEY, NO_ITEM, 84},
    {&TempltCodeProc, u"TempltCodeEquip", 0x41, 0x20, 0x0, 50525, 209, NO_ITEM, NO_PREF},
    {&TempltCodeProc, u"TempltCodeSkill", 0x41, 0x20, 0x0, 50526, 210, NO_ITEM, NO_PREF},
    {&TempltLoadProc, u"TempltLoadEquip", 0x59, 0x20, 0x0, 50525, 209, NO_ITEM, 85},
    {&TempltLoadProc, u"TempltLoadSkill", 0x59, 0x20, 0x0, 50526, 210, NO_ITEM, 85},
    {&TempltManageProc, u"TempltManage", 0x59, 0x20, 0x0, 54203, 211, NO_ITEM, 87},
    {&TempltSaveProc, u"TempltSaveEquip", 0x59, 0x20, 0x0, 50530, 212, NO_ITEM, 88},
    {&TempltSaveProc, u"TempltSaveSkill", 0x59, 0x20, 0x0, 50531, 213, NO_ITEM, 89},
    {&GmTradeProc, u"DlgTrade", 0x41, 0x20, 0x0, NONE_TITLE, NO_KEY, NO_ITEM, 90},
    {&VnFrameProc, u"Vendor", 0x59, 0x20, 0x0, NONE_TITLE, NO_KEY, NO_ITEM, NO_PREF},
    {&VnFrameProc, u"NPCInteract", 0x41, 0x20, 0x0, NONE_TITLE, NO_KEY, NO_ITEM, NO_PREF},
    {&GmVoteProc, u"Vote", 0x0, 0x30, 0x0, NONE_TITLE, NO_KEY, NO_ITEM, NO_PREF},
};

const u32 s_templateToDialogMap[7] = {
    DLG_TEMPLATES_CODE_EQUIP, DLG_TEMPLATES_CODE_SKILL, DLG_TEMPLATES_LOAD_EQUIP,
    DLG_TEMPLATES_LOAD_SKILL, DLG_TEMPLATES_MANAGE,     DLG_TEMPLATES_SAVE_EQUIP,
    DLG_TEMPLATES_SAVE_SKILL,
};

bool IsOpen(u32 frame, u32 dialog) {
  return DialogGetFrame(frame, dialog) != 0;
}

u32 Send(u32 frame, u32 childId, u32 msgId, void* msg) {
  const u32 child = FrameGetChild(frame, childId);
  return child ? FrameSendMessage(child, msgId, msg, nullptr) : 0;
}

void SetTitleAndHotkey(u32 dialogFrame, const GmFloatingDialog& row) {
  if (row.title < GMVIEW_NO_TITLE)
    FrameSetTitle(dialogFrame, TextEncode(row.title));
  if (row.keyCommand != CONST_KEY_TERM) {
    u32 index = 0, osKey = 0;
    if (FrameFindKeyRemap(row.keyCommand, &index, &osKey)) {
      const char16_t* key = ConstKeyGetText(osKey);  // coded
      if (key)
        FrameSetHotkey(dialogFrame, key);
    }
  }
}

// After the trade cases the trade button shows exactly while its state bit
// is clear.
void RefreshTradeButton(u32 frame) {
  GmViewSetControlHidden(frame, CONTROL_BTN_TRADE,
                         !(GmViewGetState()->hideMask[CONTROL_BTN_TRADE] & 1), GMVIEW_SHOW_STATE);
}

}  // namespace gmviewdlg_impl

GmFloatingDialog* GmViewFloatingDialogs() {
  using namespace gmviewdlg_impl;
  return s_floatingDialogs;
}

u32 DialogGetFrame(u32 frame, u32 dialog) {
  return frame ? FrameGetChild(frame, dialog + CONTROL_DIALOG_FIRST) : 0;
}

u32 GmViewShowDialog(u32 frame, u32 dialog, bool show, void* createParam) {
  using namespace gmviewdlg_impl;
  ASSERTMSG(dialog < GMVIEW_FLOATING_DIALOGS, "dialog < arrsize(s_floatingDialogs)");
  if (dialog >= GMVIEW_FLOATING_DIALOGS)
    return 0;
  const GmFloatingDialog& row = s_floatingDialogs[dialog];
  const u32 childId = dialog + CONTROL_DIALOG_FIRST;
  // A dialog whose window is still to come is never opened, and then its
  // remembered visibility is left as it was.
  if (!row.proc)
    return 0;
  if ((row.persist & GMVIEW_PERSIST_VISIBLE) && row.windowPref < GMVIEW_NO_WINDOW_PREF)
    PrefSetWindowVisible(row.windowPref, show);
  u32 existing = FrameGetChild(frame, childId);
  if (!show) {
    if (existing)
      FrameDestroy(existing);
    return 0;
  }
  if (existing) {
    if (!createParam) {
      FrameActivate(existing);
      return existing;
    }
    FrameDestroy(existing);
  }
  const u32 dialogFrame = FrameCreate(frame, row.styles, childId, row.proc, createParam, row.name);
  ASSERTMSG(childId < CONTROL_DIRECTLY_MAPPED_TERM, "controlCode < CONTROL_DIRECTLY_MAPPED_TERM");
  if (!dialogFrame)
    return 0;
  if (GmViewGetState()->hideMask[childId])
    FrameShow(dialogFrame, false);
  FrameAddClass(dialogFrame, &UiCtlDlgProc, row.dialogFlags);
  SetTitleAndHotkey(dialogFrame, row);
  FrameSetForm(dialogFrame, u"GmView-Dialog");
  if (row.windowPref < GMVIEW_NO_WINDOW_PREF)
    GmViewApplyWindowPref(dialogFrame, (row.dialogFlags & DLG_KEEP_WIDTH) != 0,
                          (row.dialogFlags & DLG_KEEP_HEIGHT) != 0, row.windowPref);
  return dialogFrame;
}

u32 GmViewToggleDialog(u32 frame, u32 dialog, void* createParam) {
  using namespace gmviewdlg_impl;
  const bool open = dialog < GMVIEW_FLOATING_DIALOGS && IsOpen(frame, dialog);
  return GmViewShowDialog(frame, dialog, !open, createParam);
}

void GmViewRefreshDialogTitles(u32 frame) {
  using namespace gmviewdlg_impl;
  for (u32 d = 0; d < GMVIEW_FLOATING_DIALOGS; ++d)
    if (const u32 dialogFrame = DialogGetFrame(frame, d))
      SetTitleAndHotkey(dialogFrame, s_floatingDialogs[d]);
}

void GmViewOnDialogMoved(u32 frame, u32 dialogFrame) {
  using namespace gmviewdlg_impl;
  if (!dialogFrame || !FrameIsValid(dialogFrame) || FrameGetParent(dialogFrame) != frame)
    return;
  const u32 childId = FrameGetChildId(dialogFrame);
  if (childId == CONTROL_PARTY_MAIN) {
    GmViewSaveWindowPref(dialogFrame, GMVIEW_PREF_PARTY_WINDOW);
    return;
  }
  if (childId < CONTROL_DIALOG_FIRST || childId > CONTROL_DIALOG_LAST)
    return;
  const u32 dialog = childId - CONTROL_DIALOG_FIRST;
  if (dialog == DLG_VENDOR)
    GmViewSaveWindowPref(dialogFrame, GMVIEW_PREF_VENDOR);
  else if (s_floatingDialogs[dialog].windowPref < GMVIEW_NO_WINDOW_PREF)
    GmViewSaveWindowPref(dialogFrame, s_floatingDialogs[dialog].windowPref);
}

u32 GmViewRunStartMenuItem(u32 frame, u32 item) {
  using namespace gmviewdlg_impl;
  if (!GmStartMenuIsItemAvailable(item))
    return 0;
  switch (item) {
    case 0:
      return GmViewToggleDialog(frame, DLG_INV_AGGREGATE, nullptr);
    case 1:
      return GmViewToggleDialog(frame, DLG_ATTRIBUTES, nullptr);
    case 2:
      return GmViewToggleDialog(frame, DLG_DECK_BUILDER, nullptr);
    case 3:
      FrameBroadcastMessage(UI_MSG_REQUEST_LOGOUT, nullptr, nullptr);
      return 0;
    case 4:
      return GmViewToggleDialog(frame, DLG_FRIENDS, nullptr);
    case 5:
      return GmViewToggleDialog(frame, DLG_GUILD, nullptr);
    case 6:
      return GmViewToggleDialog(frame, DLG_HELP_GUIDE, nullptr);
    case 7:
      return GmViewToggleDialog(frame, DLG_INVENTORY, nullptr);
    case 8:
      GmViewToggleWorldMap(frame);
      return 0;
    case 9:
      return GmViewToggleDialog(frame, DLG_MAP_WINDOW, nullptr);
    case 10:
      return GmViewToggleDialog(frame, DLG_OBSERVE_SELECT, nullptr);
    case 11:
      GmViewConfirmReturn(frame);
      return 0;
    case 12:
      FrameBroadcastMessage(UI_MSG_REQUEST_OPTIONS_ID, nullptr, nullptr);
      return 0;
    case 13:
      GmViewToggleParty(frame);
      return 0;
    case 14:
      return GmViewToggleDialog(frame, DLG_PARTY_SEARCH, nullptr);
    case 15:
      return GmViewToggleDialog(frame, DLG_QUEST, nullptr);
    case 16:
      return GmViewToggleDialog(frame, DLG_SCORE_CHART, nullptr);
  }
  return 0;
}

void GmViewConfirmReturn(u32 frame) {
  if (const u32 old = FrameGetChild(frame, CONTROL_RETURN_CONFIRM))
    FrameDestroy(old);
  UiCtlDlgAskYesNo(frame, 0x254000, CONTROL_RETURN_CONFIRM, TextEncode(830));
}

void GmViewCloseNpcDialogs(u32 frame) {
  using namespace gmviewdlg_impl;
  for (u32 dialog : {DLG_NPC_INTERACT, DLG_VENDOR_NPC}) {
    const GmFloatingDialog& row = s_floatingDialogs[dialog];
    if ((row.persist & GMVIEW_PERSIST_VISIBLE) && row.windowPref < GMVIEW_NO_WINDOW_PREF)
      PrefSetWindowVisible(row.windowPref, false);
    if (const u32 dialogFrame = DialogGetFrame(frame, dialog))
      FrameDestroy(dialogFrame);
  }
}

void GmViewCloseAll(u32 frame) {
  using namespace gmviewdlg_impl;
  for (u32 d = 0; d < GMVIEW_FLOATING_DIALOGS; ++d) {
    if (d == DLG_TRADE)
      continue;
    if (const u32 dialogFrame = DialogGetFrame(frame, d))
      FrameClose(dialogFrame);
  }
  Send(frame, CONTROL_CHAT, CTL_MSG_SET, nullptr);
}

void GmViewOpenVendor(u32 frame, const VnTransaction* record) {
  using namespace gmviewdlg_impl;
  if (!record)
    return;
  const u32 kind = record->service;
  const u32 dialog = kind == VENDOR_KIND_NPC ? DLG_VENDOR_NPC : DLG_VENDOR;
  u32 vendor = DialogGetFrame(frame, dialog);
  if (record->isNew) {
    GmViewGetState()->vendorAgent = record->agent;
    GmViewCloseNpcDialogs(frame);
    vendor = DialogGetFrame(frame, dialog);
    if (vendor) {
      FrameDestroy(vendor);
      vendor = 0;
    }
  }
  bool isNew = false;
  if (kind == VENDOR_KIND_NPC) {
    vendor = GmViewShowDialog(frame, DLG_VENDOR_NPC, true, nullptr);
    isNew = true;
  } else {
    const bool big = kind == 8 || kind == 9;
    if (!vendor) {
      vendor = GmViewShowDialog(frame, DLG_VENDOR, true, nullptr);
      isNew = true;
    }
    if (!vendor)
      return;
    if (!isNew && (FrameGetData(vendor) != 0 || kind - 8 > 1)) {
      FrameSendMessage(vendor, CTL_MSG_SET, const_cast<VnTransaction*>(record), nullptr);
      return;
    }
    FrameSetData(vendor, big ? 1 : 0);
    if (!big) {
      FrameSetForm(vendor, u"GmView-Vendor");
      PrefWindow pref = {};
      PrefGetWindow(GMVIEW_PREF_VENDOR, &pref);
      FramePlacement placement;
      PrefWindowToFrame(pref, &placement);
      FrameSetPlacement(vendor, &placement);
    } else {
      FrameSetForm(vendor, u"GmView-Vendor-Big");
      FrameSetClassFlags(vendor, &UiCtlDlgProc, 4, 0);
    }
    if (!isNew) {
      FrameSendMessage(vendor, CTL_MSG_SET, const_cast<VnTransaction*>(record), nullptr);
      return;
    }
  }
  if (!vendor)
    return;
  const char16_t* name = AgentExists(record->agent) ? CharCliAgentGetName(record->agent) : nullptr;
  if (name && name[0]) {
    // The name is coded text: the server's, or the text of the agent's class.
    const std::u16string coded(name);
    FrameSetTitle(vendor, TextEncodeParams(8, TEXT_PARAM_CODED1, coded.c_str()));
  } else {
    FrameSetTitle(vendor, TextEncode(3));
  }
  FrameSendMessage(vendor, CTL_MSG_SET, const_cast<VnTransaction*>(record), nullptr);
}

void GmViewOpenPetCommander(u32 frame, u32 pet) {
  CharPetInfo info;
  const bool success = CharCliPetGetInfo(pet, &info);
  // The pet comes from the server: an unknown one is dropped.
  if (!success)
    return;
  u32 dialog = DLG_PET_COMMANDER_PLAYER;
  if (info.owner != CharCliAgentGetControlled()) {
    // A hero's pet: the dialog of its owner's commander slot.
    const GmHeroCommanderEntry* entry = GmHeroCommanderFindSlot(info.owner);
    if (!entry || entry->slot >= DLG_AGENT_COMMANDERS) {
      LogPrintfAnsi(2, "Game view: pet %u of agent %u has no commander slot", pet, info.owner);
      return;
    }
    dialog = DLG_PET_COMMANDER_HERO_0 + entry->slot;
  }
  unsigned_ptr word = pet;
  GmViewShowDialog(frame, dialog, true, reinterpret_cast<void*>(word));
}

void GmViewClosePetCommander(u32 frame, u32 pet) {
  using namespace gmviewdlg_impl;
  for (u32 dialog = DLG_PET_COMMANDER_PLAYER; dialog <= DLG_PET_COMMANDER_HERO_0 + 6; ++dialog) {
    const u32 dialogFrame = DialogGetFrame(frame, dialog);
    if (!dialogFrame)
      continue;
    u32 shown = 0;
    FrameSendMessage(dialogFrame, CTL_MSG_SET, &shown, nullptr);
    if (shown == pet)
      FrameClose(dialogFrame);
  }
}

u32 GmViewTemplateDialog(u32 kind) {
  using namespace gmviewdlg_impl;
  ASSERTMSG(kind < 7, "templatesDialog < arrsize(templateToDialogMap)");
  return kind < 7 ? s_templateToDialogMap[kind] : DLG_TEMPLATES_MANAGE;
}

void GmViewOnDialogNotify(u32 frame, u32 dialog, const FrameNotifyRecord* n) {
  using namespace gmviewdlg_impl;
  if (!n || dialog >= GMVIEW_FLOATING_DIALOGS)
    return;
  if (n->notifyId == FRAME_NOTIFY_CLOSE) {
    GmViewShowDialog(frame, dialog, false, nullptr);
    return;
  }
  GmViewState* state = GmViewGetState();
  switch (dialog) {
    case DLG_INVENTORY:
      switch (n->notifyId) {
        case 7:
          PrefSetWindowVisible(s_floatingDialogs[DLG_INV_AGGREGATE].windowPref, false);
          if (const u32 aggregate = DialogGetFrame(frame, DLG_INV_AGGREGATE))
            FrameDestroy(aggregate);
          break;
        case 8:
          if (n->param)
            *reinterpret_cast<u32*>(n->param) = IsOpen(frame, DLG_INV_AGGREGATE) ? 1 : 0;
          break;
        case 9:
          GmViewToggleDialog(frame, DLG_INV_EQUIP_SET, nullptr);
          break;
        case 10:
          if (CharCliIsPvpCharacter() && MissionCliGetMap() == 0)
            GmViewToggleDialog(frame, DLG_PVP_ITEM_CREATE, nullptr);
          break;
      }
      break;
    case DLG_INV_AGGREGATE:
      if (n->notifyId == 2 || n->notifyId == 3)
        Send(frame, CONTROL_DIALOG_FIRST + DLG_INVENTORY, n->notifyId == 2 ? CTL_MSG_SET : CTL_MSG_QUERY,
             nullptr);
      break;
    case DLG_MAP_WINDOW:
      if (n->notifyId == 6)
        Send(frame, CONTROL_COMPASS, CTL_MSG_QUERY, reinterpret_cast<void*>(n->param));
      break;
    case DLG_SELECT_MISSION:
      if (n->notifyId == 3)
        Send(frame, CONTROL_PARTY_MAIN, 73, nullptr);
      else if (n->notifyId == 6)
        Send(frame, CONTROL_PARTY_MAIN, CTL_MSG_QUERY, reinterpret_cast<void*>(n->param));
      break;
    case DLG_TRADE:
      switch (n->notifyId) {
        case 3: {
          const bool tradeable = GmViewIsTradeTarget(AvSelectGetTarget());
          if (tradeable)
            state->hideMask[CONTROL_BTN_TRADE] &= u8(~1u);
          else
            state->hideMask[CONTROL_BTN_TRADE] |= 1u;
          RefreshTradeButton(frame);
          break;
        }
        case 6:
          state->lastTradeTime = TimeGetMs();
          RefreshTradeButton(frame);
          break;
        case 7:
          if (const u32 inventory = GmViewShowDialog(frame, DLG_INVENTORY, true, nullptr))
            FrameSetForm(inventory, u"GmView-Trade");
          state->hideMask[CONTROL_BTN_TRADE] |= 1u;
          RefreshTradeButton(frame);
          break;
      }
      break;
  }
}
