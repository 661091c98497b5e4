// Inside the creation's card steps: what the chapter, profession and sex
// steps share.
#pragma once

#include <string>

#include "base/rtl/types.h"
#include "engine/gr/grmaterial.h"
#include "game/ui/uicardselect.h"

struct CrContext;

// The context a step was made with (its create message's word).
CrContext* CrStepContext(void* createMsg);
// Replays the carousel's fade-in when the step is shown (msg: the show flag).
void CrStepOnShow(u32 frameId, const void* msg);
// Destroys the step's carousel and makes a new one (child 0, styles 128,
// text style 9).
u32 CrStepCreateCarousel(u32 frameId, const UiCardSelectParams& params);
// A one-layer material of an art file's texture, or of a texture; null when
// the texture cannot be made.
HGrMaterial CrStepCardMaterial(u32 artFile, u32 textureFlags, u32 materialFlags);
HGrMaterial CrStepMaterial(HGrTexture texture, u32 materialFlags);
void CrStepSetCaption(u32 carousel, u32 index, u32 flags, const std::u16string& coded);
// The carousel's selection (notify 7 from child 0) in a notification
// record, or null for any other notification.
const UiCardSelectNotify* CrStepSelection(const void* msg);
