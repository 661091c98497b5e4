// Model rendering: the core's one drawing path for models. Once per call
// the visible submodels of a list of models are binned into the 17 sort
// groups (a material picks its group), each group is ordered by its sort
// type, and the groups, in ascending order, are sent to queue 2 of the
// device as draw batches: command 21 with sub-records 25 (shader), 22
// (collage and its nearest depth) and 23 or 24 (one per submodel).
//
// Sort types: 1 keeps the nearest material runs first (by the nearest depth
// of each shader, then of each collage); 2 orders by state (shader, collage,
// snapshot); 3 draws far to near. Run numbers tell the back end which
// neighbouring records it may regroup: a whole group of type 1 or 3 in a
// batch is one run, each record of a type-2 group a run of its own.
//
// Lights: before a batch is written, each lit item (a lit shader, or any
// item while the device has a debug object, whose geometry has normals)
// has its lights selected into the 32 back-end slots; a selection that runs
// out of slots ends the batch before that item, unless it is the batch's
// first, which is then drawn with the slots it got. A batch is cut for no
// other reason.
//
// The groups and nearest-depth tables are reused across calls (a steady
// scene allocates nothing). Render thread only.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"

// GrDeviceRenderModels flags.
// Keep the nearest-depth tables of the previous call.
constexpr u32 GR_RENDER_KEEP_NEAREST_DEPTHS = 0x1;
// Bin only the submodels of group 16 (which is otherwise never drawn).
constexpr u32 GR_RENDER_LAST_GROUP = GR_MODEL_QUEUE_LAST_GROUP;

constexpr u32 GR_SORT_TYPE_NEAR_RUNS = 1;
constexpr u32 GR_SORT_TYPE_STATE = 2;
constexpr u32 GR_SORT_TYPE_FAR_TO_NEAR = 3;

// Shader flag of a lit shader; material flag that halves the draw colour.
constexpr u32 GR_SHADER_FLAG_LIT = 0x80000;
constexpr u32 GR_MATERIAL_HALF_COLOR = 0x2000;

// Culls, sorts and queues the submodels of `count` models (null device: the
// default device).
void GrDeviceRenderModels(HGrDevice device, u32 count, const HGrModel* models, u32 flags);

// Engine-internal.
// The sort type of a group (0 for the default group).
u32 IGrRenderSortType(u32 group);
// The empty sort groups, to bin into.
std::vector<GrSubmodel*>* IGrRenderBeginGroups();
// Steps after binning: nearest depths, sorting, batches. The device's
// sub-frame is open; debugObject says whether the device has one.
void IGrRenderGroups(u32 deviceId, u32 flags, bool debugObject);
// Nearest depth of a shader or collage id in the current tables
// (+infinity for an id no item had).
float IGrRenderNearestShaderDepth(u32 shaderId);
float IGrRenderNearestCollageDepth(u32 collageId);
