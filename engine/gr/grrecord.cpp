#include "engine/gr/grrecord.h"

#include <cstring>

#include "base/os/errdump/ederror.h"

namespace {

CGrRecorder* s_recorder;

u32 RecorderExecute(u32 deviceId, u32 bytes, const void* buffer) {
  ASSERT(s_recorder);
  return s_recorder->Execute(deviceId, bytes, buffer);
}

}  // namespace

CGrRecorder::CGrRecorder() {
  ASSERT(!s_recorder);
  s_recorder = this;
  m_previous = GrDdiSetExecute(DDI_INTERFACE_DX9, RecorderExecute);
}

CGrRecorder::~CGrRecorder() {
  GrDdiSetExecute(DDI_INTERFACE_DX9, m_previous);
  s_recorder = nullptr;
}

void CGrRecorder::SetResult(u32 type, u32 result) {
  ASSERT(type < DDI_CMD_TYPES);
  m_results[type] = result;
}

std::vector<const GrRecordedCommand*> CGrRecorder::OfType(u32 type) const {
  std::vector<const GrRecordedCommand*> found;
  for (const GrRecordedCommand& c : commands) {
    if (c.type == type) found.push_back(&c);
  }
  return found;
}

u32 CGrRecorder::Execute(u32 deviceId, u32 bytes, const void* buffer) {
  u32 execute = executeCount++;
  u32 result = DDI_RESULT_OK;
  const u8* at = static_cast<const u8*>(buffer);
  const u8* end = at + bytes;
  while (at < end) {
    const auto* header = reinterpret_cast<const DdiCommand*>(at);
    ASSERT(header->size >= sizeof(DdiCommand) && header->size % 8 == 0);
    ASSERT(header->size <= u32(end - at));
    GrRecordedCommand record = {deviceId, execute, header->type,
                                std::vector<u8>(at, at + header->size), {}};
    result = header->type < DDI_CMD_TYPES ? m_results[header->type] : DDI_RESULT_FAILED;
    switch (header->type) {
      case DDI_CMD_CREATE_DEVICE: {
        const auto* cmd = reinterpret_cast<const DdiCmdCreateDevice*>(at);
        callbacks = *cmd->callbacks;
        haveCallbacks = true;
        break;
      }
      case DDI_CMD_GET_WINDOW:
        *reinterpret_cast<const DdiCmdGetWindow*>(at)->window = window;
        break;
      case DDI_CMD_ENUM_ADAPTER: {
        const auto* cmd = reinterpret_cast<const DdiCmdEnumAdapter*>(at);
        if (cmd->name && cmd->nameChars) {
          size_t n = adapterName.size() < cmd->nameChars - 1 ? adapterName.size()
                                                               : cmd->nameChars - 1;
          std::memcpy(cmd->name, adapterName.data(), n * 2);
          cmd->name[n] = 0;
        }
        if (cmd->caps) *cmd->caps = adapterCaps;
        if (cmd->videoMemory) *cmd->videoMemory = videoMemory;
        break;
      }
      case DDI_CMD_ENUM_MODE: {
        const auto* cmd = reinterpret_cast<const DdiCmdEnumMode*>(at);
        if (cmd->mode < modes.size()) {
          const GrRecordedMode& mode = modes[cmd->mode];
          *cmd->width = mode.width;
          *cmd->height = mode.height;
          *cmd->colorBits = mode.colorBits;
          *cmd->refreshRate = mode.refreshRate;
        } else if (result == DDI_RESULT_OK) {
          result = DDI_RESULT_PAST_END;
        }
        break;
      }
      case DDI_CMD_READ_BACK: {
        const auto* cmd = reinterpret_cast<const DdiCmdReadBack*>(at);
        const u8* source = readBackPixels.empty() ? nullptr : readBackPixels.data();
        u32 pitch = readBackDims.x * ImgFmtGetBitCount(readBackFormat) / 8;
        cmd->convert(cmd->destBits, GrPixelFormat(cmd->destFormat), {cmd->width, cmd->height},
                     source, readBackFormat, readBackDims, pitch);
        break;
      }
      case DDI_CMD_PERF_GRAPH_SAMPLE: {
        const auto* cmd = reinterpret_cast<const DdiCmdPerfGraphSample*>(at);
        if (haveCallbacks) {
          const char16_t* title;
          u32 seriesCount = 0, toggleCount = 0, toggleState = 0;
          const char16_t* const* names;
          const char16_t* const* toggles;
          const u32* colors;
          const float* range;
          callbacks.perfGraphGetData(cmd->graphId, &title, &seriesCount, &names, &colors, &range,
                                     &toggleCount, &toggles, &toggleState);
          record.samples.assign(cmd->samples, cmd->samples + seriesCount);
        }
        break;
      }
      default:
        break;
    }
    commands.push_back(std::move(record));
    if (onCommand) {
      onCommand(commands.back());
    }
    at += header->size;
  }
  if (result == DDI_RESULT_DEVICE_LOST_SKIPPED || result == DDI_RESULT_DEVICE_LOST) {
    result = DDI_RESULT_OK;
  }
  return result;
}
