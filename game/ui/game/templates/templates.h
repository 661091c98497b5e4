// Skill and equipment templates in the game view: the rules every template
// window shares (can a template be applied to an agent, why not, apply it,
// capture a build), the summary and tooltip that show one template, the
// file browser of stored templates, the load, save, manager and code
// dialogs and the storage menu that opens them. Templates themselves (the
// records, codes and files) belong to the account client's store; these
// windows only ask it and report every outcome on chat channel 10.
#pragma once

#include <string>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "game/account/cli/acctstore.h"

// ---- helpers ----------------------------------------------------------------

// Reasons a template cannot be applied.
constexpr u32 TEMPLATES_REASON_NOT_HERE = 0x01;    // observer, or not in an outpost
constexpr u32 TEMPLATES_REASON_SECONDARY = 0x02;   // secondary profession not available
constexpr u32 TEMPLATES_REASON_PROFESSION = 0x10;  // primary or armour profession differs
constexpr u32 TEMPLATES_PROFESSION_NONE = 11;      // an armour profession not found

// Skill stored for skill 3068 (and the reverse on sealed-deck maps).
constexpr u32 TEMPLATES_SKILL_STORED_AS = 411;
constexpr u32 TEMPLATES_SKILL_RENAMED = 3068;

bool TemplatesSkillsCanApply(u32 agent, const AccountTemplateDataSkill& data, u32* outReasons);
bool TemplatesEquipmentCanApply(u32 agent, const AccountTemplateDataEquip& data, u32* outReasons,
                                u32* outProfession);
// Send the requests of a template that passed its check.
void TemplatesSkillsApply(u32 agent, const AccountTemplateDataSkill& data);
void TemplatesEquipmentApply(u32 agent, const AccountTemplateDataEquip& data);
// The coded text that explains a refusal; empty for none (reason 0x01
// alone, or no reason).
std::u16string TemplatesGetCanApplyError(u32 agent, u32 reasons, u32 templatePrimary,
                                         u32 templateSecondary);
// The coded name of a template type of the local store.
std::u16string TemplatesGetTypeText(u32 store, u32 type);
// The agent's current build as a skill template record.
void TemplatesSkillsFromAgent(u32 agent, AccountTemplateDataSkill* out);
// A skill as templates store it (a variant as its counterpart, 3068 as 411).
u32 TemplatesSkillToStored(u32 skill);
// A stored skill as the current map shows it.
u32 TemplatesSkillToShown(u32 skill);
// An equipment record without the entries of equip slots 7 and 8 (and any
// entry past the record's seven), packed from the first position.
AccountTemplateDataEquip TemplatesEquipFromPvp(const u32 (*entries)[7], u32 count);

// The store's folder filter of a list path ("\" root, "\Sub\" below it):
// the store names folders without the leading separator.
const char16_t* TemplatesStorePath(const char16_t* listPath);

// ---- summary (control and tooltip) -------------------------------------------

constexpr u32 TEMPLATES_SUMMARY_STYLE_CODE_BUTTON = 0x1000;
constexpr u32 TEMPLATES_SUMMARY_STYLE_TOOLTIP = 0x2000;
constexpr u32 TEMPLATES_SUMMARY_MSG_TITLE = 70;   // msg: coded text or null
constexpr u32 TEMPLATES_SUMMARY_MSG_NAME = 71;    // msg: name (literal)
constexpr u32 TEMPLATES_SUMMARY_MSG_AGENT = 72;   // msg: agent (value)
constexpr u32 TEMPLATES_SUMMARY_MSG_EQUIP = 73;   // msg: const AccountTemplateDataEquip*
constexpr u32 TEMPLATES_SUMMARY_MSG_STORED = 74;  // msg: template id (value) or 0
constexpr u32 TEMPLATES_SUMMARY_MSG_SKILL = 75;   // msg: const AccountTemplateDataSkill*
constexpr u32 TEMPLATES_SUMMARY_CHILD_CODE = 0;
constexpr u32 TEMPLATES_SUMMARY_CHILD_SKILL = 1;
constexpr u32 TEMPLATES_SUMMARY_CHILD_EQUIP = 2;
constexpr u32 TEMPLATES_SUMMARY_CHILD_ERROR = 4;
constexpr u32 TEMPLATES_SUMMARY_CHILD_TITLE = 5;
constexpr u32 TEMPLATES_SUMMARY_SKILL_CHILD_ATTRIBS = 9;
constexpr u32 TEMPLATES_SUMMARY_SKILL_CHILD_PROFESSIONS = 10;
constexpr u32 TEMPLATES_SUMMARY_EQUIP_CHILD_PROFESSION = 0;

