#include "engine/gr/grid.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/gr/grddi.h"
#include "engine/gr/grdevice.h"

namespace IGrId {

struct Manager {
  std::mutex lock;
  std::vector<CDdiIdObject*> refArray{nullptr};  // entry 0 is never handed out
  std::vector<u32> freeIds;                      // a stack
};

struct DeviceRecord {
  std::vector<u32> created[DDI_IDS];
  std::vector<u32> preload;
};

struct State {
  Manager managers[DDI_IDS];
  std::vector<DeviceRecord> devices{1};  // record 0 is never used
  bool anyCreated[DDI_IDS] = {};
};

State& S() {
  static State s;
  return s;
}

Manager& Mgr(u32 type) {
  ASSERTMSG(type < DDI_IDS, "type < DDI_IDS");
  return S().managers[type];
}

DeviceRecord& Device(u32 deviceId) {
  State& s = S();
  if (s.devices.size() <= deviceId) {
    s.devices.resize(size_t(deviceId) + 1);
  }
  return s.devices[deviceId];
}

void SetBit(std::vector<u32>* bits, u32 id) {
  if (bits->size() <= id / 32) {
    bits->resize(id / 32 + 1, 0);
  }
  (*bits)[id / 32] |= 1u << (id % 32);
}

// Clears the bit and answers whether it was set.
bool TakeBit(std::vector<u32>* bits, u32 id) {
  if (bits->size() <= id / 32) {
    return false;
  }
  u32 mask = 1u << (id % 32);
  bool set = ((*bits)[id / 32] & mask) != 0;
  (*bits)[id / 32] &= ~mask;
  return set;
}

bool TestBit(const std::vector<u32>& bits, u32 id) {
  return bits.size() > id / 32 && (bits[id / 32] & (1u << (id % 32)));
}

}  // namespace IGrId

using namespace IGrId;

CDdiIdObject::CDdiIdObject(u32 type) {
  IdAcquire(type);
}

CDdiIdObject::~CDdiIdObject() {
  ASSERTMSG((m_id != DDI_INVALID_ID) == (m_type < DDI_IDS),
            "(m_id != DDI_INVALID_ID) == (m_type < DDI_IDS)");
  if (m_id != DDI_INVALID_ID) {
    IdRelease();
  }
}

void CDdiIdObject::IdRelease() {
  ASSERTMSG(m_id != DDI_INVALID_ID, "m_id != DDI_INVALID_ID");
  ASSERTMSG(m_type < DDI_IDS, "m_type < DDI_IDS");
  GrIdReleaseOnDevices(m_type, m_id);
  GrIdFree(m_type, m_id);
  m_id = DDI_INVALID_ID;
  m_type = DDI_IDS;
}

void CDdiIdObject::IdAcquire(u32 type) {
  ASSERTMSG(m_id == DDI_INVALID_ID, "m_id == DDI_INVALID_ID");
  ASSERTMSG(m_type == DDI_IDS, "m_type == DDI_IDS");
  m_type = type;
  m_id = GrIdAlloc(type, this);
}

u32 GrIdAlloc(u32 type, CDdiIdObject* object) {
  ASSERT(object);
  Manager& m = Mgr(type);
  std::lock_guard<std::mutex> guard(m.lock);
  if (!m.freeIds.empty()) {
    u32 id = m.freeIds.back();
    m.freeIds.pop_back();
    m.refArray[id] = object;
    return id;
  }
  m.refArray.push_back(object);
  return u32(m.refArray.size() - 1);
}

void GrIdFree(u32 type, u32 id) {
  Manager& m = Mgr(type);
  std::lock_guard<std::mutex> guard(m.lock);
  ASSERTMSG(id < m.refArray.size(), "index < m_refArray.Count()");
  ASSERTMSG(m.refArray[id], "m_refArray[index]");
  m.refArray[id] = nullptr;
  m.freeIds.push_back(id);
}

void IGrIdResetForTests() {
  for (u32 type = 0; type < DDI_IDS; ++type) {
    Manager& m = Mgr(type);
    std::lock_guard<std::mutex> guard(m.lock);
    while (m.refArray.size() > 1 && !m.refArray.back())
      m.refArray.pop_back();
    std::erase_if(m.freeIds, [&](u32 id) { return id >= m.refArray.size(); });
    // A stack: the lowest id on top.
    std::sort(m.freeIds.begin(), m.freeIds.end(), std::greater<u32>());
  }
}

CDdiIdObject* GrIdGetObject(u32 type, u32 id) {
  Manager& m = Mgr(type);
  std::lock_guard<std::mutex> guard(m.lock);
  ASSERTMSG(id < m.refArray.size(), "index < m_refArray.Count()");
  ASSERTMSG(!id || m.refArray[id], "!index || m_refArray[index]");
  return m.refArray[id];
}

bool GrIdIsValid(u32 type, u32 id) {
  Manager& m = Mgr(type);
  std::lock_guard<std::mutex> guard(m.lock);
  return id < m.refArray.size() && m.refArray[id];
}

