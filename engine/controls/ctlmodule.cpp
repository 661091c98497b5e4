// Start-up of the controls module.
#include "engine/controls/ctlmodule.h"

namespace ICtl {
namespace {

struct CModule {
  CModule() { BlockPoolInit(&layoutNodes); }
  ~CModule() { BlockPoolDestroy(&layoutNodes); }
  CBlockPool layoutNodes;
};

CModule s_module;

}  // namespace

CBlockPool* LayoutNodePool() {
  return &s_module.layoutNodes;
}

}  // namespace ICtl
