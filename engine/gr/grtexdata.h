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
struct CIGrTextureMod;

class CIGrTextureData : public CDdiIdObject {
 public:
  explicit CIGrTextureData(u32 flags);
  // The flags a data object stores for the flags it is created with.
  static u32 DeriveFlags(u32 flags);
  // The level count of a texture of these dims and flags, given a count.
  static u32 LevelCountFor(u32 flags, const Coord2u& dims, u32 given);
  // Both sides at least 4 and powers of two.
  static bool CheckDimsError(const Coord2u& dims);

  virtual void AddOwner(CIGrTexture* wrapper, bool readOnly);
  virtual void ReleaseOwner(CIGrTexture* wrapper);
  virtual void ReleaseBits() = 0;
  virtual CIGrTextureData* Duplicate(u32 flags) = 0;
  virtual void Update() = 0;
  virtual void GetInfo(Coord2u* dims, u32* levels, u32* flags) = 0;
  u32 GetFlags() const { return m_flags; }
  virtual GrPixelFormat GetFormat() = 0;
  virtual u32 GetType() const = 0;
  virtual bool IsReady() const { return m_ready; }
  virtual bool PrepareModify() = 0;

  // File loading (grtexfile.cpp): whether the memory copy is there; decode
  // the file's bytes into the pixels, answering null or the problem; the
  // failed-file state (invalid, the transparent placeholder).
  virtual bool HasPixels() const = 0;
  virtual const char* DecodeFile(const u8* data, u32 bytes) = 0;
  virtual void SetPlaceholder() = 0;

  bool IsRenderTarget() const { return m_flags & DDI_TEXTURE_RENDER_TARGET; }
  // Releases the devices' copies unless that is already pending.
  void MarkChanged();

  Coord2u m_dims = {0, 0};
  CIGrTextureFile* m_file = nullptr;
  u32 m_flags = 0;
  GrPixelFormat m_format = GR_FORMATS;
  u32 m_levels = 0;
  s32 m_ownerCount = 0;
  CIGrTexture* m_readOnlyTexture = nullptr;
  bool m_ready = false;
  bool m_changed = false;
  bool m_valid = true;

 protected:
  // A whole change supersedes a pending rectangle.
  virtual void OnChanged() {}
  // Before the last owner's reference goes.
  virtual void OnLastOwnerGone() {}
};

// References on data: each owner and each internal user holds one.
void IGrTextureDataAddRef(CIGrTextureData* data);
void IGrTextureDataRelease(CIGrTextureData* data);

class CIGrTexture2dData : public CIGrTextureData {
 public:
  explicit CIGrTexture2dData(u32 flags);
  ~CIGrTexture2dData() override;

  void ReleaseBits() override;
  CIGrTextureData* Duplicate(u32 flags) override;
  void Update() override;
  void GetInfo(Coord2u* dims, u32* levels, u32* flags) override;
  GrPixelFormat GetFormat() override;
  u32 GetType() const override { return DDI_TEXTURE_2D; }
  bool PrepareModify() override;
  bool HasPixels() const override { return m_bits; }
  const char* DecodeFile(const u8* data, u32 bytes) override;
  void SetPlaceholder() override;

  // Sets the pixels from bits (null: shape only). With transfer the block is
  // adopted when it is an image block of exactly this layout, else copied
  // and freed all the same; answers false when a transfer was rejected.
  bool SetPixels(u8** bits, GrPixelFormat format, const Coord2u& dims, u32 givenLevels,
                 bool transfer);
  // The shape of a texture without pixels (blank textures, render targets).
  void SetShape(GrPixelFormat format, const Coord2u& dims, u32 givenLevels);
  // Level n's bits (null without pixels), format and dims.
  const u8* GetLevel(u32 level, GrPixelFormat* format, Coord2u* dims);
  // Starts a reload when the memory copy went to the device.
  void ReloadIfReleased();
  void Reload(bool wait);

  bool IsReady() const override { return m_ready && !m_modHead; }
  // Back to "has pixels or shape": applies queued modifications that can
  // run now (grtexmod.cpp).
  void OnReady();

