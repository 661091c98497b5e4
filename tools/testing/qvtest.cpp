#include "tools/testing/qvtest.h"

#include "base/os/errdump/ederror.h"

AssertFailure::AssertFailure(const char* expression_, const char* sourcePath_, unsigned line_)
    : std::runtime_error(std::string("assertion failed: ") + expression_ + " at " + sourcePath_ +
                         "(" + std::to_string(line_) + ")"),
      expression(expression_),
      sourcePath(sourcePath_),
      line(line_) {}

namespace {

void ThrowingAssertHook(const char* expression, const char* sourcePath, unsigned line) {
  throw AssertFailure(expression, sourcePath, line);
}

}  // namespace

void QvTestInstallAssertHook() {
  ErrorSetAssertHook(ThrowingAssertHook);
}
