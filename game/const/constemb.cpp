#include "game/const/constemb.h"

#include "base/os/errdump/ederror.h"
#include "base/os/sysinfo.h"

namespace {

#include "game/const/constemb_tables.inc"

// Each language's own texts; null for a language that has none yet (every
// language but English, until they are translated), or an empty text for an
// id it leaves to English.
const char* const* const kTextEmbByLanguage[CONST_LANGUAGES] = {kTextEmbEnglish};

}  // namespace

const char* ConstTextEmbGetFormatIn(u32 language, u32 id) {
  ASSERTMSG(id < TEXTEMBS, "textEmb < TEXTEMBS");
  if (id >= TEXTEMBS)
    return "";
  const char* const* texts = language < CONST_LANGUAGES ? kTextEmbByLanguage[language] : nullptr;
  if (texts && texts[id][0])
    return texts[id];
  return kTextEmbEnglish[id];
}

const char* ConstTextEmbGetFormat(u32 id) {
  return ConstTextEmbGetFormatIn(static_cast<u32>(OsGetDefaultLanguage()), id);
}

const u32* ConstManifestGetFiles(u32 manifest, u32* count) {
  switch (manifest) {
    case 0:
      *count = sizeof(kManifest0) / sizeof(kManifest0[0]);
      return kManifest0;
    case 1:
      *count = sizeof(kManifest1) / sizeof(kManifest1[0]);
      return kManifest1;
    case 2:
      *count = sizeof(kManifest2) / sizeof(kManifest2[0]);
      return kManifest2;
    default:
      ASSERTMSG(false, "No valid case for switch variable 'manifest'");
      *count = 0;
      return nullptr;
  }
}

u32 ConstGetProgramFileId() {
  return kProgramFileId;
}
