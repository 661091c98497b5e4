// The first three steps of character creation: chapter (child 3 "Chapter"
// of the creation frame, shown in state 0), profession (child 7
// "Profession", state 1) and sex (child 8 "Sex", state 2). Each offers its
// choice on a card carousel (UiCardSelectProc, child 0 of the step) that
// fills the step. Selecting a card changes the creation context (the
// steps' create parameter); confirming one (a double click) also tells the
// creation frame to go to the next step (notify 6). Each time a step is
// shown again its carousel replays its fade-in.
//
// The chapter step offers chapters 1 to 3 and chooses chapter 3 when it is
// made. The profession step rebuilds its cards on every chapter or sex
// change (professions 1-6 in every chapter, 7-8 in chapter 2, 9-10 in
// chapter 3) with profession 1's card selected, and shows the confirmed
// profession's description. The sex step shows both sexes as portraits of
// the character, drawn every frame while the step is visible into two
// render targets of CR_SEX_TARGET_WIDTH x CR_SEX_TARGET_HEIGHT shared by
// every sex step; without render-to-texture the cards show the plain
// background art.
//
// Interface thread only.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "engine/gr/grmaterial.h"

constexpr u32 CR_STEP_CHILD_CAROUSEL = 0;
constexpr u32 CR_PROFESSION_CHILD_DESCRIPTION = 1;
constexpr u32 CR_PROFESSION_CHILD_NAME = 2;  // "Name"

// Card art (archive files).
constexpr u32 CR_CHAPTER_ART[3] = {164429, 164431, 205456};
constexpr u32 CR_PROFESSION_ART[10] = {164455, 164451, 164447, 164449, 164445,
                                       164443, 164441, 164453, 205464, 205462};
constexpr u32 CR_SEX_ART[2] = {164467, 164465};
// The profession step's description texts of professions 1 to 10 (the
// profession's name as parameter) and the sex cards' captions.
constexpr u32 CR_PROFESSION_TEXT[10] = {425, 428, 429, 430, 431, 432, 426, 427, 31546, 31547};
constexpr u32 CR_SEX_CAPTION[2] = {421, 420};
// The description is placed this far above the step's bottom edge.
constexpr float CR_PROFESSION_TEXT_Y = 68;

// The sex portraits: render targets and their camera.
constexpr u32 CR_SEX_TARGET_WIDTH = 256;
constexpr u32 CR_SEX_TARGET_HEIGHT = 512;
constexpr u32 CR_SEX_KEY_POINT = 36543;  // the preview's framing key point
// Graphics device metric 19 (GR_METRIC_CAPS) bit 19: render into textures.
constexpr u32 CR_SEX_CAPS_RENDER_TARGET = 0x80000;

u32 CrChapterProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 CrProfessionProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 CrSexProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The number of card positions the profession carousel spans in a chapter.
u32 CrProfessionVisibleCards(u32 chapter);
// The professions of a profession step's cards in card order (tests).
std::vector<u32> CrProfessionGetCards(u32 frameId);

// The sex steps' shared render targets (tests): the texture and material of
// target i (null when there is none).
HGrTexture CrSexGetTarget(u32 index);
HGrMaterial CrSexGetTargetMaterial(u32 index);
// Times the sex steps drew their portraits since start-up (tests).
u32 CrSexGetPortraitPasses();
