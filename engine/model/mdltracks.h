// Track animations: the keyed tracks of a skeleton that animate how a model
// looks rather than its shape. Once per frame for an animated instance they
// colour submodels (colour tracks, or the tint when a refresh is pending),
// set the graphics model's texture transforms (texture transform
// animations) and show or hide submodels, lights, clouds and action points
// (visibility tracks, switched only when a track changes state), and give
// the binary materials' animated constants their values.
//
// A track follows the sequence time when its owner says so; otherwise it
// runs on the global model time modulo its own length. Track references
// come from the file: a number the skeleton lacks, or an object index a
// visibility list names past what the instance holds, does nothing.
#pragma once

#include <vector>

#include "engine/model/mdlinst.h"

// Material second-word bits read here.
constexpr u32 MDL_MTL2_COLOR_ANIMATED = 0x1;  // clouds and lightnings: a ramp, not a track
constexpr u32 MDL_MTL2_SEQUENCE_TIME = 0x4;   // the colour follows the sequence time

// Resolves, once per geometry record, the material colour tracks and
// second flags words, the stages' and binary texture references' texture
// transforms against the instance's skeleton (by hash; 0 or unknown hashes
// resolve to none, 0; projected stages and unhashed binary references to
// the reserved transforms after the skeleton's animations).
void ModelResolveTracks(ModelInstance* inst);
// At build: the reserved identity (geometry flag 0x4) and projection (0x8)
// texture transforms, numbered after the skeleton's animations.
void ModelSetReservedTransforms(ModelInstance* inst);

// The time a track is evaluated at: the sequence time when it follows the
// sequence, else the global model time modulo the track's length (0 for a
// track whose first and last keys coincide).
s32 ModelTrackTime(const MdlTrack& track, bool followsSequence, s32 sequenceTime);
// Interpolated colour: channels 0..2, then alpha scaled by alphaFactor, all
// in f32 and truncated.
void AnimColorAt(const MdlTrack& track, s32 time, float alphaFactor, u8 out[4]);
// The colour of 1-based track `number` of the skeleton with its time rule;
// white with alpha trunc(alphaFactor x 255) when the skeleton has no such
// track.
void ModelColorTrackAt(const MdlSkeleton& skel, u32 number, bool followsSequence,
                       s32 sequenceTime, float alphaFactor, u8 out[4]);

// The keys of a material's colour track as a ramp for clouds and
// lightnings: key times in seconds and packed colours. False when the
// material has no colour track.
bool ModelMaterialColorRamp(const ModelInstance* inst, u32 material, std::vector<float>* times,
                            std::vector<u32>* colours);

// The per-frame steps (mdlpass.cpp calls them).
void ModelAnimateColors(ModelInstance* inst);
// Animated constants of the binary materials, on their submodels.
void ModelAnimateConstants(ModelInstance* inst);
void ModelAnimateTextures(ModelInstance* inst, float w);
void ModelAnimateVisibility(ModelInstance* inst);
