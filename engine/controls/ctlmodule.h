// Tables and pools the controls share, made before the program's main and
// released at exit.
#pragma once

#include "base/rtl/blockpool.h"

namespace ICtl {

// Size nodes of Ui::CLayout.
CBlockPool* LayoutNodePool();
// Anchor records of the markup text control's buttons.
CBlockPool* AnchorParamPool();

}  // namespace ICtl
