#include "interactive/interactive_readers.h"

#include <dovrel/pdf_result.h>

int ReadAcroForm(DocContextTD* /*ctx*/) { return PDF_OK; }

int ReadOutlineTree(DocContextTD* /*ctx*/, int32_t /*objectNumber*/, int32_t /*generation*/,
                    OutlineVisitListTD* /*visited*/, int32_t* /*counter*/) {
  return PDF_OK;
}
