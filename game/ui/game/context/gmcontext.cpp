#include "game/ui/game/context/gmcontext.h"

#include <algorithm>
#include <iterator>

#include "base/os/errdump/ederror.h"
#include "game/ui/game/context/gmmodulectx.h"
#include "game/ui/game/controls/gmctlsklistcontext.h"

namespace {

GmContext* s_context = nullptr;

void EmptyText(TArray<char16_t>* text) {
  text->SetCount(0);
  text->Push(u'\0');
}

}  // namespace

void GmContextCreate() {
  ASSERTMSG(!s_context, "!s_context");
  if (s_context)
    return;
  GmContext* context = new GmContext();
  context->heroCommanderEntries.ReserveMore(GM_HERO_COMMANDER_SLOTS);
  GmContextClear(context);
  s_context = context;
  AtnContextCreate();
  GuildContextCreate();
  HelpGuideCreate();
  ObContextCreate();
  PersonCreate();
}

void GmContextDestroy() {
  AtnContextDestroy();
  GuildContextDestroy();
  HelpGuideDestroy();
  ObContextDestroy();
  PersonDestroy();
  delete s_context;
  s_context = nullptr;
}

void GmContextReset() {
  AtnContextReset();
  GuildContextReset();
  HelpGuideReset();
  ObContextReset();
  PersonReset();
  ASSERTMSG(s_context, "s_context");
  SkillListContextReset();
  if (s_context)
    GmContextClear(s_context);
}

GmContext* GmContextGet() {
  ASSERTMSG(s_context, "s_context");
  return s_context;
}

void GmContextClear(GmContext* c) {
  std::fill(std::begin(c->skillListState), std::end(c->skillListState), 0u);
  c->heroCommanderEntries.SetCount(0);
  std::fill(std::begin(c->heroCommanderSlot), std::end(c->heroCommanderSlot), 0u);
  c->mapZoom = 1.0f;
  c->battleType = GM_BATTLE_TYPE_NONE;
  EmptyText(&c->battleNameType4);
  EmptyText(&c->battleNameType15);
  c->partySearchTab = 0;
  c->posseSelectedAgent = 0;
}
