/*
 * Counts a page's content work by kind against separate bounds; the first charge to pass its bound
 * sets one shared flag that refuses every later charge, whatever its kind.
 */
#include "content/content_budget.h"

#include "document/doc_context.h"

namespace {

bool Charge(DocContextTD* ctx, int64_t ContentBudgetTD::*counter, int64_t amount,
            int64_t ContentBudgetBoundsTD::*boundOf) {
  ContentBudgetTD& budget = ctx->doc.contentBudget;
  const int64_t bound = budget.bounds.*boundOf;
  if (budget.spent) return false;
  if (amount < 0) amount = 0;
  // Compared by subtraction so that a huge amount cannot overflow the sum. With bound 100 and
  // counter 90, 10 more gives 100 and passes; 20 more stores 101 and spends the budget.
  budget.*counter = budget.*counter > bound - amount ? bound + 1 : budget.*counter + amount;
  if (budget.*counter > bound) budget.spent = true;
  return !budget.spent;
}

}  // namespace

void ResetContentBudget(DocContextTD* ctx) {
  ContentBudgetTD fresh;
  // Bounds set earlier must outlast the reset.
  fresh.bounds = ctx->doc.contentBudget.bounds;
  ctx->doc.contentBudget = fresh;
}

void SetContentBudgetBounds(DocContextTD* ctx, const ContentBudgetBoundsTD& bounds) {
  // Leaves counters and the spent flag as they are.
  ctx->doc.contentBudget.bounds = bounds;
}

bool ContentBudgetSpent(const DocContextTD* ctx) { return ctx->doc.contentBudget.spent; }

bool ChargeContentOperator(DocContextTD* ctx) {
  return Charge(ctx, &ContentBudgetTD::operators, 1, &ContentBudgetBoundsTD::operators);
}

bool ChargeContentForm(DocContextTD* ctx) { return Charge(ctx, &ContentBudgetTD::forms, 1, &ContentBudgetBoundsTD::forms); }

bool ChargeContentBytes(DocContextTD* ctx, int64_t bytes) {
  return Charge(ctx, &ContentBudgetTD::contentBytes, bytes, &ContentBudgetBoundsTD::contentBytes);
}

bool ChargeContentItem(DocContextTD* ctx) { return Charge(ctx, &ContentBudgetTD::items, 1, &ContentBudgetBoundsTD::items); }
