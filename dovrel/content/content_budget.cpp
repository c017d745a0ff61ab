#include "content/content_budget.h"

#include "document/doc_context.h"

namespace {

bool Charge(DocContextTD* ctx, int64_t ContentBudgetTD::*counter, int64_t amount, int64_t bound) {
  ContentBudgetTD& budget = ctx->doc.contentBudget;
  if (budget.spent) return false;
  if (amount < 0) amount = 0;
  budget.*counter = budget.*counter > bound - amount ? bound + 1 : budget.*counter + amount;
  if (budget.*counter > bound) budget.spent = true;
  return !budget.spent;
}

}  // namespace

void ResetContentBudget(DocContextTD* ctx) { ctx->doc.contentBudget = ContentBudgetTD{}; }

bool ContentBudgetSpent(const DocContextTD* ctx) { return ctx->doc.contentBudget.spent; }

bool ChargeContentOperator(DocContextTD* ctx) {
  return Charge(ctx, &ContentBudgetTD::operators, 1, kPageOperatorBudget);
}

bool ChargeContentForm(DocContextTD* ctx) { return Charge(ctx, &ContentBudgetTD::forms, 1, kPageFormBudget); }

bool ChargeContentBytes(DocContextTD* ctx, int64_t bytes) {
  return Charge(ctx, &ContentBudgetTD::contentBytes, bytes, kPageContentByteBudget);
}

bool ChargeContentItem(DocContextTD* ctx) { return Charge(ctx, &ContentBudgetTD::items, 1, kPageItemBudget); }
