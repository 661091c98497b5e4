// qvarc: creates, reads, writes, checks and repairs data archives, and
// compresses single files, from the command line.
#pragma once

#include <cstdio>

// Exit codes.
constexpr int QVARC_OK = 0;
constexpr int QVARC_FAILED = 1;  // a bad archive, a missing file, an I/O error
constexpr int QVARC_USAGE = 2;   // bad arguments

// Runs one command; messages go to `out` and errors to `err`.
int QvarcMain(int argc, char** argv, std::FILE* out, std::FILE* err);
