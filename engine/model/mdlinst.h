// The model instance behind an HModel, shared by the instance API, the
// build, the sequences and the animation pass (engine-internal).
#pragma once

#include <vector>

#include "engine/model/mdlapi.h"
#include "engine/model/mdlcache.h"

// Instance flags.
constexpr u32 MDLI_NO_FADE = 0x2;
constexpr u32 MDLI_NO_SOUNDS = 0x4;
constexpr u32 MDLI_PRIORITY_SOUNDS = 0x8;
constexpr u32 MDLI_EFFECT_MODEL_BONES = 0x400;  // the effect model takes the bone transforms
constexpr u32 MDLI_FULL_DETAIL = 0x10;
constexpr u32 MDLI_CREATE_READY = 0x20;
constexpr u32 MDLI_PARTIAL_KEEPS_SET0 = 0x1000;
constexpr u32 MDLI_FOLLOW_OPACITY = 0x2000;
constexpr u32 MDLI_FOLLOW_SEQUENCES = 0x4000;
constexpr u32 MDLI_WORLD_SPACE_CHILD = 0x8000;
constexpr u32 MDLI_OVERLAY = 0x10000;
constexpr u32 MDLI_ORIENTED = 0x20000;
constexpr u32 MDLI_ANIMATED_PARTS = 0x40000;
constexpr u32 MDLI_ONE_SHOT = 0x80000;
constexpr u32 MDLI_GEOSETS_DISABLED = 0x100000;
constexpr u32 MDLI_ANIMATE_HIDDEN = 0x200000;
constexpr u32 MDLI_SOUNDS = 0x400000;  // positioned sounds follow the model
constexpr u32 MDLI_LINKED = 0x800000;
constexpr u32 MDLI_VALID = 0x1000000;
constexpr u32 MDLI_POSED = 0x2000000;
constexpr u32 MDLI_DIRTY = 0x4000000;
constexpr u32 MDLI_FADES = 0x8000000;
constexpr u32 MDLI_CLOUDS_BUSY = 0x10000000;
constexpr u32 MDLI_MATERIALS_DIRTY = 0x20000000;
constexpr u32 MDLI_COLOR_TRACKS = 0x40000000;
constexpr u32 MDLI_CONSTANT_TRACKS = 0x80000000;

// State bits.
constexpr u32 MDLS_BUILT = 0x1;
constexpr u32 MDLS_DETAIL_MASK = 0x7;
constexpr u32 MDLS_REDUCED_DETAIL = 0x6;
constexpr u32 MDLS_CLOTH_REDUCED = 0x8;
constexpr u32 MDLS_FADING_IN = 0x10;
constexpr u32 MDLS_READY = 0x20;
constexpr u32 MDLS_CLOUDS_OFF = 0x40;
constexpr u32 MDLS_GEOSETS_OFF = 0x80;

// Sequence play flags.
constexpr u32 SEQ_PLAY_FROM_END = 0x1;
constexpr u32 SEQ_PLAY_CUT = 0x2;
constexpr u32 SEQ_PLAY_ONCE = 0x4;
constexpr u32 SEQ_PLAY_FROZEN = 0x8;
constexpr u32 SEQ_PLAY_KEEP = 0x10;

struct ModelSeqSlot {
  u32 flags = 0;
  s32 time = 0;
  const MdlSequence* seq = nullptr;
};

struct ModelInstance;

// A deformer entry: a partial sequence driving one bone with a weight, on
// a clock of its own that runs at `speed` times model time (`carry` keeps
// the fraction of a unit the speed left over).
struct ModelDeformerEntry {
  ModelSeqSlot slot;
  u32 bone;  // 0-based
  float weight;
  float speed = 1.0f;
  float carry = 0;
};

struct ModelActionPoint {
  Coord3f position;
  Coord3f direction;
  bool visible = true;
  std::vector<ModelInstance*> children;
};

// Effect emitters the pose places at action points, in action point order
// (the effect builds fill them).
struct ModelCloudEmitterRef {
  u32 point;    // action point
  u32 cloud;    // slot in the instance's clouds
  u32 emitter;  // within the graphics cloud
  bool surface;  // emits from the surface of the model it is linked to
};
struct ModelStreakEmitterRef {
  u32 point, secondPoint;  // origin and second point
  u32 streak;              // slot in the instance's streaks
  u32 emitter;             // within the graphics streak
  u32 colorTrack;          // 1-based skeleton colour track, 0 none
  bool followsSequence;    // the colour runs on the sequence time
  Coord3f vectors[2];      // as stored, and in world space after the pose
  Coord3f world[2];
};
struct ModelClothRef {
  u32 submodel;
  u32 rigidness;  // 1..31; 0: the cloth is not stepped
  float weight;   // above 0
};
// A sound that follows the model: its handle (0 until started) and offset
// in model space.
struct ModelPositionedSound {
  HHandle sound;
  Coord3f offset;
};

struct ModelBlendTiming {
  s32 elapsed = 0;
  float ratio = 0;
  s32 blendTime = 0;
  s32 rampIn = 0;
  s32 rampOut = 0;
};

