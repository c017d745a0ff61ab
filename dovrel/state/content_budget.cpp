#include "state/content_budget.h"

namespace {

bool Charge(ContentBudgetTD& budget, int64_t ContentBudgetTD::*counter, int64_t amount,
            int64_t ContentBudgetBoundsTD::*boundOf) {
  const int64_t bound = budget.bounds.*boundOf;
  if (budget.spent) return false;
  if (amount < 0) amount = 0;
  budget.*counter = budget.*counter > bound - amount ? bound + 1 : budget.*counter + amount;
  if (budget.*counter > bound) budget.spent = true;
  return !budget.spent;
}

}  // namespace

void ResetContentBudget(ContentBudgetTD& budget) {
  ContentBudgetTD fresh;
  fresh.bounds = budget.bounds;
  budget = fresh;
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

bool ChargeContentItem(ContentBudgetTD& budget) {
  return Charge(budget, &ContentBudgetTD::items, 1, &ContentBudgetBoundsTD::items);
}
