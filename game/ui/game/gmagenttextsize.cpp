#include "game/ui/game/gmagenttextsize.h"

#include "base/os/errdump/ederror.h"

float GmAgentTextModelGetSize(const GmAgentTextModelSize* model, GmAgentTextSizeQuery* query) {
  ASSERTMSG(model && query && query->size, "model && out.size");
  if (!model || !query || !query->size)
    return 0;
  query->size[0] = model->baseWidth * model->scale;
  query->size[1] = model->baseHeight * model->scale;
  return query->size[1];
}
