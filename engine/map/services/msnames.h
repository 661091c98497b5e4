// Keys of the map's tables of interned file names, compared without regard
// to case (the environment's texture names, the ambient sound names).
#pragma once

#include <cstddef>
#include <string>

#include "base/rtl/str.h"

struct MsNameHashI {
  size_t operator()(const std::u16string& name) const { return StrHashI(name.c_str()); }
};
struct MsNameEqualI {
  bool operator()(const std::u16string& a, const std::u16string& b) const {
    return StrCmpI(a.c_str(), b.c_str()) == 0;
  }
};
