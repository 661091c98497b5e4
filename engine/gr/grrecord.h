// The recording back end, for tests of the core and of everything built on
// it. While a CGrRecorder lives it is the back end of interface 1 (the slot
// the Direct3D 9 back end binds): every record a device flushes is decoded
// into the commands list in execution order, answers come from a script,
// and synchronous commands get their outputs written through their
// pointers. It keeps the callback table of the last create-device command so
// a test can call the core the way a back end does. One recorder at a time;
// render thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/rtl/types.h"
#include "engine/gr/grddi.h"

struct GrRecordedCommand {
  u32 deviceId;
  u32 execute;  // ordinal of the execute call that carried the record
  u32 type;
  std::vector<u8> bytes;  // the whole record
  // Command 30: the graph's samples as they were when the record ran.
  std::vector<float> samples;

  template <class T>
  const T& As() const {
    return *reinterpret_cast<const T*>(bytes.data());
  }
};

struct GrRecordedMode {
  u32 width, height, colorBits, refreshRate;
};

class CGrRecorder {
 public:
  CGrRecorder();
  ~CGrRecorder();
  CGrRecorder(const CGrRecorder&) = delete;
  CGrRecorder& operator=(const CGrRecorder&) = delete;

  // The answer to every later record of the type (0 until set).
  void SetResult(u32 type, u32 result);
  // The commands of one type, in order.
  std::vector<const GrRecordedCommand*> OfType(u32 type) const;
  void Clear() { commands.clear(); }

  std::vector<GrRecordedCommand> commands;
  u32 executeCount = 0;
  DdiCallbacks callbacks = {};
  bool haveCallbacks = false;

  // Scripted outputs.
  void* window = nullptr;                  // command 8
  std::u16string adapterName = u"Recorder";  // commands 26, 7
  u32 adapterCaps = 0;                     // command 26
  u32 videoMemory = 0;                     // command 26
  std::vector<GrRecordedMode> modes;       // command 27
  // Command 16: the source pixels handed to the conversion callback; none
  // means a failed lock (no source bits).
  std::vector<u8> readBackPixels;
  GrPixelFormat readBackFormat = GR_FORMAT_ARGB_8888;
  Coord2u readBackDims = {0, 0};

  // Runs after each record is decoded, inside the flush (tests queue records
  // from here as a back-end callback would).
  std::function<void(const GrRecordedCommand&)> onCommand;

  u32 Execute(u32 deviceId, u32 bytes, const void* buffer);

 private:
  u32 m_results[DDI_CMD_TYPES] = {};
  DdiExecuteProc m_previous;
};
