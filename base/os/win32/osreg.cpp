#include "base/os/win32/osreg.h"

#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/str.h"
#include "platform/registry/registry.h"
#include "platform/window/clipboard.h"

namespace IOsReg {

RegScope Scope(OsRegRoot root) {
  return root == OS_REG_LOCAL_MACHINE ? REG_SCOPE_MACHINE : REG_SCOPE_USER;
}

}  // namespace IOsReg

using namespace IOsReg;

HOsRegKey OsRegOpenKey(OsRegRoot root, const char16_t* keyName, u32 access) {
  ASSERTMSG(keyName, "keyName");
  return RegKeyOpen(Scope(root), keyName, (access & ~OS_REG_ACCESS_READ) != 0, nullptr);
}

HOsRegKey OsRegCreateKey(OsRegRoot root, const char16_t* keyName, u32 access) {
  ASSERTMSG(keyName, "keyName");
  (void)access;  // a created key may always be changed
  return RegKeyCreate(Scope(root), keyName, nullptr);
}

void OsRegCloseKey(HOsRegKey key) {
  if (key)
    RegKeyClose(key);
}

int OsRegDeleteKey(OsRegRoot root, const char16_t* keyName) {
  ASSERTMSG(keyName, "keyName");
  return RegKeyDelete(Scope(root), keyName);
}

void OsRegDeleteValue(HOsRegKey key, const char16_t* valueName) {
  ASSERTMSG(valueName, "valueName");
  if (key)
    RegValueDelete(key, valueName);
}

void OsRegReadString(HOsRegKey key, const char16_t* valueName, unsigned chars, char16_t* dest) {
  ASSERTMSG(valueName, "valueName");
  ASSERTMSG(dest, "dest");
  ASSERTMSG(chars, "chars");
  dest[0] = 0;
  if (!key)
    return;
  u32 type = 0;
  std::u16string text;
  if (RegValueGet(key, valueName, &type, &text, nullptr) == REG_OK && type == REG_TYPE_STRING)
    StrCopy(dest, text.c_str(), chars);
}

bool OsRegReadDword(HOsRegKey key, const char16_t* valueName, u32* result) {
  ASSERTMSG(valueName, "valueName");
  ASSERTMSG(result, "result");
  if (!key)
    return false;
  u32 type = 0, number = 0;
  if (RegValueGet(key, valueName, &type, nullptr, &number) == REG_OK && type == REG_TYPE_DWORD) {
    *result = number;
    return true;
  }
  *result = 0;
  return false;
}

void OsRegSetString(HOsRegKey key, const char16_t* valueName, const char16_t* text) {
  ASSERTMSG(valueName, "valueName");
  ASSERTMSG(text, "string");
  if (key)
    RegValueSetString(key, valueName, text);
}

void OsRegSetDword(HOsRegKey key, const char16_t* valueName, u32 value) {
  ASSERTMSG(valueName, "valueName");
  if (key)
    RegValueSetDword(key, valueName, value);
}

void OsRegReadProgramString(const char16_t* programName, const char16_t* valueName, unsigned chars,
                            char16_t* dest) {
  ASSERTMSG(programName, "programName");
  ASSERTMSG(valueName, "valueName");
  ASSERTMSG(dest, "dest");
  ASSERTMSG(chars, "chars");
  const std::u16string keyName = std::u16string(u"Software\\") + programName;
  HOsRegKey key = OsRegOpenKey(OS_REG_LOCAL_MACHINE, keyName.c_str(), OS_REG_ACCESS_READ);
  if (!key)
    key = OsRegOpenKey(OS_REG_CURRENT_USER, keyName.c_str(), OS_REG_ACCESS_READ);
  dest[0] = 0;
  if (!key)
    return;
  OsRegReadString(key, valueName, chars, dest);
  OsRegCloseKey(key);
}

void ClipboardGetText(TArray<char16_t>* text, unsigned maxChars) {
  ASSERT(text);
  ASSERTMSG(!text->Count(), "!text->Count()");
  std::string utf8;
  if (maxChars > 1 && WinClipboardGetText(&utf8)) {
    TArray<char16_t> wide;
    wide.SetCount(static_cast<u32>(utf8.size()) + 1);
    StrFromUtf8(wide.Ptr(), utf8.c_str(), wide.Count());
    for (unsigned i = 0; wide[i] && i + 1 < maxChars; ++i)
      text->Push(wide[i]);
  }
  text->Push(0);
}

void ClipboardSetText(const char16_t* text) {
  ASSERT(text);
  TArray<char> utf8;
  utf8.SetCount(StrUtf8Bytes(text));
  StrToUtf8(utf8.Ptr(), text, utf8.Count());
  WinClipboardSetText(utf8.Ptr());
}
