/*
 * Tracks by a depth count whether the stream's current content is hidden, and looks up whether a
 * named section hides.
 */
#include "content/marked_content.h"

#include "content/content_context.h"
#include "content/optional_content.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"

void MarkedContentTD::Begin(bool hides) {
  if (depth == INT64_MAX) return;  // far beyond any operator budget
  depth += 1;
  if (hides && hiddenFrom < 0) hiddenFrom = depth;
}

void MarkedContentTD::End() {
  if (depth <= 0) return;
  // Compared before the decrement: with hiddenFrom 2, the end at depth 3 leaves it set and the one
  // at depth 2 clears it.
  if (hiddenFrom == depth) hiddenFrom = -1;
  depth -= 1;
}

MarkedContentScope::MarkedContentScope(MarkedContentTD& marked) : marked_(marked), saved_(marked) {
  marked_ = MarkedContentTD();
  // Taken from the saved copy, since marked_ has just been reset.
  marked_.hiddenOutside = saved_.Hidden();
}

MarkedContentScope::~MarkedContentScope() { marked_ = saved_; }

bool OptionalSectionHides(ContentContextTD* ctx, std::string_view name) {
  const ResolvedValue properties = ctx->interp.resources.GetDict("Properties");
  if (!properties->IsDict() || !properties.Has(name)) return false;
  // As written: the group or membership dictionary is named by its object.
  return !OptionalContentShown(ctx, properties.Written(name));
}
