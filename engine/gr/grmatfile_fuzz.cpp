// Fuzz target of material files asked for their stages as the back end
// asks: a device on the recording back end, a material made from the
// input's file (from memory, or from a file of an in-memory archive that
// resolves when first read), then every pass asked for its stage records
// with the stage budgets the fixed-function back end uses (its limit plus
// one down to two, narrowed after each refusal, as CDxShaderStage does),
// and the render information and the binary shader read. The first byte
// chooses: bit 0 from a file, bit 1 a file built from chunks (the
// signature and version, then chunks tagged GRMT, GRSN, DX9S or anything,
// with bodies of the input, some cut short), else the input's bytes as the
// file; the next bytes give the textures and transforms the caller passes
// and the creation flags.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "base/rtl/propctx.h"
#include "engine/gr/grddi.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmatfile.h"
#include "engine/gr/grrecord.h"
#include "engine/gr/grstage.h"
#include "engine/gr/grtexture.h"
#include "tools/testing/fuzzinput.h"

namespace {

void IPut32(std::vector<u8>* out, u32 value) {
  u8 b[4];
  BytePut32(b, value);
  out->insert(out->end(), b, b + 4);
}

std::vector<u8> IBuildFile(CFuzzInput& in) {
  std::vector<u8> file;
  IPut32(&file, GRMAT_SIGNATURE);
  IPut32(&file, in.Byte() % 8 ? GRMAT_VERSION : in.Byte());
  const u32 chunks = 1 + in.Byte() % 4;
  static constexpr u32 kTags[] = {GRMAT_TAG_GRMT, GRMAT_TAG_GRSN, GRMAT_TAG_DX9S};
  for (u32 c = 0; c < chunks; ++c) {
    const u8 pick = in.Byte();
    const u32 tag = pick < 240 ? kTags[pick % 3] : (in.Byte() | 0x20202000u);
    u32 bytes = tag == GRMAT_TAG_GRMT   ? GRMAT_GRMT_BODY_BYTES
                : tag == GRMAT_TAG_GRSN ? GRMAT_GRSN_HEADER_BYTES + 4 * (in.Byte() % 24)
                                        : in.Byte();
    std::vector<u8> body = in.Take(bytes);
    body.resize(bytes, 0);
    u32 declared = bytes;
    if (in.Byte() % 8 == 0)
      declared = in.Byte() % 2 ? 0xFFFFFFFF : bytes + in.Byte();
    IPut32(&file, tag);
    IPut32(&file, declared);
    file.insert(file.end(), body.begin(), body.end());
  }
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Materials are made on the interactive thread: one context for every
  // input, current only while an input runs.
  static PropContext* const s_context = [] {
    ErrorSetAssertHook([](const char*, const char*, unsigned) { std::abort(); });
    return PropContextCreate(PROP_FLAG_INTERACTIVE);
  }();
  PropContextSet(s_context);
  if (size > 0x8000) {
    PropContextSet(nullptr);
    return 0;
  }
  CFuzzInput in(data, size);
  ExeIoTest::CTestIo io;
  CGrRecorder recorder;
  HGrDevice device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
  if (!device)
    std::abort();
  const u8 mode = in.Byte();
  const u32 textureCount = in.Byte() % 9;
  std::vector<HGrTexture> textures;
  for (u32 i = 0; i < textureCount; ++i)
    textures.push_back(GrTextureCreateBlank(GR_FORMAT_DXT1, {4, 4}, 0, 0));
  std::vector<u32> transforms(in.Byte() % 9);
  for (u32& t : transforms)
    t = in.Byte() % 4 ? in.Byte() % 16 : 0xFFFFFFFF - in.Byte();
  // The caller's own flags: never the ones a binary material refuses.
  const u32 flags =
      (in.Byte() % 4 ? 0 : u32(in.Byte()) << 8 | in.Byte()) & ~GR_MATERIAL_BINARY_INVALID_FLAGS;
  const std::vector<u8> file = mode & 2 ? IBuildFile(in) : in.Take(in.Left());

  HArchive archive = nullptr;
  HGrMaterial material = nullptr;
  if (mode & 1) {
    archive = FileOpenArchive(u"/game/Gr.dat", FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    if (!archive)
      std::abort();
    FileSetDefaultArchive(archive);
    char16_t name[FILE_ID_MAX_PATH];
    FileIdToName(0x601, name);
    HFile f = FileOpen(name, FILE_OPEN_WRITE, nullptr);
    FileWrite(f, file.data(), u32(file.size()));
    HandleClose(f);
    io.RunAll();
    material = GrMaterialCreateFromFile(name, textureCount, textures.data(),
                                        u32(transforms.size()), transforms.data(), flags);
    io.RunAll();
    GrDeviceEndFrame(device);
    io.RunAll();
    if (material)
      IGrMaterialResolve(IGrMaterialFromHandle(material));
  } else if (!file.empty()) {
    // Embedded material data is never empty: its owner checks that first.
    material = GrMaterialCreateFromData(u32(file.size()), file.data(), textureCount,
                                        textures.data(), u32(transforms.size()),
                                        transforms.data(), flags);
  }

  if (material) {
    CGrMaterial* m = IGrMaterialFromHandle(material);
    IGrMaterialIsValid(m);
    IGrMaterialIsReady(m);
    IGrMaterialGetTexArrayRange(m);
    IGrMaterialGetTexTransformRange(m);
    const GrMaterialRenderInfo info = IGrMaterialGetRenderInfo(m);
    u32 shaderFlags = 0, transformCount = 0;
    const u32* transformList = nullptr;
    if (DdiShaderIsBinary(info.shaderId)) {
      DdiShaderGetBinary(info.shaderId, 0, &shaderFlags, &transformCount, &transformList);
    }
    // The fixed-function back end's walk over the passes.
    constexpr u32 PASSES = 8, RECORDS = GR_STAGES_MAX;
    for (u32 limit = 2; limit <= RECORDS; limit += 1 + (mode >> 5)) {
      u32 capacity[PASSES] = {};
      for (u32 pass = 0; pass < PASSES; ++pass) {
        capacity[pass] = limit;
        bool last = false, got = false;
        while (capacity[pass] >= 2) {
          GrStageDef records[GR_STAGES_MAX + 1] = {};
          if (!DdiShaderGetStage(info.shaderId, pass, capacity, records, &shaderFlags, &last))
            break;
          const u32 count = capacity[pass];
          if (count >= 2 && count <= limit) {
            got = true;
            break;
          }
          capacity[pass] = (count < capacity[pass] ? count : capacity[pass]) - 1;
        }
        if (!got || last)
          break;
      }
    }
    HandleClose(material);
  }
  for (HGrTexture t : textures)
    HandleClose(t);
  HandleClose(device);
  io.RunAll();
  if (archive) {
    HandleClose(archive);
    io.RunAll();
  }
  PropContextSet(nullptr);
  return 0;
}
