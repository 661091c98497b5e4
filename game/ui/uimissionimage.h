// The mission picture: a square control that shows the picture of a
// mission (or the default picture) in a framed image, with a caption below
// unless the frame has style 0x2000. Windows of the map, party and quest
// interfaces place it (frames "ImgMission", "ImgThumb"). A mission whose
// record names no picture shows a solid magenta square, so a missing
// picture is seen at once.
#pragma once

#include "engine/frame/frame.h"

constexpr u32 UI_MISSION_IMAGE_NONE = 877;       // the create parameter for no mission
constexpr u32 UI_MISSION_IMAGE_DEFAULT = 164483;  // mission 0's picture
constexpr u32 UI_MISSION_IMAGE_MISSING = 0xFFFF00FF;
constexpr u32 UI_MISSION_IMAGE_STYLE_PLAIN = 0x1000;   // no framed panel
constexpr u32 UI_MISSION_IMAGE_STYLE_NO_TEXT = 0x2000;  // no caption
constexpr u32 UI_MISSION_IMAGE_CHILD_PICTURE = 0;
constexpr u32 UI_MISSION_IMAGE_CHILD_TEXT = 1;
constexpr u32 UI_MISSION_IMAGE_TEXT = 691;
// Control message: msg the mission index to show.
constexpr u32 UI_MISSION_IMAGE_MSG_SHOW = 70;

// The picture's procedure. Its create parameter points to an unsigned_ptr
// holding the mission index (UI_MISSION_IMAGE_NONE without a parameter).
u32 UiMissionImageProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The picture file of a mission: its record's picture for missions past 0,
// the default picture for mission 0, 0 (the magenta square) when the record
// names none or the mission is unknown.
u32 UiMissionImageFile(u32 mission);
