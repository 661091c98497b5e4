// Stops the I/O layer's threads when the test program ends, before the
// process's globals are released.
#include "base/os/exe/io.h"
#include "base/os/net/addr.h"
#include "tools/testing/qvtest.h"

namespace {

class IoLayerEnvironment : public testing::Environment {
 public:
  void TearDown() override {
    IoDestroy(IO_EXIT_TIMEOUT_MS);
    AddrShutdown(IO_EXIT_TIMEOUT_MS);
  }
};

const testing::Environment* const s_environment =
    testing::AddGlobalTestEnvironment(new IoLayerEnvironment);

}  // namespace
