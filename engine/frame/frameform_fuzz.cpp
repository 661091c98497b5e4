// Fuzz target of loading a form file and applying form "F" to a window whose
// children are named A to D.
#include "base/rtl/exe/exeio_testutil.h"
#include "engine/frame/frame.h"

namespace {

u32 IProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return FrameBaseProc(hdr, msg, param);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ExeIoTest::CTestIo io;
  io.m_disk[u"/game/forms.ini"] = ExeIoTest::Bytes(data, data + size);
  FrameInitialize(1024, 768);
  FrameLoadFormFile(u"/game/forms.ini");
  const u32 window = FrameCreate(0, 0, 0, &IProc, nullptr, nullptr);
  u32 id = 1;
  for (const char16_t* name : {u"A", u"B", u"C", u"D"})
    FrameCreate(window, 0, id++, &IProc, nullptr, name);
  FrameSetForm(window, u"F");
  float def[2];
  FrameGetDefSize(def, window);
  FrameShutdown();
  io.RunAll();
  return 0;
}
