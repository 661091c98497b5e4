// Inside the template store: the user folder tests point elsewhere (null:
// the user folder).
#pragma once

void IAccountTemplateSetUserFolder(const char16_t* folder);
