#include "game/agentview/avmannequin.h"

#include <limits>
#include <memory>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "engine/model/mdlseq.h"
#include "game/agentview/av.h"
#include "game/agentview/avfootprint.h"
#include "game/agentview/avghost.h"
#include "game/agentview/avmanager.h"
#include "game/composite/composite.h"
#include "game/composite/data/compositedata.h"
#include "game/download/download.h"

namespace {

struct Mannequin {
  float facing[2] = {1, 0};
  Coord3f position = {0, 0, 0};
  HComposite composite = nullptr;
  HModel model = nullptr;
};

std::vector<std::unique_ptr<Mannequin>>& Table() {
  static std::vector<std::unique_ptr<Mannequin>> table;
  return table;
}

std::vector<Ghost*>& Flags() {
  static std::vector<Ghost*> flags;
  return flags;
}

constexpr u32 FLAG_FILES[AV_FLAGS] = {254690, 254695, 254696, 254697,
                                      254695, 254695, 254695, 254695};

Mannequin* Get(u32 number) {
  ASSERTMSG(number < AV_MANNEQUINS, "index < 64");
  if (number >= AV_MANNEQUINS)
    return nullptr;
  auto& t = Table();
  if (t.size() <= number)
    t.resize(number + 1);
  if (!t[number])
    t[number] = std::make_unique<Mannequin>();
  return t[number].get();
}

Mannequin* Existing(u32 number) {
  auto& t = Table();
  return number < t.size() ? t[number].get() : nullptr;
}

void Close(Mannequin* m) {
  for (HHandle* h : {&m->composite, &m->model}) {
    if (*h) {
      HandleClose(*h);
      *h = nullptr;
    }
  }
}

}  // namespace

void AvMannequinCreate(u32 number, u32 appearance, u32 count, const u32* compositeIds,
                       const u32* colours, const u32* variants) {
  Mannequin* m = Get(number);
  if (!m)
    return;
  Close(m);
  float scale = 1.0f;
  m->composite = CompositeCreatePlayer(2, 0, appearance, m->position, &m->model, &scale);
  for (u32 i = 0; i < count && m->composite; ++i) {
    if (compositeIds[i])  // an empty slot of the server's row
      CompositeSetItem(m->composite, compositeIds[i], colours[i], variants[i]);
  }
  if (count) {
    TArray<u32> files;
    CompositeCollectFiles(count, compositeIds, &files);
    if (files.Count())
      DownloadRequest(files.Count(), files.Ptr(), 16);
  }
  if (!m->model)
    return;
  ModelSetPositionFacing(m->model, m->position, {m->facing[0], m->facing[1], 0});
  ModelPlayAnimation(m->model, AV_MANNEQUIN_ANIMATION, 0);
  ModelSetScale(m->model, AV_MANNEQUIN_SCALE);
}

void AvMannequinDestroy(u32 number) {
  if (Mannequin* m = Existing(number))
    Close(m);
}

void AvMannequinSetPlacement(u32 number, const Coord3f& position, const float facing[2]) {
  Mannequin* m = Get(number);
  if (!m)
    return;
  m->position = position;
  m->facing[0] = facing[0];
  m->facing[1] = facing[1];
}

bool IAvMannequinInRange(const Coord3f& p, const Coord3f& eye) {
  const float dx = p.x - eye.x, dy = p.y - eye.y, dz = p.z - eye.z;
  return dx * dx + dy * dy + dz * dz < AV_MANNEQUIN_RANGE_SQ;
}

void IAvMannequinCollect(ModelRenderList* list) {
  const Coord3f& eye = AvGetCameraEye();
  for (auto& m : Table()) {
    if (!m || !m->model)
      continue;
    if (IAvMannequinInRange(m->position, eye))
      ModelRender(m->model, 0, list, 0);
  }
}

void IAvMannequinShutdown() {
  for (auto& m : Table()) {
    if (!m)
      continue;
    Close(m.get());
    ASSERTMSG(!m->composite, "!m_composite");
    ASSERTMSG(!m->model, "!m_model");
  }
  std::vector<std::unique_ptr<Mannequin>>().swap(Table());
}

void AvFlagAdd(u32 flag, const Coord3f& point) {
  ASSERTMSG(flag < AV_FLAGS, "flag < AV_FLAGS");
  if (flag >= AV_FLAGS)
    return;
  auto& flags = Flags();
  if (flag < flags.size() && flags[flag]) {
    GhostDestroy(flags[flag]);
    flags[flag] = nullptr;
  }
  if (!ManagerIsActive())
    return;
  if (flags.size() <= flag)
    flags.resize(flag + 1, nullptr);
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(FLAG_FILES[flag], name);
  const Coord3f ground = AvMapGroundPoint(point.x, point.y, 0);
  flags[flag] = GhostCreateFromFile(name, 0, std::numeric_limits<float>::infinity(), ground, 2);
  ASSERTMSG(flags[flag], "s_flagGhostArray[flag]");
}

void AvFlagRemove(u32 flag) {
  auto& flags = Flags();
  if (flag < flags.size() && flags[flag]) {
    GhostDestroy(flags[flag]);
    flags[flag] = nullptr;
  }
}

void IAvFlagShutdown() { std::vector<Ghost*>().swap(Flags()); }

HModel IAvMannequinModel(u32 number) {
  Mannequin* m = Existing(number);
  return m ? m->model : nullptr;
}
bool IAvMannequinExists(u32 number) { return Existing(number) != nullptr; }
Ghost* IAvFlagGhost(u32 flag) { return flag < Flags().size() ? Flags()[flag] : nullptr; }
