// What the two account wizards share: a table of controls, one row per
// child id, saying in which states a child shows, on which layer it is
// made, whether it takes the focus, whether it is enabled only when the
// state has a next state (the page's data are valid) or shown only when
// it has a previous one, and whether it gets the game's panel border. A
// state change shows, makes, hides, focuses and enables the children from
// the table and sets the title (child 13 of both wizards) and the form.
// Children are made on first use and hidden, never destroyed, when the
// state changes. Frame-system thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "game/ui/uiinterfacestate.h"

constexpr u32 ACT_WIZARD_ALL_STATES = ~0u;
constexpr u32 ACT_WIZARD_FOCUS = 0x1;
constexpr u32 ACT_WIZARD_SHOW_IF_PREVIOUS = 0x2;
constexpr u32 ACT_WIZARD_ENABLE_IF_NEXT = 0x4;
constexpr u32 ACT_WIZARD_TITLE = 13;

struct ActWizardRow {
  const char16_t* name;  // null: no child of this id
  FrameProc proc;
  u32 states;  // bit s: shown in state s
  s32 layer;
  u32 flags;
  bool framed;
  u32 textId;  // the create parameter's coded text (0: none)
  u32 styles;
};

// The state's title text and form.
struct ActWizardState {
  u32 title;
  const char16_t* form;
};

// Shows the current state's children of `rows` (one per child id).
void ActWizardShowState(u32 frame, const UiInterfaceState& state, const ActWizardRow* rows,
                        u32 rowCount, const ActWizardState& look);
// Enables or disables every child the table made.
void ActWizardEnableAll(u32 frame, u32 rowCount, bool enable);
// Fades the wizard out over 0.25 s (then it goes) and tells its parent 6.
void ActWizardClose(u32 frame);

// The bar along the bottom edge of a wizard and of the login screen (the
// pre-game header strip's art), which takes no mouse input.
u32 ActWizardBottomBarProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The data pages' check marks (art 157942, cells of 32 x 32): a page
// class's own image list, made on its class's first instance and closed
// with the class. True when msgId was one of the two class messages.
bool ActWizardMarksClassMessage(u32 msgId, HFrameImageList* list);
