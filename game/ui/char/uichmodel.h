// A character shown outside the world: on the selection carousel, in the
// pre-game scene and during character creation. A preview owns a player
// composite (body and equipment combined into one model), the model
// instance of that composite, an optional linked model, the animations it
// may play per purpose, a fade, and the per-frame update that yields the
// graphics models to draw. Several previews may exist at once; at most one
// is active, and its composite is the controlled player's composite.
//
// A preview is reference counted (carousel cards and screens share them):
// UiChModelCreate gives none, the creator takes the first with
// UiChModelAddRef, and the last UiChModelRelease destroys it. The count is
// changed with interlocked operations; everything else runs on the
// interface thread. Random choices (animations, phases, dyes) come from the
// property context's generator (RandomGet).
#pragma once

#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"
#include "engine/model/mdlapi.h"
#include "game/composite/composite.h"
#include "game/ui/char/uicharmodel.h"

// Purpose slots of the animations; slot 1 is the fallback of every empty
// slot and must not be empty.
constexpr u32 UI_CH_MODEL_SEQUENCES = 7;
constexpr u32 UI_CH_MODEL_SEQUENCE_IDLE = 1;
// UiChModel flags: randomise the animation phase at the next update.
constexpr u32 UI_CH_MODEL_FLAG_RANDOMIZE = 0x1;
// The model effect of a highlighted preview.
constexpr u32 UI_CH_MODEL_HIGHLIGHT_EFFECT = 4;

class UiChModel : public CRefObject {
 public:
  UiChModel();
  ~UiChModel() override;

  u32 appearance = 0;
  HComposite m_composite = nullptr;
  u32 flags = 0;
  Coord3f facing = {0, 1, 0};
  std::vector<HGrModel> models;  // one reference each, from the last update
  u32 highlight = 0;             // written by the owner
  u32 partItems[UI_CHAR_MODEL_SLOTS] = {};
  HModel m_linked = nullptr;
  HModel m_model = nullptr;
  float targetOpacity = 1.0f;
  float opacity = 1.0f;
  Coord3f position = {0, 0, 0};
  std::vector<u32> m_sequence[UI_CH_MODEL_SEQUENCES];
  float time = 0;
  float phaseScale = 0;
  u32 sequenceIndex = 0;
};

UiChModel* UiChModelCreate();
void UiChModelAddRef(UiChModel* preview);
void UiChModelRelease(UiChModel* preview);
// The active preview, or null.
UiChModel* UiChModelGetActive();

// Builds the composite and model for the appearance, or applies the
// appearance in place when the composite can take it.
void UiChModelLoad(UiChModel* preview, u32 appearance);
// Makes the preview the active one.
void UiChModelSelect(UiChModel* preview);
void UiChModelSetPlacement(UiChModel* preview, const Coord3f& position, const Coord3f& facing);
// Replaces the animation ids of a purpose slot.
void UiChModelSetSequence(UiChModel* preview, u32 slot, u32 count, const u32* ids);
// Starts one of the slot's animations (slot 1's first when it has none).
void UiChModelPlaySequence(UiChModel* preview, u32 slot, u32 playFlags);
void UiChModelRandomizeStart(UiChModel* preview);
// Fades, advances and submits the model by dt seconds; the graphics models
// are appended to `out` when given (they stay owned by the preview until
// its next update).
void UiChModelUpdate(UiChModel* preview, float dt, std::vector<HGrModel>* out = nullptr);
void UiChModelGetModels(UiChModel* preview, std::vector<HGrModel>* out);
// Composite items: one item, none, or the profession's starter equipment
// in the requested dye (or a dye choice picked at random).
void UiChModelSetItem(UiChModel* preview, u32 itemId, u32 dye, u32 itemFlags);
void UiChModelClearItems(UiChModel* preview);
void UiChModelSetStarterItems(UiChModel* preview, u32 chapter, u32 dye);
// Puts an item into composite slot `index` by the preview slot rule
// (UiCharModelSetComposite).
void UiChModelSetPart(UiChModel* preview, u32 itemId, u32 index);
// Links the model of an archive file to the preview's model; nothing (and
// it may be called again) while that file is not available yet.
void UiChModelLink(UiChModel* preview, u32 fileId);
// Highlight effect on or off as the highlight field says.
void UiChModelUpdateEffect(UiChModel* preview);
void UiChModelGetKeyPoints(UiChModel* preview, u32 key, std::vector<Coord3f>* positions,
                           std::vector<Coord3f>* directions);
float UiChModelGetScale(UiChModel* preview);
// heights: the character's height at the smallest and the largest body
// height; *current (optional): the height of the models now drawn. Zeros
// until the model is built and has been drawn.
void UiChModelQueryBounds(UiChModel* preview, float heights[2], float* current = nullptr);
