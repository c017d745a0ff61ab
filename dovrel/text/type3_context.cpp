#include "text/type3_context.h"

#include "document/doc_context.h"
#include "document/page_state.h"

void Type3ContextDeleter::operator()(DocContextTD* sub) const {
  if (sub == nullptr) return;
  ReleasePage(sub);  // a sub-context shares the fonts: its page end leaves them
  delete sub;
}
