// The template store: the player's skill and equipment templates as text
// files below "Templates/Skills" and "Templates/Equipment" in the user
// folder, one code per file, with a catalogue of ids, names and
// sub-directories; loading, saving, renaming and deleting, each change
// announced with a UI message (the parameter is the value itself).
//
// One store per program, used on the interface thread; file operations
// are synchronous. A record found on disk keeps the file it was found
// under, so names that clean to the same text never touch each other's
// files; a rename reads an unread template's file first.
#pragma once

#include <string>

#include "base/rtl/types.h"
#include "game/account/cli/acctemplate.h"

constexpr u32 ACCOUNT_TEMPLATE_TYPE_SKILL = 0;
constexpr u32 ACCOUNT_TEMPLATE_TYPE_EQUIP = 1;
constexpr u32 ACCOUNT_TEMPLATE_TYPES = 2;
constexpr u32 ACCOUNT_TEMPLATE_STORE_LOCAL = 0;
constexpr u32 ACCOUNT_TEMPLATE_PATH_CHARS = 260;

void AccountCliTemplateLoadType(u32 type);
bool AccountCliTemplateIsReady(u32 type);
void AccountCliTemplateUnloadType(u32 type);
void AccountCliTemplateGetDirectory(u32 type, char16_t path[ACCOUNT_TEMPLATE_PATH_CHARS]);
bool AccountCliTemplateDirEnum(u32 type, const char16_t* filterPath, u32* dirId);
const char16_t* AccountCliTemplateDirGetName(u32 dirId);
bool AccountCliTemplateEnum(u32 type, const char16_t* filterPath, u32* templateId);
const char16_t* AccountCliTemplateGetName(u32 templateId);
u32 AccountCliTemplateGetType(u32 templateId);
u32 AccountCliTemplateGetStore(u32 templateId);
bool AccountCliTemplateGetSkillData(u32 templateId, AccountTemplateDataSkill* data, u32* error);
bool AccountCliTemplateGetEquipData(u32 templateId, AccountTemplateDataEquip* data, u32* error);
bool AccountCliTemplateSaveSkill(u32 store, const char16_t* name,
                                 const AccountTemplateDataSkill& data, u32* error);
bool AccountCliTemplateSaveEquip(u32 store, const char16_t* name,
                                 const AccountTemplateDataEquip& data, u32* error);
bool AccountCliTemplateRename(u32 templateId, const char16_t* newName, u32* error);
bool AccountCliTemplateDelete(u32 templateId, u32* error);

// A name as the store keeps it: leading blanks and dots, control
// characters and . * : / < > | " ? dropped, trailing blanks cut. Empty when
// nothing usable remains.
std::u16string AccountTemplateCleanName(const char16_t* name);
