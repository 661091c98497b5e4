// The map info panel ("GmMapInfo"): the small dialog the world map opens
// next to a location that allows travel: the location's picture, name and
// description, a district chooser, the alliance holding a guild hall there,
// and for a port the other worlds' ports. Travel (or a double press on a
// port) notifies the parent, which reads the destination back with
// GMMAP_INFO_MSG_GET_DESTINATION; a translucent wedge points from the panel
// to the location. Event-pump thread only.
#pragma once

#include <vector>

#include "base/rtl/types.h"

struct FrameMsgHeader;
struct TextBuffer;

// Where Travel goes: four words in this order.
struct GmMapTravelDestination {
  u32 language;  // 18 = none
  s32 district;  // -1 = none yet
  u32 mission;   // 877 = none
  u32 territory; // 7 = none
};

// The create parameter: the mission and the location point in the
// parent's coordinates.
struct GmMapInfoCreate {
  u32 mission;
  float x, y;
};

constexpr u32 GMMAP_INFO_MSG_GET_DESTINATION = 70;  // param: GmMapTravelDestination*
constexpr u32 GMMAP_INFO_NOTIFY_TRAVEL = 6;
constexpr u32 GMMAP_INFO_WEDGE_COLOUR = 0x60000000;
constexpr u32 GMMAP_INFO_TEXT_CANCEL = 24;
constexpr u32 GMMAP_INFO_TEXT_TRAVEL = 687;
constexpr u32 GMMAP_INFO_TEXT_PORTS = 697;
constexpr u32 GMMAP_INFO_TEXT_HALL = 692;
constexpr u32 GMMAP_INFO_TEXT_NO_HALL = 693;
constexpr u32 GMMAP_INFO_TEXT_HALL_SIDE = 694;
constexpr u32 GMMAP_INFO_TEXT_GUILD = 510;

// Children.
constexpr u32 GMMAP_INFO_CHILD_BORDER = 0;
constexpr u32 GMMAP_INFO_CHILD_CANCEL = 1;
constexpr u32 GMMAP_INFO_CHILD_TRAVEL = 2;
constexpr u32 GMMAP_INFO_CHILD_DISTRICT = 3;
constexpr u32 GMMAP_INFO_CHILD_PORTS_GAP = 4;
constexpr u32 GMMAP_INFO_CHILD_PORTS = 5;
constexpr u32 GMMAP_INFO_CHILD_IMAGE = 6;
constexpr u32 GMMAP_INFO_CHILD_TABARD = 7;
constexpr u32 GMMAP_INFO_CHILD_DESCRIPTION = 8;
constexpr u32 GMMAP_INFO_CHILD_PORTS_TITLE = 9;
constexpr u32 GMMAP_INFO_CHILD_TITLE = 10;

// The description of a location as coded text: with a guild hall the
// guild (its name and tag as literal parameters), the side holding it and
// the hall's number before the description; a territory without a hall
// starts with text 693.
void GmMapInfoBuildDescription(u32 mission, TextBuffer* out);

// The wedge from the panel's inner rectangle {left, bottom, right, top}
// (y up) to `point`: vertices A (the point), B, C, D, and the triangles'
// indices; returns the index count (0, 3 or 6).
u32 GmMapInfoWedge(const float point[2], const float rect[4], float vertices[4][2],
                   u16 indices[6]);

// The ports a port location lists: the world's port list without the
// ports of the location's own world.
void GmMapInfoPorts(u32 mission, std::vector<u32>* ports);

u32 GmMapInfoProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmMapInfoTabardProc(const FrameMsgHeader* hdr, void* msg, void* param);
