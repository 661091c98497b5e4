// The instance's effect objects, one file per kind (mdlfx_*.cpp). The build
// calls each kind in component order (clouds, cloths, lightnings, streaks),
// then the lights; a kind appends its graphics handles to the instance's
// array, its submodels to `components` and their material indices to
// `materials`. Effect records come from the model file: one the graphics
// core would refuse is logged and left out. Release closes what the build
// made.
#pragma once

#include <vector>

#include "engine/model/mdlinst.h"

void ModelBuildClouds(ModelInstance* inst, std::vector<HHandle>* components,
                      std::vector<u32>* materials);
void ModelReleaseClouds(ModelInstance* inst);
void ModelBuildCloths(ModelInstance* inst, std::vector<HHandle>* components,
                      std::vector<u32>* materials);
void ModelReleaseCloths(ModelInstance* inst);
void ModelBuildLightnings(ModelInstance* inst, std::vector<HHandle>* components,
                          std::vector<u32>* materials);
void ModelReleaseLightnings(ModelInstance* inst);
void ModelBuildStreaks(ModelInstance* inst, std::vector<HHandle>* components,
                       std::vector<u32>* materials);
void ModelReleaseStreaks(ModelInstance* inst);
void ModelBuildLights(ModelInstance* inst);
// After the graphics model exists: the world transform that effects in
// world space (transform index -1, and every lightning) are placed by, the
// one after the geometry's own, is the identity.
void ModelPlaceWorldSpaceEffects(ModelInstance* inst);
void ModelReleaseLights(ModelInstance* inst);

// Animation of the effects (mdlfx_anim.cpp). Inside the pose's bone loop,
// with the bone's transform on top of the world slot: the bone's light
// (the next one of the geometry), and the bone's `count` action points
// from *point on, with the cloud and streak emitters and the linked
// children placed there (the cursors advance).
void ModelPlaceLight(ModelInstance* inst, u32 light);
void ModelAnimateActionPoints(ModelInstance* inst, u32 count, u32* point, u32* cloudEmitter,
                              u32* streakEmitter);
// After the pose, once per frame; dt in model time units.
void ModelAnimateLights(ModelInstance* inst, s32 sequenceTime);
// Clouds advance at most once per 500 units, by the time gathered; true
// while any cloud holds particles (or the step was put off).
bool ModelAnimateClouds(ModelInstance* inst, s32 dt);
void ModelAnimateStreaks(ModelInstance* inst, s32 dt);
void ModelAnimateLightning(ModelInstance* inst, s32 dt);
// `allowed`: the cloths may switch detail level with the instance's.
void ModelAnimateCloth(ModelInstance* inst, s32 dt, bool allowed);
// Ends the emission of every cloud of the instance and of its linked
// children; with `stop` the instance's geosets are drawn disabled too. The
// longest remaining particle life in seconds (0 when nothing remains).
float ModelStopEmitters(ModelInstance* inst, bool stop);
float ModelStopEmission(HModel model, bool stop);
// The process-wide force (wind) the clouds and cloths feel; zero at start.
void ModelSetForceVector(const Coord3f& force);
Coord3f ModelGetForceVector();
// Binds the child's surface emitters (kind 2) to the parent's geosets, or
// unbinds them; nothing when the parent has no geosets.
void ModelBindCloudEmitters(ModelInstance* parent, ModelInstance* child, bool bind);
