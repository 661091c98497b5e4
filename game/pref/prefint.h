// Internals shared by the store (pref.cpp) and the blobs and local section
// (prefblob.cpp), and the few seams their tests use.
#pragma once

#include "base/rtl/array.h"
#include "game/pref/pref.h"

namespace IPref {

// Internal setters: as the public ones, with marking dirty optional. The
// enum, flag and window setters broadcast on change; the string and value
// setters never do; the key setter hands the table to the frame system
// only when it changed.
void SetEnumIndex(u32 pref, u32 index, bool markDirty);
void SetEnumValue(u32 pref, u32 value, bool markDirty);
u32 SetFlag(u32 pref, u32 value, bool markDirty);
void SetString(u32 pref, const char16_t* text, bool markDirty);
void SetValue(u32 pref, u32 value, bool markDirty);
// From the stored form a blob or the local section carries.
void SetStoredValue(u32 pref, u32 stored, bool markDirty);
u32 SetWindow(u32 pref, const PrefWindow& record, bool markDirty);
void SetKeys(const u32* bindings, bool markDirty);
void DefaultWindow(u32 pref, PrefWindow* record);
u32 GetEnumIndex(u32 pref);

// Reads the local section (PrefInitialize).
void LoadLocal();

// The pure rule of PrefDetectGraphicsDefaults over the device's figures.
void GraphicsDefaultsFrom(u32 caps, u32 videoMemory, u32 metric20, u32 metric21,
                          PrefGraphicsDefaults* defaults);

// Encodes the blob of the account or character location.
void EncodeBlob(u32 location, TArray<u8>* blob);

// A converter appends the converted blob (with its new version) to the
// emptied out array and returns success.
using VersionConverter = bool (*)(u32 bytes, const u8* data, void* context, TArray<u8>* out);
// Runs converters[v] for v = fromVersion, ... until toVersion, an empty slot
// or a failing converter; the last successful result is left in *out (the
// input when no step ran). Returns the version reached.
u32 VersionUpgradeRun(const u8* data, u32 bytes, u32 fromVersion, u32 toVersion,
                      const VersionConverter* converters, u32 converterCount, void* context,
                      TArray<u8>* out);

// Tests: where written blobs go instead of the network and character
// clients (null: the real ones); false as the network client answers while
// it still sends the previous account data. And a store back to its state
// before PrefInitialize.
using UploadSink = bool (*)(u32 location, u32 bytes, const void* data);
void SetUploadSinkForTests(UploadSink sink);
void ResetForTests();
// Bit L set while location L has unwritten changes.
u32 DirtyLocationsForTests();
// The converters by the version they convert from.
const VersionConverter* GetConverters(u32 location, u32* count);

}  // namespace IPref
