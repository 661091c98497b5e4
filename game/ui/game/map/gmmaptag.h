// Location tags of the world map: a small stack of images centred on a
// location's point, with its name below. The images tell the kind of place
// (a compact variant while the world map is zoomed out), the character's
// completion marks, a pulsing marker while a completion is open, and on the
// contested world the holding side's colour and the guild hall's emblem.
//
// The image set is computed by GmMapLocationBuildImages from the mission
// constants, the character's progress bits, the party state and the guild
// halls; the image control applies it child by child, keeping the children
// whose token did not change. Event-pump thread only.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "engine/frame/frameimagelist.h"

struct FrameMsgHeader;

// What one image child shows.
struct LocationImageToken {
  u32 imageTokenType;
  u32 imageListIndex;  // below LOCATION_IMAGE_LISTS for IMAGE_TOKEN_TYPE_IMAGE
  u32 imageIndex;      // mostly 1 while the mouse is over the image control
  u32 pulse;           // 1: the image pulses
  bool operator==(const LocationImageToken& o) const {
    return imageTokenType == o.imageTokenType && imageListIndex == o.imageListIndex &&
           imageIndex == o.imageIndex && pulse == o.pulse;
  }
};
static_assert(sizeof(LocationImageToken) == 16);

constexpr u32 IMAGE_TOKEN_TYPE_CHAPTER2_FACTION_FILL_BACKGROUND = 0;
constexpr u32 IMAGE_TOKEN_TYPE_CHAPTER2_FACTION_FILL_EMBLEM = 1;
constexpr u32 IMAGE_TOKEN_TYPE_PLACEHOLDER = 2;
constexpr u32 IMAGE_TOKEN_TYPE_IMAGE = 3;

constexpr u32 LOCATION_IMAGE_LISTS = 58;
constexpr u32 GMMAP_FACTION_FILL_LIST = 14;
constexpr u32 GMMAP_TAG_CHILD_IMAGE_FIRST = 0x1000000;
constexpr u32 GMMAP_TAG_STATE_COMPACT = 1;
constexpr u32 GMMAP_TAG_PLACEHOLDER_COLOUR = 0xFFB000B0;
constexpr u32 GMMAP_TAG_PLACEHOLDER_HOVER_COLOUR = 0xFFFF00FF;
constexpr u32 GMMAP_TAG_QUEST_COLOUR = 0xFF00FF00;
constexpr u32 GMMAP_TAG_TRAVEL_CURSOR_FILE = 36880;  // two-word name 0x910F 0x0100
constexpr float GMMAP_TAG_PULSE_LOW = 0.2f;
constexpr float GMMAP_TAG_PULSE_HIGH = 0.5f;
constexpr float GMMAP_TAG_PULSE_UP_SECONDS = 0.2f;
constexpr float GMMAP_TAG_PULSE_DOWN_SECONDS = 1.1f;
constexpr float GMMAP_TAG_PULSE_FIRST_MAX = 1.3f;

// Control messages of the tag and its image control.
constexpr u32 GMMAP_TAG_MSG_GET_MISSION = 70;  // param: u32*
constexpr u32 GMMAP_TAG_MSG_SET_STATE = 71;    // msg: state (0 or 1)
// Notifications to the parent.
constexpr u32 GMMAP_TAG_NOTIFY_CLICK = 6;
constexpr u32 GMMAP_TAG_NOTIFY_DOUBLE_CLICK = 7;

// Whether the character still has a completion open at the location.
// `party`: the party state bit 4 (the first progress sets are read).
bool GmMapLocationIsPending(u32 mission, bool party);

// The images of a location's tag, in layer order.
void GmMapLocationBuildImages(u32 mission, bool compact, bool hover, bool party,
                              std::vector<LocationImageToken>* set);

// The shared image lists: one row of the table per list, built at the image
// control's class start and closed at its shutdown.
struct GmMapLocationList {
  HFrameImageList list = nullptr;
  u32 count = 0;       // cells in the art
  float cell[2] = {};  // cell size
  float anchor[2] = {};  // the location point inside the cell
  float extents[2] = {};  // the visible part's size, for measuring
};
bool GmMapLocationImageListsCreate();
void GmMapLocationImageListsDestroy();
const GmMapLocationList* GmMapLocationGetList(u32 index);
// The art file of a list, and the number of cells it holds.
u32 GmMapLocationListFile(u32 index);
u32 GmMapLocationListCells(u32 index);

// The tag frame (create parameter: the mission id; child id mission + 8)
// and its image control (create parameter: the mission id).
u32 GmMapLocationTagProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmMapLocationImageProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The tokens an image control now shows (tests).
const std::vector<LocationImageToken>* GmMapLocationImagesOf(u32 imageControl);