u32 TemplatesSummaryProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 TemplatesSummarySkillProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 TemplatesSummaryEquipProc(const FrameMsgHeader* hdr, void* msg, void* param);
struct TemplatesTipCreate {
  u32 templateId;
  u32 agent;
};
u32 TemplatesTipProc(const FrameMsgHeader* hdr, void* msg, void* param);
// A coded text wrapped in the warning colour.
std::u16string TemplatesSummaryWarningText(const char16_t* codedText);
// The attribute line's pairs in the order shown (fewest points first).
void TemplatesSummaryAttribOrder(const AccountTemplateDataSkill& data, u32 outAttrib[12],
                                 u32 outValue[12]);

// ---- list ----------------------------------------------------------------------

constexpr u32 TEMPLATES_LIST_MSG_GET_PATH = 70;   // param: char16_t[260]
constexpr u32 TEMPLATES_LIST_MSG_SELECTION = 71;  // param: TemplatesListSelection*
constexpr u32 TEMPLATES_LIST_MSG_OPEN = 72;
constexpr u32 TEMPLATES_LIST_MSG_RELOAD = 73;
constexpr u32 TEMPLATES_LIST_MSG_SELECT = 74;  // msg: const TemplatesListSelection*
constexpr u32 TEMPLATES_LIST_MSG_AGENT = 75;   // msg: agent (value)
constexpr u32 TEMPLATES_LIST_MSG_TYPE = 76;    // msg: type (value)
constexpr u32 TEMPLATES_LIST_NOTIFY_CHANGED = 6;    // value: template id deselected, or 0
constexpr u32 TEMPLATES_LIST_NOTIFY_ACTIVATE = 7;   // value: the entry code
constexpr u32 TEMPLATES_LIST_NOTIFY_SELECTED = 8;   // param: const TemplatesListSelection*
constexpr u32 TEMPLATES_LIST_CHILD_PANEL = 0;
constexpr u32 TEMPLATES_LIST_CHILD_FOLDER = 1;
constexpr u32 TEMPLATES_LIST_CHILD_WAIT = 2;

