// The caller's choice of form XObjects to skip.

#include <dovrel/pdf_content.h>
#include <dovrel/pdf_result.h>

#include "content/form_xobject.h"
#include "document/doc_context.h"
#include "document/export_guard.h"

int Pdf_SetFormXObjectExclusion(DocContextTD* handle, const char16_t* application, const char16_t* privateKey,
                                const char16_t* privateValue) try {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  // The choice is kept in the handle's own state, so it outlasts this call and applies to this
  // document alone.
  FormExclusionTD& ex = handle->interp.formExclusion;
  // The pointers are passed on without a null check, which leaves null to CopyFormString.
  CopyFormString(ex.application, application);
  CopyFormString(ex.privateKey, privateKey);
  CopyFormString(ex.privateValue, privateValue);
  return PDF_OK;
} catch (...) {
  return CaughtExportResult();
}
