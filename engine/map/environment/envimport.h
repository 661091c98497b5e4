// The Environment chunk reader: eight shared setting tables (cloud, bloom,
// fog, light, name, sky, water, wind), the global environment, the regions,
// the tags and the optional region polygons, each a Stripped-form sub-chunk
// whatever the file's stage, ended by the end tag. Environments refer to
// table rows by 16-bit index; a non-zero index turns the group's override
// on. Anything that does not fit, an index beyond its table, the name list
// or the regions, or a water kind above 3 refuses the whole chunk.
#pragma once

#include "base/rtl/types.h"

struct MapEnvironment;

constexpr u32 ENV_CHUNK_MAGIC = 0x92991030;
constexpr u32 ENV_CHUNK_VERSION = 16;
// Version word with a non-zero high half: sky rows carry the haze offset.
constexpr u32 ENV_CHUNK_SKY_HAZE_OFFSET = 0x10000;

// Row sizes of the tables, tags 0 to 7.
constexpr u32 ENV_ROW_BYTES[8] = {10, 6, 19, 8, 2, 15, 57, 4};
constexpr u32 ENV_TAG_GLOBAL = 8;
constexpr u32 ENV_TAG_REGIONS = 9;
constexpr u32 ENV_TAG_TAGS = 11;
constexpr u32 ENV_TAG_POLYGONS = 12;

// names: NUL-terminated names one after another, ended by an empty one, or
// null. Null when the chunk does not read.
MapEnvironment* EnvLoad(const float mapRect[4], u32 bytes, const u8* data,
                        const char16_t* names);