struct TemplatesListSelection {
  u32 id;
  u32 isTemplate;
};
u32 TemplatesListProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 TemplatesWaitProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The frame list inside a template list (its entries' codes: folder id x 2,
// 0 for "..", template id x 2 + 1).
u32 TemplatesListGetFrameList(u32 list);
// The path one folder up ("\A\B\" to "\A\"); the root stays the root.
std::u16string TemplatesListParentPath(const std::u16string& path);

// ---- dialogs -------------------------------------------------------------------

struct TemplatesLoadCreate {
  u32 type;
  u32 agent;
};
struct TemplatesSaveCreate {
  u32 type;
  u32 agent;  // 0: the record below
  union {
    AccountTemplateDataSkill skill;
    AccountTemplateDataEquip equip;
  };
};
struct TemplatesCodeCreate {
  u32 agent;  // 0: the code and name below
  u32 type;
  const char16_t* code;
  const char16_t* name;
};

constexpr u32 TEMPLATES_LOAD_CHILD_CLOSE = 0;
constexpr u32 TEMPLATES_LOAD_CHILD_LOAD = 1;
constexpr u32 TEMPLATES_LOAD_CHILD_OPEN = 2;
constexpr u32 TEMPLATES_LOAD_CHILD_RELOAD = 3;
constexpr u32 TEMPLATES_LOAD_CHILD_LIST = 4;
constexpr u32 TEMPLATES_LOAD_CHILD_SUMMARY = 5;
constexpr u32 TEMPLATES_LOAD_CHILD_GONE = 6;
constexpr u32 TEMPLATES_SAVE_CHILD_CLOSE = 0;
constexpr u32 TEMPLATES_SAVE_CHILD_OPEN = 1;
constexpr u32 TEMPLATES_SAVE_CHILD_SAVE = 2;
constexpr u32 TEMPLATES_SAVE_CHILD_RELOAD = 3;
constexpr u32 TEMPLATES_SAVE_CHILD_NAME = 4;
constexpr u32 TEMPLATES_SAVE_CHILD_LIST = 5;
constexpr u32 TEMPLATES_SAVE_CHILD_SUMMARY = 6;
constexpr u32 TEMPLATES_SAVE_CHILD_GONE = 7;
constexpr u32 TEMPLATES_SAVE_CHILD_LABEL = 8;
constexpr u32 TEMPLATES_MANAGE_CHILD_TABS = 0;
constexpr u32 TEMPLATES_PAGE_CHILD_CLOSE = 0;
constexpr u32 TEMPLATES_PAGE_CHILD_DELETE = 1;
constexpr u32 TEMPLATES_PAGE_CHILD_OPEN = 2;
constexpr u32 TEMPLATES_PAGE_CHILD_RELOAD = 3;
constexpr u32 TEMPLATES_PAGE_CHILD_RENAME = 4;
constexpr u32 TEMPLATES_PAGE_CHILD_LIST = 5;
constexpr u32 TEMPLATES_PAGE_CHILD_RENAME_DLG = 6;
constexpr u32 TEMPLATES_RENAME_CHILD_CANCEL = 0;
constexpr u32 TEMPLATES_RENAME_CHILD_OK = 1;
constexpr u32 TEMPLATES_RENAME_CHILD_EDIT = 2;
constexpr u32 TEMPLATES_CODE_CHILD_CLOSE = 0;
constexpr u32 TEMPLATES_CODE_CHILD_APPLY = 1;
constexpr u32 TEMPLATES_CODE_CHILD_SAVE = 2;
constexpr u32 TEMPLATES_CODE_CHILD_COPY = 3;
constexpr u32 TEMPLATES_CODE_CHILD_CODE = 4;
constexpr u32 TEMPLATES_CODE_CHILD_NAME = 5;
constexpr u32 TEMPLATES_CODE_CHILD_SUMMARY = 6;

// UI messages of the template dialogs (the game view answers them).
constexpr u32 UI_MSG_TEMPLATES_DIALOG_CLOSED = 0x100001b4;  // dialog index (value)
constexpr u32 UI_MSG_TEMPLATES_DIALOG_QUERY = 0x100001b5;   // dialog index; param u32* open
constexpr u32 UI_MSG_TEMPLATES_OPEN_LOAD = 0x100001b6;      // TemplatesLoadCreate*
constexpr u32 UI_MSG_TEMPLATES_OPEN_MANAGE = 0x100001b7;    // u32* type
constexpr u32 UI_MSG_TEMPLATES_OPEN_SAVE = 0x100001b8;      // TemplatesSaveCreate*
constexpr u32 UI_MSG_TEMPLATES_OPEN_CODE = 0x100001b9;      // TemplatesCodeCreate*
// Template dialogs by index (the game view's floating dialogs 46 to 52).
constexpr u32 TEMPLATES_DLG_CODE_EQUIP = 0;
constexpr u32 TEMPLATES_DLG_CODE_SKILL = 1;
constexpr u32 TEMPLATES_DLG_LOAD_EQUIP = 2;
constexpr u32 TEMPLATES_DLG_LOAD_SKILL = 3;
constexpr u32 TEMPLATES_DLG_MANAGE = 4;
constexpr u32 TEMPLATES_DLG_SAVE_EQUIP = 5;
constexpr u32 TEMPLATES_DLG_SAVE_SKILL = 6;
constexpr u32 TEMPLATES_DIALOGS = 7;

u32 TempltLoadProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 TempltSaveProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 TempltManageProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 TemplatesManagePageProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 TemplatesRenameProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 TempltCodeProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- storage menu ----------------------------------------------------------------

// A drop-down button offering load, save, manage and code for one agent
// and one template type. Create it as a child (styles as for any control),
// then send 70 with the agent and 71 with the type; both may change later.
constexpr u32 TEMPLATES_MENU_MSG_AGENT = 70;  // msg: agent (value), 0 none
constexpr u32 TEMPLATES_MENU_MSG_TYPE = 71;   // msg: type (value), 2 none
constexpr u32 TEMPLATES_MENU_CHILD_DROP = 0;
// The menu's action words.
constexpr u32 TEMPLATES_MENU_CODE = 0;
constexpr u32 TEMPLATES_MENU_LOAD = 1;
constexpr u32 TEMPLATES_MENU_MANAGE = 2;
constexpr u32 TEMPLATES_MENU_SAVE = 3;
u32 TemplatesStorageMenuProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The entries the menu offers now, in order; their count.
struct TemplatesMenuEntry {
  u32 action;
  u32 text;
  bool enabled;
};
u32 TemplatesStorageMenuEntries(u32 agent, u32 type, TemplatesMenuEntry out[4]);
// The storage menu as a child of `parent`: the agent and type already set.
u32 TemplatesStorageMenuCreate(u32 parent, u32 childId, u32 styles, u32 agent, u32 type,
                               const char16_t* name);
