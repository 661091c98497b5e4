// Files with sharing modes. An open names the access it needs and the access
// it lets later opens of the same file have; an open that conflicts with the
// opens already made (in this process or another) fails with
// SYS_ERROR_SHARING_VIOLATION. The rule is checked both ways: the new open's
// access must be shared by every existing open, and every existing open's
// access must be shared by the new one.
#pragma once

#include <cstdint>

constexpr std::uint32_t SYS_ACCESS_READ = 1;
constexpr std::uint32_t SYS_ACCESS_WRITE = 2;
constexpr std::uint32_t SYS_SHARE_READ = 1;
constexpr std::uint32_t SYS_SHARE_WRITE = 2;

enum SysCreation : std::uint32_t {
  SYS_OPEN_EXISTING,  // fail when missing
  SYS_OPEN_ALWAYS,    // create when missing
  SYS_CREATE_NEW,     // fail when present
};

// Errors are errno values, and this one, which no errno value takes.
constexpr int SYS_ERROR_SHARING_VIOLATION = 0x10000;

struct SysFile;

// Returns null with the error in `*error` on failure.
SysFile* SysFileOpen(const char* path, std::uint32_t access, std::uint32_t share,
                     SysCreation creation, int* error);
void SysFileClose(SysFile* file);

// Reads or writes at an offset. Read returns the bytes read (fewer at the
// end of the file) and write the bytes written (all of them on success);
// both return -1 with the error in `*error` on failure.
std::int64_t SysFileRead(SysFile* file, void* buffer, std::uint32_t bytes, std::uint64_t offset,
                         int* error);
std::int64_t SysFileWrite(SysFile* file, const void* buffer, std::uint32_t bytes,
                          std::uint64_t offset, int* error);
// These return 0 or the error.
int SysFileTruncate(SysFile* file, std::uint64_t size);
int SysFileFlush(SysFile* file);

struct SysFileInfo {
  bool regular;  // a disk file, not a folder or a device
  std::uint64_t size;
  std::uint64_t writeTime;  // 100 ns units since 1601-01-01 UTC
};
int SysFileGetInfo(SysFile* file, SysFileInfo* info);

// Test double: while `error` is non-zero every write fails with it (ENOSPC
// stands in for a full disk).
void SysFileSetWriteFault(int error);