CDdiIdObject* GrIdFind(u32 type, u32 id) {
  if (type >= DDI_IDS) {
    LogPrintfAnsi(2, "Refused id %u: id type %u does not exist.\n", id, type);
    return nullptr;
  }
  CDdiIdObject* object = nullptr;
  {
    Manager& m = Mgr(type);
    std::lock_guard<std::mutex> guard(m.lock);
    if (id < m.refArray.size()) {
      object = m.refArray[id];
    }
  }
  if (!object || object->m_type != type) {
    LogPrintfAnsi(2, "Refused id %u of type %u: no such object.\n", id, type);
    return nullptr;
  }
  return object;
}

CDdiIdObject* IGrIdGetChecked(u32 type, u32 id) {
  CDdiIdObject* ptr = GrIdGetObject(type, id);
  if (!ptr) {
    LogPrintfAnsi(2, "Dereferenced id object of type %u is null.\n", type);
    ASSERT(ptr);
  }
  ASSERTMSG(ptr->m_type == type, "ptr->m_type == type");
  return ptr;
}

CDdiIdObject* IGrIdFromHandleChecked(HHandle handle, u32 accessKey, u32 type) {
  auto* ptr = static_cast<CDdiIdObject*>(HandleGetObject(handle, accessKey));
  ASSERT(ptr);
  if (ptr->m_type != type) {
    LogPrintfAnsi(2, "Unexpected type on id object.  Expected %u, got %u.\n", type, ptr->m_type);
    ASSERTMSG(ptr->m_type == type, "ptr->m_type == type");
  }
  return ptr;
}

u32* GrIdMarkCreated(u32 deviceId, u32 type, u32 id) {
  ASSERTMSG(type < DDI_IDS, "type < DDI_IDS");
  std::vector<u32>& bits = Device(deviceId).created[type];
  S().anyCreated[type] = true;
  SetBit(&bits, id);
  return bits.data();
}

void GrIdReleaseOnDevices(u32 type, u32 id) {
  ASSERTMSG(type < DDI_IDS, "type < DDI_IDS");
  State& s = S();
  if (!s.anyCreated[type]) {
    return;
  }
  for (u32 deviceId = u32(s.devices.size()) - 1; deviceId >= 1; --deviceId) {
    if (TakeBit(&s.devices[deviceId].created[type], id)) {
      auto* cmd = static_cast<DdiCmdReleaseId*>(
          IGrDeviceAllocCommand(deviceId, 0, sizeof(DdiCmdReleaseId)));
      cmd->hdr.type = DDI_CMD_RELEASE_ID;
      cmd->idType = type;
      cmd->id = id;
    }
  }
}

void GrIdMarkPreload(u32 deviceId, u32 count, const u32* ids, u32 selectMask, float depth) {
  ASSERT(depth >= 0);
  std::vector<u32>& bits = Device(deviceId).preload;
  u32 select = 1;
  for (u32 i = 0; i < count; ++i) {
    if (ids[i] != DDI_INVALID_ID && (count >= 32 || (select & selectMask))) {
      SetBit(&bits, ids[i]);
    }
    select = (select << 1) | (select >> 31);
  }
}

void GrIdSendPreload(u32 deviceId) {
  const std::vector<u32>& bits = Device(deviceId).preload;
  if (bits.empty()) {
    return;
  }
  u32 count = u32(bits.size());
  u32 bytes = DdiRecordBytes(offsetof(DdiCmdPreload, words), 4 * count);
  auto* cmd = static_cast<DdiCmdPreload*>(IGrDeviceAllocCommand(deviceId, 1, bytes));
  cmd->hdr.type = DDI_CMD_PRELOAD;
  cmd->count = count;
  std::copy(bits.begin(), bits.end(), cmd->words);
}

void GrIdClearPreload(u32 deviceId) {
  std::vector<u32>& bits = Device(deviceId).preload;
  std::fill(bits.begin(), bits.end(), 0);
}

void GrIdSendTextureDirty(u32 textureId, const u32 rect[4]) {
  State& s = S();
  if (!s.anyCreated[DDI_ID_TEXTURE]) {
    return;
  }
  for (u32 deviceId = u32(s.devices.size()) - 1; deviceId >= 1; --deviceId) {
    if (TestBit(s.devices[deviceId].created[DDI_ID_TEXTURE], textureId)) {
      auto* cmd = static_cast<DdiCmdTextureDirty*>(
          IGrDeviceAllocCommand(deviceId, 1, sizeof(DdiCmdTextureDirty)));
      cmd->hdr.type = DDI_CMD_TEXTURE_DIRTY;
      cmd->textureId = textureId;
      cmd->left = rect[0];
      cmd->top = rect[1];
      cmd->right = rect[2];
      cmd->bottom = rect[3];
    }
  }
}

void GrIdReleaseDevice(u32 deviceId) {
  DeviceRecord& record = Device(deviceId);
  for (std::vector<u32>& bits : record.created) {
    std::vector<u32>().swap(bits);
  }
  std::vector<u32>().swap(record.preload);
}