  u8** m_bits = nullptr;
  Rect2u m_dirtyRect = {0, 0, 0, 0};
  bool m_onDirtyList = false;
  std::list<CIGrTexture2dData*>::iterator m_dirtyLink;
  // Queued modifications, oldest first (grtexmod.cpp), and the link in the
  // list of textures that have some.
  CIGrTextureMod* m_modHead = nullptr;
  CIGrTextureMod* m_modTail = nullptr;
  bool m_onModList = false;
  std::list<CIGrTexture2dData*>::iterator m_modLink;

 protected:
  void OnChanged() override;
  void OnLastOwnerGone() override;
};

// Merges a changed rectangle (right and bottom exclusive) into the data's
// dirty rectangle; nothing when the whole texture is marked changed.
void IGrTextureDataMarkDirty(CIGrTexture2dData* data, const Rect2u& rect);
// The same for the whole texture.
void IGrTextureDataMarkAllDirty(CIGrTexture2dData* data);

// Texture modifications (grtexmod.cpp), called by the texture code.
// Applies the data's queued records in order, waiting for other textures'
// files and records when asked to (see grtexmod.h).
void IGrTextureApplyMods(CIGrTexture2dData* data, bool wait);
// The last owner went: drops the records that can no longer matter.
void IGrTextureDropMods(CIGrTexture2dData* data);
// The data is destroyed: deletes every record still queued on it.
void IGrTextureDeleteMods(CIGrTexture2dData* data);
// Queues the copy of `source` into `target` (a detached wrapper's new data).
void IGrTextureQueueCopy(CIGrTexture2dData* target, CIGrTexture2dData* source);
// Copies the source's pixels, shape and validity into the target now.
void IGrTextureProcessCopy(CIGrTexture2dData* target, CIGrTexture2dData* source);
// The second half of the per-frame pump: queued records within the budget.
void IGrTextureModPumpFrame();

class CIGrTexture : public CRefObject {
 public:
  CIGrTexture(CIGrTextureData* data, bool readOnly);
  ~CIGrTexture() override;

  CIGrTextureData* m_data;
  GrTextureCloseProc m_closeCallback = nullptr;
  void* m_closeData = nullptr;
};

// The file side (grtexfile.cpp). A cache makes every request for one file
// (and single-level choice) share one data object; 2-D and cube textures
// have a cache each, with its own pending list, frame counter and budget.
class CIGrTextureFileCache;

class CIGrTextureFile {
 public:
  CIGrTextureFile(CIGrTextureFileCache* cache, const char16_t* name, u32 mipKey,
                  CIGrTextureData* data);
  ~CIGrTextureFile();

  CIGrTextureFileCache* m_cache;
  std::u16string m_name;
  u32 m_mipKey;
  u32 m_lastAttempt;
  CIGrTextureData* m_data;
  HHandle m_file = nullptr;
  bool m_inCache = false;
  bool m_pending = false;
  std::list<CIGrTextureFile*>::iterator m_pendingLink;
};

enum GrTextureFileKind { GR_TEXTURE_FILE_2D, GR_TEXTURE_FILE_CUBE };

// The cached data for a name and flags, or a new data object with its file
// record (then *created is set).
CIGrTextureData* IGrTextureFileFind(GrTextureFileKind kind, const char16_t* fileName, u32 flags,
                                    bool* created);
// The handle of a file texture: finds or makes the data, then runs the
// first load step of a new record.
HGrTexture IGrTextureFileCreate(GrTextureFileKind kind, const char16_t* fileName, u32 flags,
                                const char* handleType);
// One load step; 0 only when the file does not exist.
u32 IGrTextureFileLoadStep(CIGrTextureFile* file, bool wait, u32* byteCount);
void IGrTextureFilePending(CIGrTextureFile* file);
// Destroys the record (leaving the cache and the pending list).
void IGrTextureFileForget(CIGrTextureFile* file);
// Takes the record out of the cache only.
void IGrTextureFileUncache(CIGrTextureFile* file);
void IGrTextureFilePump(GrTextureFileKind kind);
// For tests: live data objects and pending files.
u32 IGrTextureGetCount();
u32 IGrTextureFileGetPendingCount(GrTextureFileKind kind = GR_TEXTURE_FILE_2D);
