// Props: the static and animated objects a map places in the world, each one
// model file placed with a position, forward and up vectors and a scale. The
// `Props` object of a map owns every prop, a spatial partition through which
// props around the camera are found each frame (filtered by the visibility
// bitmaps), the main and reflection lists of props to draw, the prop ids the
// game names props by, and, while a map is being bloated, the collision
// outlines the path build reads. Props are created by the Props chunk import
// and never added or removed while the map lives. Everything runs on the
// map's thread. Chunk data are file data: every reader checks lengths and
// indices and refuses what does not fit (the map then reports the chunk
// corrupt); assertions guard only the callers' own arguments.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/types.h"
#include "engine/map/services/msprogress.h"
#include "engine/model/mdlapi.h"
#include "engine/services/spatial/partition.h"

constexpr u32 PROPS_CHUNK_MAGIC = 0x39583392;
constexpr u8 PROPS_VERSION = 17;
constexpr u8 PROPS_VERSION_ALT = 18;
constexpr u32 PROP_STRIPPED_RECORD_BYTES = 20;
constexpr u32 PROP_BLOATED_RECORD_BYTES = 48;
constexpr u32 PROP_COLLISION_POINT_BYTES = 24;
constexpr u32 PROP_PLACEMENT_BYTES = 56;

// Prop flags.
constexpr u32 PROP_FLAG_NO_OUTLINE = 0x01;   // the model's collision outline is not used
constexpr u32 PROP_FLAG_ALWAYS = 0x02;       // drawn every frame
constexpr u32 PROP_FLAG_ID_FADES = 0x04;     // a prop with an id still fades by distance
constexpr u32 PROP_FLAG_MODEL_40 = 0x08;     // the model is created with model flag 0x40
constexpr u32 PROP_FLAG_NO_FADE = 0x10;      // set at load for props with an id
constexpr u32 PROP_FLAG_CUBE_MAP = 0x20;     // blit texture 4 is the nearest cube map
constexpr u32 PROP_FLAG_REFLECTION = 0x40;   // blit texture 5 is the reflection target
constexpr u32 PROP_FLAG_SEE_THROUGH = 0x80;  // does not block line of sight

// Collision point flags.
constexpr u32 PROP_POINT_CLOSES = 0x2;  // the outline closes after this point
constexpr u32 PROP_POINT_PORTAL = 0x4;  // this point and the next form a portal

constexpr float PROP_VIS_DISTANCE = 21504.0f;
constexpr float PROP_VIS_DISTANCE_MAX = 36864.0f;
constexpr float PROP_DEFAULT_RADIUS = 200.0f;
constexpr float PROP_SCALE_LIMIT = 10000.0f;  // scales lie in (0, this)
constexpr u32 PROP_PARTITION_TILES = 16;  // 1536 world units a cell
constexpr float PROP_PARTITION_CELL = 1536.0f;
constexpr u32 PROP_VIS_LEVEL = 3;

struct PropVec3 {
  float x, y, z;
};

// One per model file name, shared by the props that use it.
struct PropModelData {
  std::u16string name;
  float radius = 0.0f;
  float topHeight = 0.0f;
  float bottomHeight = 0.0f;
  u32 flags = 0;  // PROP_MODEL_*
};
constexpr u32 PROP_MODEL_EXTENTS_READ = 0x1;
constexpr u32 PROP_MODEL_NO_OCCLUSION_FADE = 0x2;  // the model's file flags have 0x40

// A colour given to a prop's texture: the five arguments of
// GrTextureAdjustColor and the exclusive-or of their bit patterns. Entry 0
// of a map's table is the zero entry, meaning no colour.
struct PropColor {
  u32 hash = 0;
  float brightness = 0.0f, contrast = 0.0f, hue = 0.0f, saturation = 0.0f, value = 0.0f;
};
// Receives a prop's texture, the user value it was set with, and whether the
// texture is blit texture 2 (else 1).
using PropTextureCallback = void (*)(HGrTexture texture, u32 userValue, bool blit2);
// Entry 0 of a map's table is the zero entry, meaning no callback.
struct PropCallbackEntry {
  u32 userValue = 0;
  PropTextureCallback function = nullptr;
};
// Tables are indexed by a prop's u16 index: commands past this are refused.
constexpr u32 PROP_TABLE_LIMIT = 0x10000;

