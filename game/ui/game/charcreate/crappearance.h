// The appearance step of character creation (state 3): the group frame
// "Appearance" (child 0 of the creation frame) with four pick groups, one
// per appearance property (hair style, hair colour, face, skin colour).
// Each group shows up to 16 thumbnails in a grid of four columns: small
// character dolls that differ from the current look only in the group's
// property. The group under the mouse opens (its thumbnails fade in), the
// others close; a click on a thumbnail or the arrow keys of the open group
// set the property in the creation context.
//
// The creation frame owns the context; the group frame, its pick groups
// and their thumbnails get it as their create parameter and only read it or
// call its change functions. Thumbnails load their looks one every 1/32 s
// (frame timer 0 of their group) so that opening a group never builds 16
// composites in one frame. Frame thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

struct CrContext;

constexpr u32 CR_APPEARANCE_GROUPS = 4;
constexpr u32 CR_APPEARANCE_THUMBS = 16;
constexpr u32 CR_APPEARANCE_COLUMNS = 4;

// Children of the appearance frame.
constexpr u32 CR_APPEARANCE_CHILD_HAIR_STYLE = 0;  // "HairStyle", property 2
constexpr u32 CR_APPEARANCE_CHILD_HAIR_COLOR = 1;  // "HairColor", property 1
constexpr u32 CR_APPEARANCE_CHILD_FACE = 2;        // "FaceType", property 0
constexpr u32 CR_APPEARANCE_CHILD_SKIN = 3;        // "SkinColor", property 7

// Children of a pick group: the background, the label, the selection ring
// and the thumbnails 3 to 18 ("Face1" to "Face16").
constexpr u32 CR_PICK_CHILD_BACKGROUND = 0;
constexpr u32 CR_PICK_CHILD_LABEL = 1;
constexpr u32 CR_PICK_CHILD_SELECTION = 2;
constexpr u32 CR_PICK_CHILD_THUMB = 3;

// Control messages.
constexpr u32 CR_PICK_MSG_OPEN = 70;       // pick group; msg: the open flag (FrameMsgValue)
constexpr u32 CR_THUMB_MSG_SELECT = 84;    // thumbnail; msg: the selected flag (FrameMsgValue)
constexpr u32 CR_THUMB_MSG_FADE = 85;      // thumbnail; msg: const CrThumbFade*

// Grid geometry (frame units; y grows upward from the group's bottom edge).
constexpr float CR_PICK_CELL = 73;
constexpr float CR_PICK_WIDTH = 308;
constexpr float CR_PICK_EXTRA_HEIGHT = 27;
constexpr float CR_THUMB_SIZE = 68;
constexpr float CR_THUMB_GROWN_SIZE = 78.2f;
constexpr float CR_THUMB_GROWN_OFFSET = 5.1f;
constexpr float CR_SELECTION_SIZE = 85.1f;

// The thumbnails' frame art (64 x 64) and the sound of a click on one.
constexpr u32 CR_THUMB_ART = 164435;
constexpr u32 CR_THUMB_SOUND = 175330;
// The form of the appearance frame and of each pick group.
constexpr const char16_t* CR_APPEARANCE_FORM = u"CharCreate-AppearanceGroup";
constexpr const char16_t* CR_PICK_FORM = u"CharCreate-AppearancePick";

// Create parameter of a pick group.
struct CrPickCreate {
  CrContext* context;
  u32 property;
  u32 viewMode;  // the dolls' view mode (the part of the body they focus on)
};

// Create parameter of a thumbnail.
struct CrThumbCreate {
  CrContext* context;
  u32 property;
  u32 index;  // 0 to 15
};

// Message CR_THUMB_MSG_FADE: an opacity animation that starts from the
// opacity shown now.
struct CrThumbFade {
  float from;
  float to;
  float duration;  // seconds
};

// The appearance frame; create parameter: the context.
u32 CrAppearanceGroupProc(const FrameMsgHeader* hdr, void* msg, void* param);
// A pick group; create parameter: const CrPickCreate*.
u32 CrAppearancePickProc(const FrameMsgHeader* hdr, void* msg, void* param);
// A thumbnail, stacked on the character doll; create parameter:
// const CrThumbCreate*.
u32 CrAppearanceThumbProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The background of a pick group: panel art 164437 in borders of 13, 10,
// 11, 13 (left, top, right, bottom); no non-client part.
u32 CrPickBackgroundProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The thumbnails a group shows for its property: the property's choices,
// at most 16.
u32 CrAppearancePickCount(const CrContext* context, u32 property);
// The lower-left corner of cell i in a group of the given height.
void CrAppearancePickCellPos(float groupHeight, u32 i, float out[2]);
// The index the arrow key (28 Down, 29 Left, 30 Right, 31 Up) moves to from
// index in a grid of count thumbnails: Down and Up wrap within the column
// (Up from the first row goes to the last row that has an entry in that
// column), Left and Right along the whole list. -1 for another key or an
// empty grid; an index outside the grid counts as the first.
s32 CrAppearanceArrowIndex(u32 key, s32 index, u32 count);
// The look of a thumbnail: the context's current word with the property
// set to the value of the choice index and the height field all ones.
u32 CrAppearanceThumbWord(const CrContext* context, u32 property, u32 index);

// The thumbnail's opacity animation.
struct CrThumbOpacity {
  float duration;
  float from;
  float to;
  float elapsed;
};
// The opacity at the animation's elapsed time; the end value when the
// duration is 0.
float CrThumbOpacityAt(const CrThumbOpacity& anim);
// Starts a new animation from the opacity shown now, placing its elapsed
// time where the new curve passes that opacity (clamped to the new
// animation); when from equals to the animation is at its end at once.
void CrThumbOpacityRestart(CrThumbOpacity* anim, const CrThumbFade& fade);

// What a pick group holds now (tests).
struct CrPickState {
  u32 property;
  bool open;
  bool refreshNeeded;
  bool reloadNeeded;
  u32 nextThumb;
  u32 lastState;
};
bool CrAppearancePickGetState(u32 groupFrame, CrPickState* out);
// What a thumbnail holds now (tests).
struct CrThumbState {
  u32 index;
  bool selected;
  bool hover;
  CrThumbOpacity opacity;
  float offsetTarget;
  float sizeTarget;
};
bool CrAppearanceThumbGetState(u32 thumbFrame, CrThumbState* out);
