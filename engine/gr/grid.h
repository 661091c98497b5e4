// DDI ids: the back end never holds pointers to core objects. Every core
// object that a back end must reach is an id object (CDdiIdObject): it
// carries a small id, unique within its DDI id type, handed out by that
// type's id manager, which maps ids back to objects. Freed ids are reused
// most recently freed first; id 0 is never handed out.
//
// Per device, the core records which ids the back end holds an object for
// (the back end reports each creation through callback slot 18), so that the
// release of an id reaches exactly the devices that need it (command 28 on
// queue 0), and keeps the preload bits that go out with every flush.
//
// Misuse by the program (an id out of range, a null entry, a wrong type)
// asserts. An id that arrives in data from outside is looked up with
// GrIdFind, which refuses a bad id with a log line instead.
//
// Threads: the id managers lock; the per-device records belong to the thread
// that drives the devices (flushes, back-end callbacks, id destruction).
#pragma once

#include "base/os/errdump/ederror.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/types.h"

constexpr u32 DDI_IDS = 11;
constexpr u32 DDI_INVALID_ID = 0xFFFFFFFF;

// DDI id types.
constexpr u32 DDI_ID_COLLAGE = 0;
constexpr u32 DDI_ID_DEVICE = 1;
constexpr u32 DDI_ID_GEOMETRY = 2;
constexpr u32 DDI_ID_TRANSFORM = 3;
constexpr u32 DDI_ID_BUFFER = 4;
constexpr u32 DDI_ID_MODEL = 5;
constexpr u32 DDI_ID_PERF_GRAPH = 6;
constexpr u32 DDI_ID_SHADER = 7;
constexpr u32 DDI_ID_PIXEL_PROGRAM = 8;
constexpr u32 DDI_ID_VERTEX_PROGRAM = 9;
constexpr u32 DDI_ID_TEXTURE = 10;

// The base of every id object. The id is taken at construction and released
// (on every device that holds it, then freed) by IdRelease, which the
// destructor runs unless the object released it earlier.
class CDdiIdObject : public CRefObject {
 public:
  explicit CDdiIdObject(u32 type);
  // An object that takes its id later (IdAcquire).
  CDdiIdObject() = default;
  ~CDdiIdObject() override;

  // Sends the id's release to the devices that hold it and frees the id;
  // afterwards m_id is DDI_INVALID_ID and m_type DDI_IDS.
  void IdRelease();
  // Takes a new id of the type for an object whose id was released.
  void IdAcquire(u32 type);

  u32 m_id = DDI_INVALID_ID;
  u32 m_type = DDI_IDS;
};

// Id managers, one per type.
u32 GrIdAlloc(u32 type, CDdiIdObject* object);
void GrIdFree(u32 type, u32 id);
// The object of the id, null for id 0; asserts on an id out of range or a
// freed id. Takes no reference.
CDdiIdObject* GrIdGetObject(u32 type, u32 id);
bool GrIdIsValid(u32 type, u32 id);
// The live object of an id taken from outside data, or null, with a log line
// naming the reason, for an id that is out of range, freed or of an object
// of another type.
CDdiIdObject* GrIdFind(u32 type, u32 id);

// By id, for ids the program itself holds: a null object is logged and
// asserted, a wrong type asserted.
CDdiIdObject* IGrIdGetChecked(u32 type, u32 id);
template <class T>
T* GrIdGet(u32 type, u32 id) {
  return static_cast<T*>(IGrIdGetChecked(type, id));
}
// By handle: a missing object asserts "ptr", a wrong type is logged and
// asserted.
CDdiIdObject* IGrIdFromHandleChecked(HHandle handle, u32 accessKey, u32 type);
template <class T>
T* GrIdFromHandle(HHandle handle, u32 accessKey, u32 type) {
  return static_cast<T*>(IGrIdFromHandleChecked(handle, accessKey, type));
}

// Per-device records.
// Records that the back end of the device holds an object for the id;
// answers the type's bit words of that device (callback slot 18).
u32* GrIdMarkCreated(u32 deviceId, u32 type, u32 id);
// Clears the id's created bit on every device holding it and queues command
// 28 on queue 0 of each, last device first.
void GrIdReleaseOnDevices(u32 type, u32 id);
// Marks texture ids for preloading: an entry is taken when it is valid and
// either count >= 32 or its rotating selection bit is in selectMask.
void GrIdMarkPreload(u32 deviceId, u32 count, const u32* ids, u32 selectMask, float depth);
// First step of a flush: queues command 33 on queue 1 when the device's
// preload array has words.
void GrIdSendPreload(u32 deviceId);
// Last step of a flush: zeroes the preload words, keeping their count.
void GrIdClearPreload(u32 deviceId);
// Queues command 34 on queue 1 of every device that holds the texture.
void GrIdSendTextureDirty(u32 textureId, const u32 rect[4]);
// Frees every bit array of a destroyed device.
void GrIdReleaseDevice(u32 deviceId);
// Tests: forgets the free ids past the last live one of each type and hands
// the others out lowest first, so that ids (and the draw order of items
// alike in everything but their ids) follow the objects a test makes, not
// the order earlier tests released theirs in. With no object alive the
// managers are as at start-up.
void IGrIdResetForTests();
