// Two HUD panels of the game view that follow UI messages only: the mission
// progress panel (one bar with its caption and tooltip per progress entry
// of the mission client, ids 0..31) and the mission status panel (up to
// three status lines: the party's redirect or wait line 1, the party-wait
// line 2 and the game clock line 3, each a text with an optional clock and
// up to three buttons). Neither takes mouse input on its own frame.
// Everything runs on the interactive thread.
#pragma once

#include "engine/frame/frame.h"
#include "game/mission/missioncli.h"  // MISSION_PROGRESS_ENTRIES

// ---- the progress panel (the game view's child 84) ----
constexpr u32 MISSION_PROGRESS_ORIENTATIONS = 2;
constexpr u32 MISSION_PROGRESS_MAX = 2048;
constexpr u32 MISSION_PROGRESS_SPRING_MISSION = 467;
constexpr u32 MISSION_PROGRESS_LINE_CHILD_BAR = 0;
constexpr u32 MISSION_PROGRESS_LINE_CHILD_CAPTION = 1;
constexpr u32 MISSION_PROGRESS_BAR_CHILD_CONTROL = 0;
// Control message 70 of a line or a bar: its orientation (0 or 1).
constexpr u32 MISSION_PROGRESS_MSG_ORIENTATION = 70;
u32 GmMissionProgressProc(const FrameMsgHeader* hdr, void* msg, void* param);
// A line and its bar: create parameter the progress id as a value.
u32 GmMissionProgressLineProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmMissionProgressBarProc(const FrameMsgHeader* hdr, void* msg, void* param);
// One step of the critically damped spring the bars of the spring mission
// follow (smoothing time 0.5 s).
void GmMissionProgressSpring(float* shown, float* velocity, float target, float dt);

// ---- the status panel (the content of the game view's child 85) ----
constexpr u32 MISSION_STATUS_CHILD_SCORE = 0;
constexpr u32 MISSION_STATUS_LINE_REDIRECT = 1;
constexpr u32 MISSION_STATUS_LINE_WAIT = 2;
constexpr u32 MISSION_STATUS_LINE_CLOCK = 3;
constexpr u32 MISSION_STATUS_LINE_CHILD_BUTTON_FIRST = 0;  // 0..2
constexpr u32 MISSION_STATUS_LINE_CHILD_CLOCK = 3;
constexpr u32 MISSION_STATUS_LINE_CHILD_TEXT = 4;
constexpr u32 TIMER_TYPE_NONE = 0;
constexpr u32 TIMER_TYPE_COUNTDOWN = 1;
constexpr u32 TIMER_TYPE_COUNT_UP = 2;
constexpr u32 TIMER_TYPE_MISSION = 3;
constexpr u32 MISSION_STATUS_FLAG_TIP_SELF = 0x1;
constexpr u32 MISSION_STATUS_FLAG_BUTTON_0 = 0x2;
constexpr u32 MISSION_STATUS_FLAG_PULSE = 0x4;
constexpr u32 MISSION_STATUS_FLAG_BUTTON_1 = 0x8;
constexpr u32 MISSION_STATUS_FLAG_TIP = 0x10;
constexpr u32 MISSION_STATUS_FLAG_PARTY_WAIT = 0x20;
constexpr u32 MISSION_STATUS_FLAG_BUTTON_2 = 0x40;
// Control message 70 of a status line.
constexpr u32 MISSION_STATUS_LINE_MSG_CONTENT = 70;
struct MissionStatusContent {
  u32 seconds;  // clock seconds, only with a timer type
  u32 word;
  u32 flags;
  const char16_t* text;  // coded
  u32 timerType;
  u32 line;
};
// Control message 70 of the panel: the party-wait text {flag}.
constexpr u32 MISSION_STATUS_MSG_PARTY_WAIT = 70;
u32 GmMissionStatusProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmMissionStatusLineProc(const FrameMsgHeader* hdr, void* msg, void* param);
// A line's state: flags, timer type and clock value (seconds).
struct MissionStatusLineState {
  u32 flags;
  u32 timerType;
  double value;
};
bool GmMissionStatusLineGetState(u32 line, MissionStatusLineState* out);
