// Shared by the model tests: collects the log lines written while it lives.
#pragma once

#include "tools/testing/qvlog.h"

using MdlLogCapture = QvLogCapture;
