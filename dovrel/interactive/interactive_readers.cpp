/*
 * Reading the interactive form does nothing here and reports success.
 */
#include "interactive/interactive_readers.h"

#include <dovrel/pdf_result.h>

int ReadAcroForm(DocContextTD* /*ctx*/) { return PDF_OK; }
