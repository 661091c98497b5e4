#include "base/rtl/exe/exeio.h"

#include "base/os/errdump/ederror.h"

namespace {

const ExeIoApi* s_api = nullptr;

}  // namespace

const ExeIoApi* ExeIoSetApi(const ExeIoApi* api) {
  const ExeIoApi* previous = s_api;
  s_api = api;
  return previous;
}

const ExeIoApi& ExeIo() {
  ASSERT(s_api);
  return *s_api;
}
