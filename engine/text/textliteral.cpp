#include "engine/text/textliteral.h"

const char16_t* TextEncodeLiteral(const TextLiteralRequest& request) {
  const bool withheld = request.withhold && request.withhold();
  return TextResolveParams(request.coded, request.kindFirst, request.kindLast,
                           withheld ? nullptr : request.lookup);
}
