// The mission choice window: the floating dialog "SelectMission" the game
// view opens on the party window's mission request, its record the create
// parameter. The party leader picks one mission of the list (entry 0, the
// random mission, chosen at first) and one foe option (0 random); Confirm
// resolves both and tells the parent (notify 6, {mission, option value}),
// then closes. Mission ids the list cannot hold (MISSIONS or above) are
// logged and left out. Main UI thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// A foe option: the value returned and its name and description texts.
struct GmFoeOption {
  u32 value;
  u32 name;
  u32 description;
};
// The request record: the mission ids and the foe options, each an array
// {data, capacity, count, growth}.
struct GmSelectMissionRequest {
  const u32* missions;
  u32 missionCapacity, missionCount, missionGrowth;
  const GmFoeOption* options;
  u32 optionCapacity, optionCount, optionGrowth;
};
// The result told to the parent.
struct GmSelectMissionResult {
  u32 mission;
  u32 option;
};

constexpr u32 GM_SELECT_MISSION_CHILD_CONFIRM = 0;
constexpr u32 GM_SELECT_MISSION_CHILD_CANCEL = 1;
constexpr u32 GM_SELECT_MISSION_CHILD_LIST = 2;
constexpr u32 GM_SELECT_MISSION_CHILD_FOES = 3;
constexpr u32 GM_SELECT_MISSION_NOTIFY_RESULT = 6;
constexpr u32 GM_SELECT_MISSION_RANDOM = 0;  // the random entry's code
// Foe panel: 70 answers the chosen option's value (param u32*), 71 shows a
// mission's name (msg the mission id).
constexpr u32 GM_FOE_OPTIONS_MSG_VALUE = 70;
constexpr u32 GM_FOE_OPTIONS_MSG_MISSION = 71;
constexpr u32 GM_FOE_OPTIONS_CHILD_LIST = 0;

// The mission a choice stands for: the entry's mission, or for the random
// entry the listed mission at `random` modulo the count; 0 when there is
// none to choose.
u32 GmSelectMissionResolve(u32 code, const u32* missions, u32 count, u32 random);
// The option value for drop-list index `index` (0 random: option `random`
// modulo the count); 0xFFFFFFFF without options.
u32 GmFoeOptionResolve(u32 index, const GmFoeOption* options, u32 count, u32 random);

u32 GmSelectMissionProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmSelectMissionEntryProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmFoeOptionsProc(const FrameMsgHeader* hdr, void* msg, void* param);
