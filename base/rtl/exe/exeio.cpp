#include "base/rtl/exe/exeio.h"

#include "base/os/exe/io.h"

namespace {

const ExeIoApi s_osApi = {IoFileOpen,   IoFileClose, IoFileRead,   IoFileWrite, IoFileFlush,
                          IoFileNotify, IoFileWait,  IoFileDelete, IoSleep,     IoFileReplace};
const ExeIoApi* s_api = &s_osApi;

}  // namespace

const ExeIoApi* ExeIoSetApi(const ExeIoApi* api) {
  const ExeIoApi* previous = s_api;
  s_api = api ? api : &s_osApi;
  return previous;
}

const ExeIoApi& ExeIo() {
  return *s_api;
}
