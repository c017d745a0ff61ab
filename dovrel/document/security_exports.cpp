#include "document/export_guard.h"
#include "document/security_exports.h"

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_result.h>

#include "decode/security_handler.h"
#include "document/doc_context.h"
#include "object/object_decryption.h"

int Pdf_CheckPermission(DocContextTD* handle, int* permissions) try {
  if (handle == nullptr || permissions == nullptr) return PDF_ERR_HANDLE;
  *permissions = handle->security.encryptState != ENCRYPT_NONE ? handle->security.encryptInfo.P : 0;
  return PDF_OK;
} catch (...) {
  return CaughtExportResult();
}

int Pdf_SetSourcePassword(DocContextTD* handle, const char* password) try {
  if (handle == nullptr) return PWCLASS_NOT_APPLICABLE;
  // The handler decides how much of the password counts (32 bytes up to
  // revision 4, 127 for revision 5); it is never kept in the document.
  return ApplySourcePassword(handle, password != nullptr ? password : "");
} catch (...) {
  return CaughtExportResult();
}

int Pdf_GetThumbNailCount(DocContextTD* handle) try {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  return kThumbnailCountNone;  // the document keeps no thumbnails
} catch (...) {
  return CaughtExportResult();
}

int Pdf_GetThumbNail(DocContextTD* handle) try {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  return PDF_OK;  // the document keeps no thumbnails to deliver
} catch (...) {
  return CaughtExportResult();
}
