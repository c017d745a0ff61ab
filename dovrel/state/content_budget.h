#pragma once
// The work one page's content may cost: operators run, forms entered, bytes
// of content interpreted and items made, counted together over the page, its
// forms, pattern cells, Type3 glyph procedures and appearances. A file can
// nest forms so that a few kilobytes ask for 2^40 form runs; past any bound
// the content ends where it is and the page keeps what it has.
//
// The same four amounts are summed over the whole document, from its open
// to its close, against bounds that grow with the file's size: pages that
// share one costly content (a thousand pages drawing that form tree) are
// no longer each a page's worth of work. Once the document's work is spent
// every page after it ends at once, empty.

#include <cstdint>

#include "state/state_bounds.h"

// No bound: far from overflow however counters and amounts add up.
constexpr int64_t kUnboundedWork = INT64_MAX / 4;

struct ContentBudgetBoundsTD {
  int64_t operators = kPageOperatorBudget;
  int64_t forms = kPageFormBudget;
  int64_t contentBytes = kPageContentByteBudget;
  int64_t items = kPageItemBudget;
};

// What the open page has used so far; lives in the document's group so that
// Type3 glyph sub-contexts count into the page that reads their font.
// Which bound ended the work, once one did.
enum class BudgetBoundTD : uint8_t {
  kNone,
  kPage,      // one of the open page's own bounds
  kDocument,  // one of the document's bounds (the file's size decides them)
};

struct ContentBudgetTD {
  int64_t operators = 0;
  int64_t forms = 0;
  int64_t contentBytes = 0;
  int64_t items = 0;
  bool spent = false;  // some bound was passed: no more content runs on the page
  BudgetBoundTD spentBy = BudgetBoundTD::kNone;  // which, while spent
  ContentBudgetBoundsTD bounds{};  // kept from page to page
  int64_t textRuns = kPageTextRunBudget;  // runs the page keeps; kept from page to page
  // The document's: every page's work so far, and its bounds (set at open
  // from the file's size).
  ContentBudgetBoundsTD documentUsed{0, 0, 0, 0};
  ContentBudgetBoundsTD documentBounds{kUnboundedWork, kUnboundedWork, kUnboundedWork, kUnboundedWork};
};

// Starts a fresh budget (at page begin); the bounds and the document's work
// stay. A document whose work is spent begins its page spent.
void ResetContentBudget(ContentBudgetTD& budget);
// Sets the document's bounds for a file of fileBytes bytes: one page's
// budget and more for each byte (a size that cannot be learnt counts as
// none).
void SetDocumentContentBounds(ContentBudgetTD& budget, int64_t fileBytes);
// Whether the open page's content must stop.
[[nodiscard]] inline bool ContentBudgetSpent(const ContentBudgetTD& budget) { return budget.spent; }
// Which bound stopped it (kNone while the work may go on); the document's
// when both were passed by the same charge.
[[nodiscard]] inline BudgetBoundTD ContentBudgetSpentBy(const ContentBudgetTD& budget) { return budget.spentBy; }
// Each counts one unit (or n bytes) and answers whether the work may go on;
// the call that passes a bound (the page's or the document's) marks the
// budget spent.
bool ChargeContentOperator(ContentBudgetTD& budget);
bool ChargeContentForm(ContentBudgetTD& budget);
bool ChargeContentBytes(ContentBudgetTD& budget, int64_t bytes);
bool ChargeContentItem(ContentBudgetTD& budget);
// Content bytes that may still be charged before a bound (the page's or the
// document's) is passed; 0 once the budget is spent.
[[nodiscard]] int64_t ContentBytesLeft(const ContentBudgetTD& budget);
// How many decoded bytes a content stream read now needs (as a decoder's
// bound): one past what may still be charged after `pending` bytes, so that
// a stream which inflates beyond it costs no more, and the charge of what
// was decoded names the cut.
[[nodiscard]] int32_t ContentDecodeMost(const ContentBudgetTD& budget, int64_t pending = 0);
// Bytes decoded for the document as a whole (an object stream, decoded once
// for all its objects): counted against the document's content bytes only,
// not the open page's. Whether the work may go on; past the document's
// bound the budget is spent.
bool ChargeDocumentBytes(ContentBudgetTD& budget, int64_t bytes);
// Bytes a resource shared by pages (a font program) may still decode for the
// document: what keeps its work under half its content-byte bound, so that
// costly resources never leave the pages' content without room.
[[nodiscard]] int64_t ResourceBytesLeft(const ContentBudgetTD& budget);
