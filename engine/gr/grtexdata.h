// The objects behind 2-D textures, for the texture modules (file loading,
// modifications, sheets, cube textures) and their tests. Everything else
// goes through grtexture.h.
//
// A wrapper (CIGrTexture) is what a handle holds; it refers to texture data
// (CIGrTexture2dData), an id object of type 10 holding the pixels. Data that
// is not modifiable has exactly one owner, its read-only wrapper, and every
// handle on it is a handle on that wrapper; modifiable data may have several
// owners until one of them is modified and detaches onto a copy.
#pragma once

#include <list>
#include <string>

#include "engine/gr/grid.h"
#include "engine/gr/grtexture.h"

class CIGrTextureFile;

class CIGrTextureData : public CDdiIdObject {
 public:
  CIGrTextureData() : CDdiIdObject(DDI_ID_TEXTURE) {}
  virtual void AddOwner(CIGrTexture* wrapper, bool readOnly) = 0;
  virtual void ReleaseOwner(CIGrTexture* wrapper) = 0;
  virtual void ReleaseBits() = 0;
  virtual CIGrTextureData* Duplicate(u32 flags) = 0;
  virtual void Update() = 0;
  virtual void GetInfo(Coord2u* dims, u32* levels, u32* flags) = 0;
  virtual u32 GetFlags() const = 0;
  virtual GrPixelFormat GetFormat() = 0;
  virtual u32 GetType() const = 0;
  virtual bool IsReady() const = 0;
  virtual bool PrepareModify() = 0;
};

// References on data: each owner and each internal user holds one.
void IGrTextureDataAddRef(CIGrTextureData* data);
void IGrTextureDataRelease(CIGrTextureData* data);

class CIGrTexture2dData : public CIGrTextureData {
 public:
  explicit CIGrTexture2dData(u32 flags);
  ~CIGrTexture2dData() override;

  static bool CheckDimsError(const Coord2u& dims);
  // The flags a data object stores for the flags it is created with.
  static u32 DeriveFlags(u32 flags);
  // The level count of a texture of these dims and flags, given a count.
  static u32 LevelCountFor(u32 flags, const Coord2u& dims, u32 given);

  void AddOwner(CIGrTexture* wrapper, bool readOnly) override;
  void ReleaseOwner(CIGrTexture* wrapper) override;
  void ReleaseBits() override;
  CIGrTextureData* Duplicate(u32 flags) override;
  void Update() override;
  void GetInfo(Coord2u* dims, u32* levels, u32* flags) override;
  u32 GetFlags() const override { return m_flags; }
  GrPixelFormat GetFormat() override;
  u32 GetType() const override { return DDI_TEXTURE_2D; }
  bool IsReady() const override { return m_ready; }
  bool PrepareModify() override;

  bool IsRenderTarget() const { return m_flags & DDI_TEXTURE_RENDER_TARGET; }
  // Sets the pixels from bits (null: shape only). With transfer the block is
  // adopted when it is an image block of exactly this layout, else copied
  // and freed all the same; answers false when a transfer was rejected.
  bool SetPixels(u8** bits, GrPixelFormat format, const Coord2u& dims, u32 givenLevels,
                 bool transfer);
  // The shape of a texture without pixels (blank textures, render targets).
  void SetShape(GrPixelFormat format, const Coord2u& dims, u32 givenLevels);
  // The failed-file state: invalid and the transparent placeholder.
  void SetPlaceholder();
  // Releases the devices' copies unless that is already pending.
  void MarkChanged();
  // Level n's bits (null without pixels), format and dims.
  const u8* GetLevel(u32 level, GrPixelFormat* format, Coord2u* dims);
  // Starts a reload when the memory copy went to the device.
  void ReloadIfReleased();
  void Reload(bool wait);

  u8** m_bits = nullptr;
  Coord2u m_dims = {0, 0};
  Rect2u m_dirtyRect = {0, 0, 0, 0};
  CIGrTextureFile* m_file = nullptr;
  u32 m_flags = 0;
  GrPixelFormat m_format = GR_FORMATS;
  u32 m_levels = 0;
  s32 m_ownerCount = 0;
  CIGrTexture* m_readOnlyTexture = nullptr;
  bool m_ready = false;
  bool m_changed = false;
  bool m_valid = true;
  bool m_onDirtyList = false;
  std::list<CIGrTexture2dData*>::iterator m_dirtyLink;
};

class CIGrTexture : public CRefObject {
 public:
  CIGrTexture(CIGrTextureData* data, bool readOnly);
  ~CIGrTexture() override;

  CIGrTextureData* m_data;
  GrTextureCloseProc m_closeCallback = nullptr;
  u32 m_closeData = 0;
};

// The file side (grtexfile.cpp).
class CIGrTextureFile {
 public:
  CIGrTextureFile(const char16_t* name, u32 mipKey, CIGrTexture2dData* data);
  ~CIGrTextureFile();

  std::u16string m_name;
  u32 m_mipKey;
  u32 m_lastAttempt;
  CIGrTexture2dData* m_data;
  HHandle m_file = nullptr;
  bool m_inCache = false;
  bool m_pending = false;
  std::list<CIGrTextureFile*>::iterator m_pendingLink;
};

// The cached data for a name and flags, or a new data object with its file
// record (then *created is set).
CIGrTexture2dData* IGrTextureFileFind(const char16_t* fileName, u32 flags, bool* created);
// One load step; 0 only when the file does not exist.
u32 IGrTextureFileLoadStep(CIGrTextureFile* file, bool wait, u32* byteCount);
void IGrTextureFilePending(CIGrTextureFile* file);
// Destroys the record (leaving the cache and the pending list).
void IGrTextureFileForget(CIGrTextureFile* file);
// Takes the record out of the cache only.
void IGrTextureFileUncache(CIGrTextureFile* file);
void IGrTextureFilePump();
// For tests: live data objects and pending files.
u32 IGrTextureGetCount();
u32 IGrTextureFileGetPendingCount();
