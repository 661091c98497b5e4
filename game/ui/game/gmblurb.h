// Three small windows of the game view: the animation monitor (a diagnostic
// table of agents with their animation sequence and animation, shown
// whenever a row is added, hidden when the last goes), the blurb (the game
// server's notice lines in a tooltip-style box, the one notice of the
// "Blurb" frame queue: it fades in with a sound, stays 21 seconds and fades
// out) and the bundle button (shown while the controlled character carries
// a bundle; pressing it drops the bundle). Everything runs on the
// interactive thread.
#pragma once

#include "engine/frame/frame.h"

// ---- the animation monitor (the game view's child 0, "AnimMonitor") ----
constexpr u32 ANIM_MONITOR_CHILD_HEADER_FIRST = 0;  // 0..3
constexpr u32 ANIM_MONITOR_CHILD_SEPARATOR = 4;
constexpr u32 ANIM_MONITOR_CHILD_PANEL = 5;
u32 GmAnimMonitorProc(const FrameMsgHeader* hdr, void* msg, void* param);
// A row: create parameter UiMsgMonitoredAgent; children 0..3 the agent, the
// name, the sequence and the animation.
u32 GmAnimMonitorRowProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The monitor's row list (the panel's page), 0 when none.
u32 GmAnimMonitorGetList(u32 monitor);
// The row's columns within a row of width w: {x, width} of column 0..3. The
// animation column is w - 0.625 w wide, so it ends at the row's edge.
void GmAnimMonitorRowColumn(u32 column, float w, float out[2]);

// ---- the blurb ----
constexpr u32 BLURB_CLEAR_PENDING = 1;
constexpr u32 BLURB_SOUND_PENDING = 2;
constexpr u32 BLURB_LINE_HEADER = 1;
constexpr u32 BLURB_LINE_NEW = 2;
constexpr u32 BLURB_CHILD_LIST = 0;
constexpr u32 BLURB_LINE_CHILD_TEXT = 0;
constexpr u32 BLURB_LINE_CHILD_BULLET = 1;
constexpr u32 BLURB_SOUND = 144773;
constexpr float BLURB_SECONDS = 21;
constexpr float BLURB_MAX_WIDTH = 500;
// The queue's item: create parameter none.
u32 GmBlurbProc(const FrameMsgHeader* hdr, void* msg, void* param);
// A line item: create parameter UiMsgBlurbLine.
u32 GmBlurbLineProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The blurb's flags word (BLURB_*_PENDING).
u32 GmBlurbGetFlags(u32 blurb);

// ---- the bundle button (the game view's child 11, "Bundle") ----
constexpr u32 BUNDLE_CHILD_BUTTON = 0;
constexpr u32 BUNDLE_TEXT_DROP = 762;
u32 GmBundleProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The bundle item shown, 0 for none.
u32 GmBundleGetItem(u32 bundle);