struct ModelInstance : CRefObject {
  ~ModelInstance() override;

  ModelGeometryRecord* geom = nullptr;
  ModelSkeletonRecord* skel = nullptr;
  Coord3f position{};
  Coord3f forward{0, 1, 0};
  Coord3f up{0, 0, -1};
  float scale = 1.0f;
  HGrModel grModel = nullptr;
  u32 worldCount = 1;  // world transforms of the graphics model
  HGrModel effectModel = nullptr;
  u32 effectModelKind = 0;  // mdleffectmodel.h
  float fadeDistanceSq = 0;
  u32 impostor = 0;  // impostor id (mdlimpostor.h), 0 for none
  ModelBlendTiming blend;
  s32 fadeStart = 0;
  u32 linkedCount = 0;
  // The child the build's permanent spawn linked, while it stays linked: a
  // rebuild (a composite dressed again) keeps it rather than linking
  // another, and spawns again once it is gone (its key point dropped by a
  // dressing, or unlinked).
  ModelInstance* permanentSpawn = nullptr;
  // Set when the permanent spawn was made but found no key point
  // `spawnKey` to link to (0: its file names none): rebuilds leave it out
  // while the dressing lacks that point, rather than make and free the
  // child each time; a dressing with the point spawns it again.
  bool spawnUnlinkable = false;
  u32 spawnKey = 0;
  ModelSeqSlot current;
  ModelSeqSlot blending;
  std::vector<ModelDeformerEntry> deformers;  // sorted by bone
  std::vector<ModelActionPoint> actionPoints;
  // Per-component materials: set 0 for full opacity, set 1 for partial.
  std::vector<HGrMaterial> materialSets[2];
  std::vector<u32> componentMaterials;  // material index of each component
  HGrTexture blitTextures[MODEL_NUM_TEX_BLITIDS] = {};
  // The shared material sets behind materialSets (whose handles are
  // borrowed from them), the effect slots and the material state.
  struct ModelMaterialSet* sharedSets[2] = {};
  u8 effects[4] = {};
  u32 materialState = 0;
  float params[4][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0.4f, 0.4f, 0.5f, 1.0f}};
  std::vector<HHandle> clouds, cloths, lights, lightnings, streaks;  // filled by the effect modules
  std::vector<u32> cloudRecords, clothRecords, lightningRecords;  // file record of each slot
  std::vector<s32> cloudEnabled;                                  // per cloud slot
  std::vector<ModelCloudEmitterRef> cloudEmitters;
  std::vector<ModelStreakEmitterRef> streakEmitters;
  std::vector<ModelClothRef> clothRefs;  // per cloth slot
  s32 cloudTime = 0;                     // elapsed units not yet given to the clouds
  std::vector<ModelPositionedSound> eventSounds, modelSounds;
  std::vector<std::pair<u32, s32>> soundParams;  // keyed parameters, by key
  // Bit i set while visibility track i shows its objects (all set at
  // creation). Tracks from 32 on keep their bits in the words of
  // `visibilityMaskHigh` (track 32 + j at bit j % 32 of word j / 32), so no
  // two tracks share a bit; controlling bit numbers still name tracks 0..31.
  u32 visibilityMask = 0xFFFFFFFF;
  std::vector<u32> visibilityMaskHigh;
  u8 targetOpacity = 255;
  u8 appliedOpacity = 255;
  u32 flags = 0;
  u32 state = 0;
  float tint[4] = {0.4f, 0.4f, 0.5f, 1.0f};
  std::vector<GrMatrix> poseScratch;  // bone transforms of the last pose
};

ModelInstance* ModelFromHandle(HModel model);
// Constructs, builds and wraps an instance on the two records (which it
// acquires).
HModel ModelCreateOn(ModelGeometryRecord* geom, ModelSkeletonRecord* skel, const Coord3f& position,
                     u32 flags, const HGrTexture* textures);
// Graphics objects of the instance (mdlbuild.cpp); the placeholder ring when
// the file gives nothing to draw.
void ModelBuild(ModelInstance* inst);
// The geosets of every detail level of a geometry, built once.
void ModelBuildGeosetLevels(ModelGeometryRecord* rec);
// The instance's world transform on the world slot; with `set` also world
// transform 0 of its graphics models.
void ModelLoadWorldTransform(ModelInstance* inst, bool set);
void ModelApplyOpacity(ModelInstance* inst, u8 opacity);
void ModelChooseDetail(ModelInstance* inst, u32 renderFlags);
void ModelUnlinkChild(ModelInstance* parent, u32 point, ModelInstance* child);
// The rest of an unlink once the child is out of its action point's list.
void ModelDropLink(ModelInstance* parent, ModelInstance* child);
// ModelLink on instances (the spawn events link without handles).
void ModelLinkInstance(ModelInstance* parent, u32 key, ModelInstance* child, u32 linkFlags);
u32 ModelKeyPointKey(const ModelInstance* inst, u32 point);
// The action point of the first key point with the key, or -1.
s32 ModelFindKeyPoint(const ModelInstance* inst, u32 key);
// Model time since start-up.
s32 ModelTimeNow();
