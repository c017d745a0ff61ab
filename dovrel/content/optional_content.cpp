#include "content/optional_content.h"

#include <map>
#include <memory>
#include <utility>
#include <optional>
#include <string>
#include <vector>

#include "content/content_bounds.h"
#include "content/content_context.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"

namespace {

void ReadGroupList(const PdfValue& list, std::set<int32_t>* out) {
  if (!list.IsArray()) return;
  for (const PdfValue& element : list.Items()) {
    if (out->size() >= kMaxListedGroups) return;
    if (element.IsRef() && element.AsRef().objectNumber > 0) out->insert(element.AsRef().objectNumber);
  }
}

const OptionalContentTD& DefaultConfiguration(ContentContextTD* ctx) {
  OptionalContentTD& state = ctx->doc.optionalContent;
  if (state.read) return state;
  state.read = true;
  const ObjRefTD root = ctx->file.rootRef;
  if (root.objectNumber <= 0) return state;
  const std::shared_ptr<const PdfValue> catalog = LoadObject(ctx, root);
  if (catalog == nullptr || !catalog->IsDict()) return state;
  const ResolvedValue within(catalog, catalog.get(), root, ctx);
  const ResolvedValue config =
      within.GetDict("OCProperties").GetDict("D");
  if (!config->IsDict()) return state;
  state.baseOff = config.GetName("BaseState") == "OFF";
  ReadGroupList(*config.GetArray("ON"), &state.on);
  ReadGroupList(*config.GetArray("OFF"), &state.off);
  return state;
}

bool GroupShown(const OptionalContentTD& state, int32_t objectNumber) {
  if (state.off.count(objectNumber) != 0) return false;
  if (state.on.count(objectNumber) != 0) return true;
  return !state.baseOff;
}

// A visibility expression: a group reference, or [/And|/Or|/Not operands].
// Expressions named by reference may be shared or hold themselves; each
// (object, depth) is evaluated once, so a file cannot make the walk grow
// with the number of paths through it (2^32 for [/And 7 0 R 7 0 R] in 7).
class ExpressionWalk {
 public:
  explicit ExpressionWalk(const OptionalContentTD& state) : state_(state) {}

  // written: the expression as written (a group is named by its reference).
  bool Shown(const ResolvedValue& expression, const PdfValue& written, int32_t depth) {
    if (!written.IsRef()) return Evaluate(expression, written, depth);
    const auto key = std::make_pair(written.AsRef().objectNumber, depth);
    if (const auto known = known_.find(key); known != known_.end()) return known->second;
    const bool shown = Evaluate(expression, written, depth);
    known_.emplace(key, shown);
    return shown;
  }

 private:
  bool Evaluate(const ResolvedValue& expression, const PdfValue& written, int32_t depth) {
    if (written.IsRef() && expression->IsDict()) return GroupShown(state_, written.AsRef().objectNumber);
    if (depth >= kMaxExpressionDepth || !expression->IsArray() || expression->size() == 0) return true;
    const ResolvedValue opValue = expression.At(0);
    const PdfValue& op = *opValue;
    const bool isAnd = op.IsName("And"), isOr = op.IsName("Or"), isNot = op.IsName("Not");
    if ((!isAnd && !isOr && !isNot) || expression->size() < 2) return true;
    auto operandShown = [&](size_t i) {
      const PdfValue& operand = (*expression)[i];
      return Shown(expression.Follow(operand), operand, depth + 1);
    };
    if (isNot) return !operandShown(1);
    bool any = false, all = true;
    for (size_t i = 1; i < expression->size(); ++i) {
      const bool shown = operandShown(i);
      any = any || shown;
      all = all && shown;
    }
    return isAnd ? all : any;
  }

  const OptionalContentTD& state_;
  std::map<std::pair<int32_t, int32_t>, bool> known_;
};

}  // namespace

bool OptionalContentShown(ContentContextTD* ctx, const PdfValue& oc) {
  if (ctx == nullptr || !oc.IsRef()) return true;  // groups and membership dictionaries are objects
  const ResolvedValue target = ResolveReference(ctx, oc.AsRef());
  if (!target->IsDict()) return true;
  const OptionalContentTD& state = DefaultConfiguration(ctx);
  const bool membership =
      target.Has("Type") ? target.Get("Type")->IsName("OCMD") : (target.Has("OCGs") || target.Has("VE"));
  if (!membership) return GroupShown(state, oc.AsRef().objectNumber);
  // An array is no group, whether written or by reference.
  if (const ResolvedValue expression = target.GetArray("VE"); expression->IsArray()) {
    // The configuration is fixed for the document: one walk per dictionary.
    const int32_t number = oc.AsRef().objectNumber;
    if (const auto known = state.expressionShown.find(number); known != state.expressionShown.end())
      return known->second;
    const bool shown = ExpressionWalk(state).Shown(expression, *expression, 0);
    ctx->doc.optionalContent.expressionShown.emplace(number, shown);
    return shown;
  }
  // OCGs with a policy: AnyOn when none is given; no groups, no effect.
  const ResolvedValue groups = target.Get("OCGs");
  std::vector<int32_t> members;
  // As written: a group is named by its reference.
  if (const PdfValue& written = target.Written("OCGs"); written.IsRef() && groups->IsDict()) {
    members.push_back(written.AsRef().objectNumber);
  } else if (groups->IsArray()) {
    for (const PdfValue& element : groups->Items())
      if (element.IsRef() && element.AsRef().objectNumber > 0) members.push_back(element.AsRef().objectNumber);
  }
  if (members.empty()) return true;
  size_t shown = 0;
  for (const int32_t member : members) shown += GroupShown(state, member) ? 1 : 0;
  const std::optional<std::string> policy = target.GetName("P");
  if (policy == "AllOn") return shown == members.size();
  if (policy == "AnyOff") return shown < members.size();
  if (policy == "AllOff") return shown == 0;
  return shown > 0;
}
