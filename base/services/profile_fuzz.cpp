// Fuzz target of reading a profile file, enumerating it and saving it.
#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/handle.h"
#include "base/services/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ExeIoTest::CTestIo io;
  io.m_disk[u"/game/fuzz.ini"] = ExeIoTest::Bytes(data, data + size);
  HProfile profile = ProfileCreate();
  if (ProfileAddFile(profile, u"/game/fuzz.ini")) {
    HProfSectionEnum sections = ProfileEnumSections(profile);
    while (const char16_t* section = ProfileSectionEnumNext(sections)) {
      HProfKeyEnum keys = ProfileEnumKeys(profile, section);
      while (const char16_t* key = ProfileKeyEnumNext(keys)) {
        ProfileGetString(profile, section, key, u"", 0);
        ProfileGetInt(profile, section, key, 0, 1);
        ProfileGetFloat(profile, section, key, 0, 0);
      }
      HandleClose(keys);
    }
    HandleClose(sections);
    ProfileSaveFile(profile, u"/game/out.ini");
  }
  HandleClose(profile);
  io.RunAll();
  return 0;
}
