// Path composition: every operation splits its source into drive, folder,
// name and extension, keeps the parts it needs and joins them into the
// caller's buffer of `dstChars` characters. Also the product's identity.
#pragma once

#include <string>

#include "base/rtl/types.h"

void PathCombine(char16_t* dst, const char16_t* directory, const char16_t* fileName,
                 unsigned dstChars);
void PathGetDirectory(char16_t* dst, const char16_t* src, unsigned dstChars);
void PathGetFileName(char16_t* dst, const char16_t* src, unsigned dstChars);
void PathRemoveExtension(char16_t* dst, const char16_t* src, unsigned dstChars);
void PathSetExtension(char16_t* dst, const char16_t* src, const char16_t* ext, unsigned dstChars);
// src unchanged when it has an extension, else src with ext.
void PathAddExtension(char16_t* dst, const char16_t* src, const char16_t* ext, unsigned dstChars);
void PathGetProgramDir(char16_t* dst, unsigned dstChars);

// A printable name for a file reference, to name resources in messages: a
// file id name becomes its id as "0x001234", any other text is the path.
class CFileRefName {
 public:
  const char16_t* Get() const { return m_name.c_str(); }

 private:
  friend void FileRefName(CFileRefName* holder, const char16_t* path);
  std::u16string m_name;
};
void FileRefName(CFileRefName* holder, const char16_t* path);

const char16_t* AppGetName();
const char16_t* AppGetShortName();
const char16_t* AppGetProductCode();
u32 AppGetBuildNumber();
// A fixed switch that is always on.
int ReturnTrue();
