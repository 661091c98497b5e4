// The per-frame animation pass: brings an instance's clocks, bones and
// action points up to date, fades it in once its materials are ready and
// appends its graphics models, and those of its linked children, to the
// render list. A linked one-shot effect is unlinked in the frame after its
// sequence has stopped and its particles are gone. Frame thread only.
#pragma once

#include "engine/model/mdlinst.h"

constexpr s32 MODEL_FADE_IN_UNITS = 40000;  // 0.4 s

// The distance fade of a model with an impostor: asks the impostor whether
// it is drawn at this distance, appends its quad (placed facing the top
// model view) and splits the opacity between quad and model while they
// cross-fade. True when the quad is drawn in place of the model, which is
// then not rendered at all; with MODEL_RENDER_KEEP_OPACITY the quad alone
// is drawn as soon as it is wanted.
bool ModelFadeTest(ModelInstance* inst, ModelRenderList* list, u32 renderFlags);
// Whether ModelRender runs the fade test on the instance: it fades, the
// impostor sheets exist and the always-animate switch is off.
bool ModelFadeTestRuns(const ModelInstance* inst);
// The instance's flags word after the pass.
u32 ModelAnimateInstance(ModelInstance* inst, s32 dt, ModelRenderList* list, u32 renderFlags);
// Appends the graphics models without animating.
void ModelSubmitInstance(ModelInstance* inst, ModelRenderList* list);
// Poses every bone on the world slot (whose top is the instance's world
// transform) and hands the bone transforms to the graphics model; w is the
// blending slot's weight.
void ModelAnimatePose(ModelInstance* inst, float w);
// Rows s x (-R.x, R.y, -R.z), s x (-F.x, F.y, -F.z), s x (-U.x, U.y, -U.z)
// with R = F x U, the position as their fourth elements.
void ModelBuildOrientation(const Coord3f& position, const Coord3f& forward, const Coord3f& up,
                           float scale, GrRow rows[3]);
