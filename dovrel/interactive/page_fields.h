#pragma once
// The form fields of a page begun with PAGEOPT_WIDGETS: which fields have a
// widget on the page, their order, their texts converted once per document,
// and the page's widgets brought first.

#include <cstdint>
#include <unordered_set>
#include <vector>

#include <dovrel/pdf_annotation.h>
#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_form.h>

#include "bytes/status.h"

struct InteractiveReadTD;

// The references of the page's annotations, for the test whether a widget
// without P lies on the page (a page may hold thousands).
class PageAnnotationRefsTD {
 public:
  // Throws std::bad_alloc as the standard containers do.
  void Fill(const std::vector<AnnotEntryTD>& annotations);
  [[nodiscard]] bool Has(const ObjRefTD& ref) const { return refs_.count(Key(ref)) != 0; }

 private:
  static uint64_t Key(const ObjRefTD& ref) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(ref.objectNumber)) << 32) |
           static_cast<uint32_t>(ref.generation);
  }
  std::unordered_set<uint64_t> refs_;
};

// Appends to the page's field list each field with a widget on the page
// (a field once per widget that has no P, a radio group once), each with
// an order entry. kOk or kNoMemory.
Status CollectPageFields(const InteractiveReadTD* ctx, const ObjRefTD& pageRef);
bool PageFieldListContains(const std::vector<int32_t>& pageFields, int32_t field);
// Sorts list[first..last] (indices into fields) top to bottom, then left to
// right.
void SortPageFields(const std::vector<FormFieldTD>& fields, std::vector<int32_t>* list, int32_t first, int32_t last);
// rect[0] the left edge and rect[3] the top edge of the field's first widget
// (a signature's own); the others 0.
void GetFieldSortRect(const FormFieldTD& field, float rect[4]);
// Converts the texts of the page's fields through their DA fonts, each
// field once per document. A field whose DA font the document lacks is
// left as read; the others are still converted. kOk or kNoMemory.
Status ResolveFieldFonts(const InteractiveReadTD* ctx);
// Brings the widgets of the open page to the front of the field's list,
// in the order they had.
void KeepPageWidgets(const InteractiveReadTD* ctx, FormFieldTD* field);
