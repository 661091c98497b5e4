// The user agreement dialog of the login frame: the agreement text of one
// territory in the interface language, laid out as a scrolling list of
// lines, with Accept and Decline. Accept notifies the parent 6 with the
// agreement's version, Decline 7 with 0; after either both buttons are
// disabled, so a choice is sent once. When no agreement text can be opened
// or read, Accept stays disabled: a version is never accepted for a text
// the player was not shown. Interactive thread only.
#pragma once

#include "engine/frame/frame.h"

// Child ids.
constexpr u32 ACT_EULA_CHILD_TITLE = 0;
constexpr u32 ACT_EULA_CHILD_TEXT = 1;
constexpr u32 ACT_EULA_CHILD_ACCEPT = 2;
constexpr u32 ACT_EULA_CHILD_DECLINE = 3;

// Notifications to the parent.
constexpr u32 ACT_EULA_NOTIFY_ACCEPTED = 6;  // value: the agreement version
constexpr u32 ACT_EULA_NOTIFY_DECLINED = 7;  // value: 0

// A line item of the text list (the list is the page of child 1) answers
// its characters (msg: std::u16string* to fill).
constexpr u32 ACT_EULA_LINE_MSG_GET_TEXT = 70;

// Agreement texts are shown for interface languages 0 to 10; any other
// language shows language 0's text.
constexpr u32 ACT_EULA_LANGUAGES = 11;

// The create parameter is the territory (0..6) as a value
// (FrameMsgValue(territory)).
u32 ActDlgEulaProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The agreement file of a territory for an interface language (the
// language-0 file for languages past 10).
u32 ActDlgEulaFileFor(u32 territory, u32 language);
