#pragma once
// Appearance streams of annotations and form widgets: each becomes an
// APInfoTD whose items are what the page interpreter draws from the stream,
// made without disturbing the page being read.

#include <cstdint>
#include <vector>

#include <dovrel/pdf_annotation.h>
#include <dovrel/pdf_form.h>

#include "bytes/byte_buffer.h"

struct DocContextTD;
class PdfValue;

// The N, R and D lists one AP dictionary appends to.
struct AppearanceListsTD {
  std::vector<APInfoTD>* normal = nullptr;
  std::vector<APInfoTD>* rollover = nullptr;
  std::vector<APInfoTD>* down = nullptr;
};

// Starts a new budget of decoded bytes and items for the appearances read
// from now on (one page begin, or the form read at file begin).
void ResetAppearanceBudget(DocContextTD* ctx);

// The appearance stream a value refers to, into *out (widget appearances;
// the widget is the one being read and is not changed).
int ReadAppearanceStream(DocContextTD* ctx, const PdfValue& value, WidgetTD* widget, APInfoTD* out);
// The same for an annotation appearance.
int ReadAnnotAppearanceStream(DocContextTD* ctx, const PdfValue& value, APInfoTD* out);
// An AP dictionary (following a reference): one APInfoTD appended to the
// list of each N, R and D entry.
int ReadWidgetAppearanceDict(DocContextTD* ctx, const PdfValue& value, WidgetTD* widget, AppearanceListsTD lists);
int ReadAnnotAppearanceDict(DocContextTD* ctx, const PdfValue& value, AppearanceListsTD lists);
// The N or D value of a check box or radio button: a dictionary of states
// or one stream. Appends to list; the names of the states other than Off,
// each with its slash, are appended to stateNames.
int ReadAppearanceStates(DocContextTD* ctx, const PdfValue& value, WidgetTD* widget, std::vector<APInfoTD>* list,
                         ByteBufferTD* stateNames);
// Runs decoded stream bytes through the interpreter and appends the items
// made to out.
int InterpretAppearance(DocContextTD* ctx, APInfoTD* out, const ByteBufferTD& decoded, const float bbox[4]);
