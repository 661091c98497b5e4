// The small 3-D vector arithmetic the terrain's light and queries share.
#pragma once

namespace ITerrain {

struct TrnV3 {
  float x, y, z;
};

inline TrnV3 TrnSub(TrnV3 a, TrnV3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline TrnV3 TrnCross(TrnV3 a, TrnV3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace ITerrain
