#pragma once
// Actions of form widgets described in words, and the format scripts of
// text and choice fields. Nothing is run.

#include <vector>

#include <dovrel/pdf_annotation.h>
#include <dovrel/pdf_form.h>

#include "bytes/status.h"

class PdfValue;
class ResolvedValue;

// An action dictionary (following a reference; within holds value and
// carries the document it resolves in) described into list, then
// the actions its Next names. The trigger comes from the caller: append an
// entry with the trigger and an empty text before the call; the first
// description fills that entry and every entry of the action takes its
// trigger. An entry followed by its Next action's entries is marked
// chained, and those take its trigger. Each action object is described
// once per call and at most 32 direct Next dictionaries deep, so a chain
// that names itself ends. kOk; kSyntax for a JavaScript action whose key
// after S is not JS, a Launch whose key after S is not F, or a file
// specification whose Type is not Filespec; or the status of a script
// stream that cannot be read (the entries made stay).
Status DescribeAction(const PdfValue& value, const ResolvedValue& within, std::vector<ActionDescriptionTD>* list);
// The F action of an AA dictionary, resolved, into *out: the
// number arguments of AFNumber_Format, AFPercent_Format, AFTime_Format and
// AFSpecial_Format (a token that is no plain number, "2," for one, leaves
// its slot), the text between AFDate_FormatEx's parentheses, or the first
// word of any other script. kOk, or the status of a script stream that
// cannot be read.
Status ReadFormatScript(const ResolvedValue& action, FormatScriptTD* out);
