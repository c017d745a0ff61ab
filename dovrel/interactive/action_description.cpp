#include "interactive/action_description.h"

#include <dovrel/pdf_result.h>

int DescribeAction(DocContextTD*, const PdfValue&, std::vector<ActionDescriptionTD>*) { return PDF_OK; }
int ReadFormatScript(DocContextTD*, const PdfValue&, FormatScriptTD*) { return PDF_OK; }