struct PropIdRecord {
  u32 id;
  u32 index;
};

// A collision point of a map's props (the Bloated chunk's sub-chunk 1).
struct PropCollisionPoint {
  float x, y, z;
  u32 group;   // 0 = none
  u32 flags;   // PROP_POINT_*
  u16 portal;  // 0 = none
  u16 portalGroup;
};

struct PropPoint2 {
  float x, y;
};

// The footprint points of the props: each prop holds a range of them.
class CPropPointStore {
 public:
  // Takes a range of `count` points for the given ones; the first index.
  u32 Add(u32 count, const PropPoint2* points);
  const PropPoint2* Points() const { return m_points.data(); }
  u32 Count() const { return u32(m_points.size()); }

 private:
  struct Range {
    u32 first, count;
  };
  std::vector<PropPoint2> m_points;
  std::vector<Range> m_free;
  u32 m_searchFrom = 0;
};

namespace IProps {

struct Prop {
  PartitionEntry entry;  // kept in the partition through this
  u16 colorIndex = 0;
  u16 callbackIndex = 0;
  u32 mainStamp = 0xFFFFFFFF;
  u32 reflectionStamp = 0xFFFFFFFF;
  u32 index = 0;
  PropVec3 position{};
  PropVec3 forward{};
  PropVec3 up{};
  float scale = 1.0f;
  PropModelData* modelData = nullptr;
  HModel model = nullptr;  // created on the first draw
  u32 lastTick = 0;        // render tick of its last drawing
  u32 renderStamp = 0;     // frame counter of the main pass that last drew it
  u32 reflectionRenderStamp = 0;  // reflection counter of the pass that last drew it
  u32 grIndex = 0;         // its graphics models in `grModels` of that pass
  u32 grCount = 0;
  u32 animationSequence = 0;  // the animation its model plays
  u32 animationFlags = 0;
  u32 flags = 0;
  float opacity = 1.0f;
  float opacityHold = 1.5f;
  u32 pointCount = 0;
  u32 firstPoint = 0;
  const PropIdRecord* idRecord = nullptr;
  std::u16string textureName;  // empty: none
};

}  // namespace IProps

// The map holds it as `MapProps`.
struct MapProps {
  std::vector<PropIdRecord> idRecords;
  std::unordered_map<u32, u32> idTable;  // id -> prop index; the first record of an id wins
  std::vector<std::unique_ptr<PropModelData>> modelData;  // one per distinct name
  float cameraDistance = 0.0f;
  PropVec3 cameraPosition{};
  PropVec3 look{};
  PropVec3 unitLook{};
  CPropPointStore pointStore;
  float visibilityDistance = PROP_VIS_DISTANCE;
  bool occlusionOff = false;
  u32 visMode = 6;
  TArray<IProps::Prop*> alwaysList{64};
  CPartition partition;
  TArray<IProps::Prop*> propArray{64};
  std::vector<std::unique_ptr<IProps::Prop>> pool;
  TArray<IProps::Prop*> reflectionList{64};
  ModelRenderList grModels;  // graphics models of the last main pass
  ModelRenderList reflectionModels;  // scratch of the reflection pass
  u32 frameCounter = 1;
  u32 reflectionCounter = 1;  // incremented by each reflection pass
  TArray<IProps::Prop*> mainList{64};
  std::vector<PropColor> colors{PropColor{}};
  std::vector<PropCallbackEntry> callbacks{PropCallbackEntry{}};
  std::vector<PropCollisionPoint> collisionPoints;
  std::vector<u16> groupTable;
  std::vector<PropPoint2> portalPoints;
  HHandle reflectionTexture = nullptr;  // render target 3 as last seen (not owned)
  bool lookLogged = false;  // the invalid look vector was logged
};

using Props = MapProps;

