// Start-up of the controls module.
#include "engine/controls/ctlmodule.h"

namespace ICtl {
namespace {

struct CModule {
  CModule() {
    BlockPoolInit(&layoutNodes);
    BlockPoolInit(&anchorParams);
  }
  ~CModule() {
    BlockPoolDestroy(&layoutNodes);
    BlockPoolDestroy(&anchorParams);
  }
  CBlockPool layoutNodes;
  CBlockPool anchorParams;
};

CModule s_module;

}  // namespace

CBlockPool* LayoutNodePool() {
  return &s_module.layoutNodes;
}

CBlockPool* AnchorParamPool() {
  return &s_module.anchorParams;
}

}  // namespace ICtl
