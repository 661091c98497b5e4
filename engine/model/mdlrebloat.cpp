#include "engine/model/mdlrebloat.h"

#include "base/rtl/log.h"
#include "base/rtl/path.h"

bool ModelRebloatFile(const char16_t* name, u32 /*fileId*/) {
  CFileRefName ref;
  FileRefName(&ref, name);
  LogPrintf(2, u"Model: cannot rebloat '%s' (no bloat step)", ref.Get());
  return false;
}
