/*
 * Meters the work of interpreting page content against two sets of bounds at once, one for the
 * current page and one for the whole document. Each charge adds to a counter and answers whether
 * work may go on; the first overrun sets `spent`, which makes later page charges fail until a
 * reset. SetDocumentContentBounds scales the document's bounds with the file size, and
 * ResetContentBudget starts a page while carrying the document's use forward.
 */
#include "state/content_budget.h"

#include <algorithm>

namespace {

// Adds amount (>= 0) to counter, which stops one past bound; whether it is
// still within bound.
bool Add(int64_t& counter, int64_t amount, int64_t bound) {
  // Comparing with bound - amount avoids overflow in the sum. With bound 10 and counter 8, adding
  // 2 gives 10 and passes; adding 5 gives 11 and fails.
  counter = counter > bound - amount ? bound + 1 : counter + amount;
  return counter <= bound;
}

bool Charge(ContentBudgetTD& budget, int64_t ContentBudgetTD::*counter, int64_t amount,
            int64_t ContentBudgetBoundsTD::*kind) {
  if (budget.spent) return false;
  if (amount < 0) amount = 0;
  amount = amount < kUnboundedWork ? amount : kUnboundedWork;
  // Both counters are charged before either result is tested, so a page overrun still counts
  // towards the document. If both overrun, the document is named.
  const bool page = Add(budget.*counter, amount, budget.bounds.*kind);
  const bool document = Add(budget.documentUsed.*kind, amount, budget.documentBounds.*kind);
  if (!page || !document) {
    budget.spent = true;
    budget.spentBy = document ? BudgetBoundTD::kPage : BudgetBoundTD::kDocument;
  }
  return !budget.spent;
}

// bound + perKiloByte * bytes / 1000, no larger than kUnboundedWork.
int64_t GrownBound(int64_t bound, int64_t perKiloByte, int64_t bytes) {
  if (bytes <= 0) return bound;
  // Dividing here keeps the product below from overflowing.
  if (bytes > (kUnboundedWork - bound) / perKiloByte) return kUnboundedWork;
  return bound + perKiloByte * bytes / 1000;
}

}  // namespace

void ResetContentBudget(ContentBudgetTD& budget) {
  ContentBudgetTD fresh;
  fresh.bounds = budget.bounds;
  fresh.textRuns = budget.textRuns;
  fresh.documentUsed = budget.documentUsed;
  fresh.documentBounds = budget.documentBounds;
  const ContentBudgetBoundsTD& used = fresh.documentUsed;
  const ContentBudgetBoundsTD& bounds = fresh.documentBounds;
  // An exhausted document stays spent on the new page, whereas a page overrun is forgotten. A
  // counter exactly at its bound is still within it.
  fresh.spent = used.operators > bounds.operators || used.forms > bounds.forms ||
                used.contentBytes > bounds.contentBytes || used.items > bounds.items;
  if (fresh.spent) fresh.spentBy = BudgetBoundTD::kDocument;
  budget = fresh;
}

void SetDocumentContentBounds(ContentBudgetTD& budget, int64_t fileBytes) {
  budget.documentBounds.operators = GrownBound(kPageOperatorBudget, kOperatorsPerKiloByte, fileBytes);
  budget.documentBounds.forms = GrownBound(kPageFormBudget, kFormsPerKiloByte, fileBytes);
  budget.documentBounds.contentBytes = GrownBound(kPageContentByteBudget, kContentBytesPerKiloByte, fileBytes);
  budget.documentBounds.items = GrownBound(kPageItemBudget, kItemsPerKiloByte, fileBytes);
}

bool ChargeContentOperator(ContentBudgetTD& budget) {
  return Charge(budget, &ContentBudgetTD::operators, 1, &ContentBudgetBoundsTD::operators);
}

bool ChargeContentForm(ContentBudgetTD& budget) {
  return Charge(budget, &ContentBudgetTD::forms, 1, &ContentBudgetBoundsTD::forms);
}

bool ChargeContentBytes(ContentBudgetTD& budget, int64_t bytes) {
  return Charge(budget, &ContentBudgetTD::contentBytes, bytes, &ContentBudgetBoundsTD::contentBytes);
}

bool ChargeDocumentBytes(ContentBudgetTD& budget, int64_t bytes) {
  // The page's own bounds do not decide: the bytes serve every page.
  bytes = bytes < 0 ? 0 : (bytes < kUnboundedWork ? bytes : kUnboundedWork);
  // `spent` is not consulted first, so bytes are counted, and true can be returned, even after a
  // page overrun.
  if (Add(budget.documentUsed.contentBytes, bytes, budget.documentBounds.contentBytes)) return true;
  budget.spent = true;
  budget.spentBy = BudgetBoundTD::kDocument;
  return false;
}

int64_t ResourceBytesLeft(const ContentBudgetTD& budget) {
  // Resources may use only the first half of the document's bound: of 1000 bytes with 300 used,
  // 200 are left.
  return std::max<int64_t>(budget.documentBounds.contentBytes / 2 - budget.documentUsed.contentBytes, 0);
}

int64_t ContentBytesLeft(const ContentBudgetTD& budget) {
  if (budget.spent) return 0;
  const int64_t page = budget.bounds.contentBytes - budget.contentBytes;
  const int64_t document = budget.documentBounds.contentBytes - budget.documentUsed.contentBytes;
  return std::max<int64_t>(std::min(page, document), 0);
}

int32_t ContentDecodeMost(const ContentBudgetTD& budget, int64_t pending) {
  const int64_t room = std::max<int64_t>(ContentBytesLeft(budget) - std::max<int64_t>(pending, 0), 0);
  // The extra byte lets an overrun show: with 100 left and 30 pending the limit is 71, and a full
  // decode then fails its charge.
  return static_cast<int32_t>(std::min<int64_t>(room + 1, INT32_MAX));
}

bool ChargeContentItem(ContentBudgetTD& budget) {
  return Charge(budget, &ContentBudgetTD::items, 1, &ContentBudgetBoundsTD::items);
}
