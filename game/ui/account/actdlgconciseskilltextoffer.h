// The one-time offer of the concise skill descriptions: one sample skill
// described in the full form and in the concise form, each with its button.
// A choice stores flag preference 50 (concise descriptions: 1 for the
// concise form, 0 for the full one), clears flag preference 37 (offer
// pending) so the offer is not made again, notifies the parent (6 concise,
// 7 full) and destroys the dialog. The UI state frame opens it as its child
// 7 after a login while preference 37 is set. Interactive thread only.
#pragma once

#include "engine/frame/frame.h"

// Children.
constexpr u32 ACT_CONCISE_CHILD_USE_CONCISE = 0;
constexpr u32 ACT_CONCISE_CHILD_KEEP_FULL = 1;
constexpr u32 ACT_CONCISE_CHILD_EXPLANATION = 2;
constexpr u32 ACT_CONCISE_CHILD_CONCISE_EXAMPLE = 3;
constexpr u32 ACT_CONCISE_CHILD_FULL_EXAMPLE = 4;

constexpr u32 ACT_CONCISE_NOTIFY_CONCISE = 6;
constexpr u32 ACT_CONCISE_NOTIFY_FULL = 7;

// Flag preferences.
constexpr u32 ACT_CONCISE_PREF_PENDING = 37;
constexpr u32 ACT_CONCISE_PREF_CONCISE = 50;

// The skill shown in both forms.
constexpr u32 ACT_CONCISE_SAMPLE_SKILL = 345;
// The width the texts wrap at, unless a button is wider.
constexpr float ACT_CONCISE_TEXT_WIDTH = 400;

// The dialog writes its two flags in the preference store; tests give their
// own setter here (null: the store).
using ActConcisePrefSetter = void (*)(u32 flag, u32 value);
void ActDlgConciseSetPrefSetter(ActConcisePrefSetter setter);

u32 ActDlgConciseSkillTextOfferProc(const FrameMsgHeader* hdr, void* msg, void* param);
