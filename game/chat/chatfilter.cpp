#include "game/chat/chatfilter.h"

#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/os/install/install.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "base/services/profile.h"
#include "game/chat/chatfilterint.h"
#include "net/cli/netcli.h"
#include "net/gamelib/constfilterchat.h"

namespace {

struct Lists {
  ChatFilterList userSuppress, userCensor, serverSuppress, serverCensor;
  bool userLoaded = false;
  u64 userWriteTime = 0;
  u32 lastCheckMs = 0;
  bool serverLoaded = false;
  std::u16string userFolder;  // empty: the user folder
};

Lists& TheLists() {
  static Lists s_lists;
  return s_lists;
}

bool IsWordBreak(char16_t c) {
  switch (c) {
    case 0:
    case u' ':
    case u'"':
    case u',':
    case u'-':
    case u'.':
    case u':':
    case u';':
    case u'<':
    case u'>': return true;
    default: return false;
  }
}

void CheckUserFile() {
  Lists& lists = TheLists();
  const u32 now = TimeGetMs();
  if (lists.userLoaded && now - lists.lastCheckMs < CHAT_FILTER_CHECK_MS)
    return;
  lists.lastCheckMs = now;
  char16_t folder[FILE_MAX_PATH];
  if (lists.userFolder.empty())
    InstallGetUserDataPath(folder, FILE_MAX_PATH);
  else
    StrCopy(folder, lists.userFolder.c_str(), FILE_MAX_PATH);
  char16_t path[FILE_MAX_PATH];
  PathCombine(path, folder, u"ChatFilter.ini", FILE_MAX_PATH);
  HFile file = FileOpen(path, FILE_OPEN_READ, nullptr);
  if (!file)
    return;
  const u64 written = FileGetTime(file);
  HandleClose(file);
  if (lists.userLoaded && written <= lists.userWriteTime)
    return;
  ChatFilterLoadFile(path, &lists.userSuppress, &lists.userCensor);
  lists.userLoaded = true;
  lists.userWriteTime = written;
}

}  // namespace

bool ChatFilterLoadFile(const char16_t* path, ChatFilterList* suppress, ChatFilterList* censor) {
  suppress->clear();
  censor->clear();
  HProfile profile = ProfileCreate();
  bool ok = ProfileAddFile(profile, path);
  if (ok) {
    HProfKeyEnum keys = ProfileEnumKeys(profile, u"ChatFilter");
    while (const char16_t* key = keys ? ProfileKeyEnumNext(keys) : nullptr) {
      if (!key[0])
        continue;
      const char16_t* kind = ProfileGetString(profile, u"ChatFilter", key, u"Censor", 0);
      const char16_t* mode = ProfileGetString(profile, u"ChatFilter", key, u"", 1);
      ChatFilterList* list = nullptr;
      if (StrCmpI(kind, u"Censor") == 0)
        list = censor;
      else if (StrCmpI(kind, u"Suppress") == 0)
        list = suppress;
      if (!list)
        continue;
      list->push_back(StrCmpI(mode, u"Word") == 0 ? u'w' : u'a');
      list->append(key);
      list->push_back(0);
    }
    if (keys)
      HandleClose(keys);
  }
  HandleClose(profile);
  suppress->push_back(0);
  censor->push_back(0);
  return ok;
}

bool ChatFilterApplyList(const ChatFilterList& list, char16_t* text, bool replace) {
  bool matched = false;
  size_t at = 0;
  while (at < list.size() && list[at]) {
    const char16_t mode = list[at];
    const char16_t* word = list.c_str() + at + 1;
    const size_t length = StrLen(word);
    at += length + 2;
    if (!length || !text[0])
      continue;
    char16_t* found = StrStrI(text, word);
    if (!found)
      continue;
    if (mode == u'w') {
      const char16_t before = found == text ? 0 : found[-1];
      if (!IsWordBreak(before) || !IsWordBreak(found[length]))
        continue;
    }
    matched = true;
    if (!replace) {
      text[0] = 0;
      return true;
    }
    for (size_t i = 0; i < length; ++i)
      found[i] = u'-';
  }
  return matched;
}

void ChatFilterText(char16_t* text, u32 level) {
  ASSERTMSG(text, "text");
  if (!text)
    return;
  ConstFilterChatApply(text, int(level));
  Lists& lists = TheLists();
  CheckUserFile();
  if (lists.userLoaded) {
    if (ChatFilterApplyList(lists.userSuppress, text, false))
      return;
    ChatFilterApplyList(lists.userCensor, text, true);
  }
  if (level == 0)
    return;
  if (!lists.serverLoaded) {
    if (NetCliIsServerFileUpdating())
      return;
    char16_t name[3];
    FileIdToName(CHAT_FILTER_SERVER_FILE, name);
    if (!ChatFilterLoadFile(name, &lists.serverSuppress, &lists.serverCensor))
      LogPrintfAnsi(1, "Failed to load message of the day file.");
    lists.serverLoaded = true;
  }
  if (!ChatFilterApplyList(lists.serverSuppress, text, false))
    ChatFilterApplyList(lists.serverCensor, text, true);
}

void IChatFilterSetUserFolder(const char16_t* folder) {
  TheLists().userFolder = folder ? folder : u"";
}

void IChatFilterResetLists() {
  Lists& lists = TheLists();
  const std::u16string folder = lists.userFolder;
  lists = Lists();
  lists.userFolder = folder;
}
