#include "engine/model/mdlview.h"

#include <cmath>
#include <vector>

#include "base/os/errdump/ederror.h"

namespace {

ModelView InitialView() {
  ModelView v{};
  v.billboard[0] = {1, 0, 0, 0};
  v.billboard[1] = {0, 1, 0, 0};
  v.billboard[2] = {0, 0, 1, 0};
  for (u32 i = 0; i < 3; ++i) v.upright[i] = v.billboard[i];
  return v;
}

std::vector<ModelView>& Views() {
  static std::vector<ModelView> views{InitialView()};
  return views;
}

}  // namespace

void ModelSetView(float eyeX, float eyeY, float eyeZ, float dirX, float dirY, float dirZ) {
  std::vector<ModelView>& views = Views();
  ASSERT(!views.empty());
  ModelView& v = views.back();
  v.eye = {eyeX, eyeY, eyeZ};
  Coord3f b{-dirX, -dirY, -dirZ};
  if (b.x == 0 && b.y == 0)
    return;
  float rx = b.y, ry = -b.x;
  const float r2 = 1.0f / std::sqrt(rx * rx + ry * ry);
  rx *= r2;
  ry *= r2;
  const float b3 = 1.0f / std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
  b = {b.x * b3, b.y * b3, b.z * b3};
  v.billboard[0] = {rx, b.x, b.z * ry, 0};
  v.billboard[1] = {ry, b.y, -rx * b.z, 0};
  v.billboard[2] = {0, b.z, rx * b.y - ry * b.x, 0};
  v.upright[0] = {rx, -ry, 0, 0};
  v.upright[1] = {ry, rx, 0, 0};
  v.upright[2] = {0, 0, 1, 0};
}

void ModelPushView() {
  std::vector<ModelView>& views = Views();
  ASSERT(!views.empty());
  ModelView top = views.back();
  views.push_back(top);
  ASSERT(views.size() <= MODEL_VIEW_MAX);
}

void ModelPopView() {
  std::vector<ModelView>& views = Views();
  ASSERT(views.size() > 1);
  views.pop_back();
}

const ModelView& ModelTopView() { return Views().back(); }

u32 ModelViewCount() { return u32(Views().size()); }
