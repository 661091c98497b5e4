// Tables and pools the controls share, made before the program's main and
// released at exit.
#pragma once

#include "base/rtl/blockpool.h"

namespace ICtl {

// Size nodes of Ui::CLayout.
CBlockPool* LayoutNodePool();

}  // namespace ICtl