// The scale of the visibility distance of props created later (0 reads as
// 1). The map preferences set 2 in one of their modes.
void PropSetDistanceScale(float scale);
// An empty object over the map rectangle {x0, y0, x1, y1}.
Props* PropCreate(const float mapRect[4]);
// Accepts null.
void PropDestroy(Props* props);
void PropSetUpdatesEnabled(Props* props, bool enabled);

// Places a prop read from a Bloated record (the import does this for each
// record): its model data by name, and its place in the always list or the
// partition over the square of its radius.
IProps::Prop* PropAdd(Props* props, const char16_t* modelName, const PropVec3& position,
                      const PropVec3& forward, const PropVec3& up, float scale, float radius,
                      u32 flags);

// Builds the main and reflection lists for the camera from the partition
// cells the visibility bitmaps mark (level 3), plus the always list.
void PropUpdate(Props* props, const PropVec3& cameraPosition, const PropVec3& lookAt,
                float drawDistance);

// The prop index of an id, or -1.
s32 PropFindById(const Props* props, u32 id);
u32 PropGetCount(const Props* props);
// The model file name of a prop whose model has been created (drawn once),
// else null.
const char16_t* PropGetName(const Props* props, u32 index);
// A second handle on a prop's model (close it), or null before its first
// draw.
HModel PropGetModel(const Props* props, u32 index);
// Keeps the animation for the model's creation and plays it at once on a
// model that exists.
void PropPlayAnimation(Props* props, u32 index, u32 sequence, u32 flags);
// Returns blit texture `blitId` of an existing model to the file's default.
void PropResetTexture(Props* props, u32 index, u32 blitId);
// Gives the prop the colour {brightness, contrast, hue, saturation, value}
// (an entry of the colour table, appended when new). A changed colour is
// applied at once to an existing model, else at the model's creation.
void PropSetColor(Props* props, u32 index, const float colour[5]);
// Gives the prop the texture callback of `userValue` (0: none). A new user
// value is appended with `function`; a known one keeps its first function.
// On an existing model the texture is reset, then the callback runs.
void PropSetTextureCallback(Props* props, u32 index, u32 userValue, PropTextureCallback function);
// Resets the model's blit texture 2 (or 1 when it has no 2; neither: does
// nothing) to the file's default, then applies the prop's callback
// (`callback`) or its colour, when it has one.
void PropApplyTexture(const Props* props, const IProps::Prop* prop, bool callback);
// Display modes cycle 6, 0, 1, ..., 5, 6; props with models take the new one.
void PropCycleVisMode(Props* props);

// --- drawing and fading (propdraw.cpp) -------------------------------------------

// Gives a prop's model the display mode `mode`, leaving `previous` (7 for
// a new model).
void PropApplyVisMode(IProps::Prop* prop, u32 previous, u32 mode);

// The render entry of the map's two passes: `tick` is the map's frame
// counter (one value for both passes of a frame), `dt` the frame's seconds.
// Models are created on a prop's first draw. The main pass appends every
// listed prop's graphics models to `models` (and those of props with flag
// 0x40 to `extraModels` when given) and fades props between the camera and
// the point it looks at; the reflection pass only draws.
void PropRender(Props* props, bool reflection, float dt, u32 tick, TArray<HHandle>* models,
                TArray<HHandle>* extraModels);
// The number of props drawn.
u32 PropRenderMain(Props* props, float dt, u32 tick, TArray<HHandle>* models,
                   TArray<HHandle>* extraModels);
void PropRenderReflection(Props* props, float dt, u32 tick, TArray<HHandle>* models);
// Creates the prop's model with its initial textures, animation, display
// mode and placement, reads the model's extents into the shared model data
// once, and puts the prop into the partition over its model's radius.
void PropCreateModel(Props* props, IProps::Prop* prop);
// The occlusion fade of a prop drawn by the main pass this frame: down to
// 0.2 after 1.5 s in the way of the camera's look, back to 1.0 after 0.5 s
// clear.
void PropUpdateOpacity(Props* props, float dt, IProps::Prop* prop);
// The animation rate of the main pass's props, one factor after another.
constexpr u32 PROP_RATE_COUNT = 7;
constexpr float PROP_RATE_FACTORS[PROP_RATE_COUNT] = {1.0f, 1.04f, 1.01f, 1.05f,
                                                      1.02f, 1.06f, 1.03f};
