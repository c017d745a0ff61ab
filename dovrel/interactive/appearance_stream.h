#pragma once
// Appearance streams of annotations and form widgets: each becomes an
// APInfoTD whose items are what the page interpreter draws from the stream,
// made without disturbing the page being read.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <dovrel/pdf_annotation.h>
#include <dovrel/pdf_form.h>

#include "bytes/byte_buffer.h"
#include "bytes/status.h"
#include "interactive/interactive_bounds.h"

struct AppearanceBudgetTD;
struct InteractiveReadTD;
class PdfValue;

// The N, R and D lists one AP dictionary appends to.
struct AppearanceListsTD {
  std::vector<APInfoTD>* normal = nullptr;
  std::vector<APInfoTD>* rollover = nullptr;
  std::vector<APInfoTD>* down = nullptr;
};

// Starts a new budget of decoded bytes and items for the appearances read
// from now on (one page begin, or the form read at file begin).
void ResetAppearanceBudget(AppearanceBudgetTD* budget);
// Whether the budget is used up.
bool AppearanceBudgetSpent(const AppearanceBudgetTD& budget);

// The appearance stream a value refers to, into *out (widget appearances;
// the widget is the one being read and is not changed): BBox and Matrix,
// and the items of its content under its own resource scope (the current
// page number plus the stream's object number, opened only when it has
// Resources). A value that is no reference to a stream, a stream without
// Length, with a Filter that cannot be decoded or a Subtype other than
// Form give no items and kOk. A failure of the interpretation is not
// reported: the record is kept without items. Otherwise kOk or the status
// of an object that cannot be reached, a bad Length, decryption or decoding.
Status ReadAppearanceStream(const InteractiveReadTD* ctx, const PdfValue& value, WidgetTD* widget, APInfoTD* out);
// The same for an annotation appearance; its resource scope (the current
// object number plus the page count plus one) is opened in any case, and
// its Resources are read even when read before.
Status ReadAnnotAppearanceStream(const InteractiveReadTD* ctx, const PdfValue& value, APInfoTD* out);
// An AP dictionary (following a reference): one APInfoTD (offState 0)
// appended to the list of each N, R and D entry, in file order. The first
// failing read is returned; its record is not appended.
Status ReadWidgetAppearanceDict(const InteractiveReadTD* ctx, const PdfValue& value, WidgetTD* widget,
                                AppearanceListsTD lists);
Status ReadAnnotAppearanceDict(const InteractiveReadTD* ctx, const PdfValue& value, AppearanceListsTD lists);
// The N or D value of a check box or radio button: a dictionary of states
// or one stream (following a reference). Appends to list, offState 1 for
// the Off state and 0 for the others, whose names, each with its slash and
// no separator, are appended to stateNames (may be null). kNotApplicable
// for a state name longer than kMaxAppearanceStateName; a failing stream
// read is returned.
Status ReadAppearanceStates(const InteractiveReadTD* ctx, const PdfValue& value, WidgetTD* widget,
                            std::vector<APInfoTD>* list, ByteBufferTD* stateNames);
