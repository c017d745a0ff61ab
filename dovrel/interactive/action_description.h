#pragma once
// Actions of form widgets described in words, and the format scripts of
// text and choice fields. Nothing is run.

#include <vector>

#include <dovrel/pdf_annotation.h>
#include <dovrel/pdf_form.h>

struct DocContextTD;
class PdfValue;

// An action dictionary (following a reference) described into entries
// appended to list; the first entry takes the trigger of the list's last
// entry when that one is chained. 0, 1000 for a malformed action, or a
// read failure.
int DescribeAction(DocContextTD* ctx, const PdfValue& value, std::vector<ActionDescriptionTD>* list);
// The F action of an AA dictionary (following a reference) into *out.
int ReadFormatScript(DocContextTD* ctx, const PdfValue& value, FormatScriptTD* out);
