// The objects behind materials, for the material modules (materials,
// material files) and their tests. Everything else goes through
// grmaterial.h.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "engine/gr/grid.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexdata.h"

// The textures of a material in layer order (id type 0).
class CGrCollage : public CDdiIdObject {
 public:
  ~CGrCollage() override;
  // Re-reads the texture data ids when wrappers changed their data.
  void RefreshIds();
  u32 CubeMask() const;

  std::vector<CIGrTexture*> m_texture;  // each holds a reference
  std::vector<u32> m_ids;
  u32 m_idGeneration = 0;
  bool m_allReady = false;
};

class CGrMaterialFileData;

// A shader (id type 7): texture stages per pass and the shader flags.
class CGrShader : public CDdiIdObject {
 public:
  enum Kind { FIXED, PASSES, PROGRAM, BINARY };
  explicit CGrShader(Kind kind) : m_kind(kind) {}
  ~CGrShader() override;
  // Writes the records of one pass; capacity[pass] is the room offered and
  // becomes the record count.
  bool GetPass(u32 pass, u32* capacity, GrStageDef* stages, bool* lastPass);
  u32 GetLayerMask(u32 detailLevel);
  bool IsBinary() const { return m_kind == BINARY; }

  Kind m_kind;
  u32 m_flags = 0;
  u32 m_texArrayRange = 0;
  u32 m_texTransformRange = 0;
  // Fixed kind: the layers.
  std::vector<u32> m_ops;
  std::vector<s32> m_texArray;
  std::vector<s32> m_texTransform;
  std::vector<u32> m_layerFlags;
  // Passes and program kinds: record counts per pass and all records.
  std::vector<u32> m_passCounts;
  std::vector<GrStageDef> m_records;
  // Program kind: the programs of each pass (each holds a reference; vertex
  // entries may be null).
  std::vector<CGrMaterialProgram*> m_pixelPrograms;
  std::vector<CGrMaterialProgram*> m_vertexPrograms;
  // Binary kind: the file data and the caller's texture-transform list.
  CGrMaterialFileData* m_fileData = nullptr;
  std::vector<u32> m_texTransformList;
};

class CGrMaterial : public CRefObject {
 public:
  ~CGrMaterial() override;

  CGrCollage* m_collage = nullptr;
  CGrShader* m_shader = nullptr;
  u32 m_flags = 0;
  u32 m_sortOrder = GR_SORT_DEFAULT;
  bool m_resolved = true;
  bool m_valid = true;
  bool m_binary = false;  // in the binary-material table
};

void IGrCollageRelease(CGrCollage* collage);
void IGrShaderAddRef(CGrShader* shader);
void IGrShaderRelease(CGrShader* shader);
// The interned collage of the textures (one reference for the caller).
CGrCollage* IGrCollageIntern(const std::vector<CIGrTexture*>& textures);
// Interns a candidate shader: the equal one found (the candidate is
// destroyed) or the candidate with its id; one reference for the caller.
CGrShader* IGrShaderIntern(CGrShader* candidate);
// Interns a material record (takes over the references of the candidate's
// collage and shader); one reference for the caller.
CGrMaterial* IGrMaterialIntern(CGrMaterial* candidate);
// Makes a wrapper-less material record leave its table and join it again
// after its shader changed.
void IGrMaterialRekey(CGrMaterial* material, CGrShader* shader);
// The argument bits and coordinate sets of records the combiner made.
// layerArray/layerTransform/layerTexture give each layer's texArray,
// texture transform and collage texture index.
void IGrShaderCompleteStages(GrStageDef* records, u32 count, const u32* layerFlags,
                             const s32* layerArray, const s32* layerTransform,
                             const s32* layerTexture, u32 layerCount);
// The layer mask and passes of a binary shader (grmatfile.cpp).
u32 IGrBinaryShaderGetLayerMask(CGrShader* shader, u32 detailLevel);
bool IGrBinaryShaderGetPass(CGrShader* shader, u32 pass, u32* capacity, GrStageDef* stages,
                            bool* lastPass);
void IGrMaterialFileDataRelease(CGrMaterialFileData* data);
