// The name creator: the compound control in which the player types a new
// name (a character name, a guild name or a guild tag). It offers the name
// modes of the account's home territory, checks the typed text against the
// chosen mode's rules on every change, marks the offending characters in
// the edit field, shows one line per rule with a pass or fail mark and
// tells its owner (notify 6) whenever the name or the mode changed.
// Interface thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Creator types, the create parameter (as the message value).
constexpr u32 NAME_CREATOR_CHARACTER = 0;
constexpr u32 NAME_CREATOR_GUILD = 1;
constexpr u32 NAME_CREATOR_TAG = 2;
constexpr u32 NAME_CREATOR_TYPES = 3;

// Children.
constexpr u32 NAME_CREATOR_CHILD_MODES = 0;
constexpr u32 NAME_CREATOR_CHILD_EDIT = 1;
constexpr u32 NAME_CREATOR_CHILD_HINT = 2;
constexpr u32 NAME_CREATOR_CHILD_LABEL = 3;
constexpr u32 NAME_CREATOR_CHILD_SUMMARY = 4;
constexpr u32 NAME_CREATOR_CHILD_RULES = 5;  // 5 + rule check
constexpr u32 CHILD_RULES_CHECK_TERM = 11;
constexpr u32 RULE_CHECKS = 6;

// Control messages.
constexpr u32 NAME_CREATOR_MSG_GET_NAME = 70;    // msg: maximum characters; param: char16_t*
constexpr u32 NAME_CREATOR_MSG_GET_LENGTH = 71;  // param: u32*
constexpr u32 NAME_CREATOR_MSG_IS_VALID = 72;    // param: u32*
constexpr u32 NAME_CREATOR_NOTIFY_CHANGED = 6;

// Rule line control messages.
constexpr u32 NAME_RULE_MSG_SET_MODE = 70;    // msg value: name mode
constexpr u32 NAME_RULE_MSG_SET_PASSED = 71;  // msg value: 0 or 1
constexpr u32 NAME_RULE_CHILD_MARK = 0;
constexpr u32 NAME_RULE_CHILD_TEXT = 1;

// Texts.
constexpr u32 NAME_CREATOR_TEXT_TOO_LONG = 1173;
constexpr u32 NAME_CREATOR_TEXT_FAILED_COUNT = 1171;
constexpr u32 NAME_CREATOR_TEXT_OK = 1172;

// The create parameter is the creator type carried as the pointer value
// (FrameMsgValue).
u32 UiNameCreatorProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiNameRuleProc(const FrameMsgHeader* hdr, void* msg, void* param);

// Tests choose the home territory; null asks the network client.
using UiNameCreatorTerritoryProc = s32 (*)();
void UiNameCreatorSetTerritoryProc(UiNameCreatorTerritoryProc proc);

// The rule text of a rule line: the text id (before the passed offset is
// added) and its number parameter (-1 none) for a creator type, rule check
// and name mode (NAME_MODES: none yet).
void UiNameRuleText(u32 creatorType, u32 ruleCheck, s32 nameMode, u32 passed, u32* textId,
                    s32* number);