constexpr float PROP_FADE_MIN_TOP = 36.0f;  // props this high or lower never fade
constexpr float PROP_OPACITY_MIN = 0.2f;
constexpr float PROP_OPACITY_HOLD = 1.5f;
constexpr float PROP_OPACITY_REARM = 0.5f;

// Collision data kept by an import with `keep` (the bloat): the group table
// (group number -> prop index) and the points for the path build.
const u16* PropGetGroupTable(const Props* props, u32* count);
void PropGetPathPoints(const Props* props, std::vector<PropCollisionPoint>* collisionPoints,
                       std::vector<PropPoint2>* portalPoints);

// A prop's placement for the sight build, 56 bytes in memory: model name
// pointer, position, forward, up, scale, prop id (-1: none), flags, index.
struct PropPlacement {
  const char16_t* modelName;
  PropVec3 position;
  PropVec3 forward;
  PropVec3 up;
  float scale;
  u32 id;
  u32 flags;
  u32 index;
};
void PropGetPlacements(const Props* props, std::vector<PropPlacement>* placements);

// --- intersection queries (propintersect.cpp) -----------------------------------

// Whether the segment start .. start + direction * *distance passes through
// the prop's vertical bounding cylinder (scale x the model's radius, between
// its top and bottom heights; z grows downward). On a hit *distance becomes
// the ground-plane distance from start to where the segment enters. False at
// once when *distance is below 0.1.
bool PropIntersectBounds(const Props* props, u32 index, const Coord3f& start,
                         const Coord3f& direction, float* distance);
// The ray against the graphics models the prop drew in this frame's main
// pass; each hit lowers *distance. False for a prop not drawn this frame.
bool PropIntersectModel(const Props* props, u32 index, const Coord3f& start,
                        const Coord3f& direction, float* distance);
// The segment against the collision layers of the main list's props, within
// *distance (direction lengths), which each hit lowers. True with the prop
// index and the 1-based layer of the nearest hit; else both 0.
bool PropIntersectSegment(const Props* props, const Coord3f& start, const Coord3f& direction,
                          float* distance, u32* propIndex, u32* layer);
// The height of the prop's 0-based collision layer `layer` under the point
// (within `limit`). False with *altitude 0 for a prop that is not there or
// has no model yet.
bool PropQueryAltitude(const Props* props, u32 index, u32 layer, const Coord3f& point,
                       float limit, float* altitude);

// --- the Props chunk -----------------------------------------------------------

// Loads a Bloated chunk; null when any step fails. `names` is the chunk's
// file-name list (each name NUL-terminated, an empty one last; may be null
// when there are none). `keep` keeps the collision data (the bloat does).
Props* PropImport(const float mapRect[4], u32 bytes, const u8* data, const char16_t* names,
                  bool keep);
// Converts a Stripped chunk into the Bloated form appended to `out`,
// building the props' collision outlines from their models' collision data.
bool PropBloat(u32 bytes, const u8* data, const char16_t* names, MsProgress* progress,
               TArray<u8>* out);

// The collision build over `count` Bloated records (each followed by its
// footprint points) in `records`: writes each record's radius and fills the
// collision points, the group table and the portal edges (pairs of points).
// False when a record or its points run past the bytes, a name index is
// past the list, or there are records but no list.
bool PropCollisionBuild(u32 count, u32 bytes, u8* records, const char16_t* names,
                        MsProgress* progress, std::vector<PropCollisionPoint>* points,
                        std::vector<u16>* groupTable, std::vector<PropVec3>* portalEdges);

// A model file name as a case-insensitive key (ASCII letters upper-cased).
std::u16string PropNameKey(const char16_t* name);

// The names of a file-name list, in order.
std::vector<const char16_t*> PropIndexNames(const char16_t* names);
