#include "document/doc_lifecycle.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "decode/security_handler.h"
#include "document/catalog.h"
#include "document/doc_context.h"
#include "document/doc_release.h"
#include "document/export_guard.h"
#include "document/ocr_extension.h"
#include "bytes/status.h"
#include "object/object_decryption.h"
#include "object/headerless_file.h"
#include "object/source_buffer.h"
#include "object/stream_data.h"
#include "object/tokenizer.h"
#include "object/xref_loader.h"
#include "object/xref_rebuild.h"
#include "text/font_memory.h"
#include "text/standard_fonts.h"
#include "text/text_converter.h"

static_assert(static_cast<int>(ENCRYPT_NONE) == 0 && static_cast<int>(ENCRYPT_NEEDS_PASSWORD) == 1 &&
                  static_cast<int>(ENCRYPT_OPEN) == 2,
              "encryption states as exported");

namespace {

// 2.0 files are read with the syntax they share with 1.7 (what is new in
// 2.0, its encryption among it, is not read).
const char* const kHeaderVersions[] = {"2.0", "1.7", "1.6", "1.5", "1.4", "1.3", "1.2", "1.1", "1.0"};

// An empty cross-reference table and object cache, one default graphics
// state, no font table yet.
void InitDocumentDefaults(DocContextTD* ctx);

// Empties the second file identifier and the information texts (not the
// version), clears the Root and Info references, current page and page count.
void ResetDocumentStrings(DocContextTD* ctx);

// The header scan from `start`: CheckPdfHeader's answers.
Status FindPdfHeader(FileContextTD* ctx, std::istream* stream, int64_t start);

// A NUL-terminated copy of a fixed field, never reading past it.
std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Pdf_FileOpen with the context handed back through *made (null when none
// was made).
Status OpenDocument(std::istream* callerStream, DocContextTD** made, const FileOpenOptionTD* options,
                    int* encryptState) {
  *made = nullptr;
  DocContextTD* ctx = new (std::nothrow) DocContextTD();
  if (ctx == nullptr) return Status::kNoMemory;
  *made = ctx;
  // Everything is read through a buffer that keeps the bytes it has read:
  // the readers seek constantly, and the caller's buffer (a file's) would
  // be dropped and read again on each seek.
  ctx->doc.sourceStream.reset(new (std::nothrow) CSourceStream(*callerStream));
  if (ctx->doc.sourceStream == nullptr) return Status::kNoMemory;
  std::istream* const source = ctx->doc.sourceStream.get();

  ctx->doc.ocrLoaded = 0;
  ctx->doc.openOptions = *options;
  ctx->doc.openOptions.encodingName[sizeof ctx->doc.openOptions.encodingName - 1] = '\0';
  ctx->doc.openOptions.languageName[sizeof ctx->doc.openOptions.languageName - 1] = '\0';
  ctx->doc.languageName = FieldText(options->languageName, sizeof options->languageName);
  ctx->doc.encodingName = FieldText(options->encodingName, sizeof options->encodingName);

  ctx->file.streamStack[static_cast<int32_t>(ctx->file.streamStack.size())] = StreamEntryTD{source, nullptr};
  InitDocumentDefaults(ctx);
  ResetEncryptInfo(ctx);
  ResetDocumentStrings(ctx);
  ctx->reading.input = source;
  // The work the document may cause grows with its size.
  SetDocumentContentBounds(ctx->doc.contentBudget, StreamSize(source));
  SetFontMemoryBound(ctx->text.fontMemory, StreamSize(source));

  Status r = CheckPdfHeader(ctx, source);
  if (!Ok(r)) return r;
  const Status loaded = LoadCrossReference(ctx);
  // Memory running out says nothing of the table: a rebuilt one would
  // stand for the whole document without what the loader was reading.
  if (loaded == Status::kNoMemory) return loaded;
  if (!Ok(loaded)) {
    // Also answers 0 when the second reader finds the table sound: the
    // loader's failure then lay outside it (a bad trailer value) and the
    // table read so far is kept.
    r = RebuildCrossReference(ctx, source, REBUILD_AT_OPEN);
    if (!Ok(r)) return r;
  }
  r = CreateStandardFonts(ctx->text.fonts);
  if (!Ok(r)) return r;

  if (ctx->security.encryptState == ENCRYPT_NONE) return Status::kOk;
  if (encryptState != nullptr) *encryptState = ctx->security.encryptState;
  // No password opens it: said at once, not as a wrong password later.
  if (IsUnsupportedRevision(ctx->security.encryptInfo)) return Status::kEncryptRevision;
  return StatusOfCode(RestrictionResult(ctx->security.encryptInfo.P));
}

// OpenDocument, also when a read throws (a stream over a folder fails so):
// the context made so far is still handed back, for the close to destroy.
Status OpenDocumentCaught(std::istream* source, DocContextTD** made, const FileOpenOptionTD* options,
                          int* encryptState) {
  try {
    return OpenDocument(source, made, options, encryptState);
  } catch (...) {
    return CaughtExportStatus();
  }
}

}  // namespace

int RestrictionResult(int32_t permissions) {
  const uint32_t p = static_cast<uint32_t>(permissions);
  int32_t mask = 0;
  for (const int32_t bit : {RESTRICT_PRINT, RESTRICT_MODIFY, RESTRICT_COPY, RESTRICT_ANNOTATE}) {
    if ((p & static_cast<uint32_t>(bit)) == 0) mask |= bit;
  }
  if (mask != 0) return PDF_RESTRICTED + mask;
  return (p & 0xF00u) != 0xF00u ? PDF_RESTRICTED : PDF_OK;
}

namespace {

void InitDocumentDefaults(DocContextTD* ctx) {
  ResetXrefTable(&ctx->file.xrefTable);
  ctx->file.freedObjects.clear();
  ctx->file.objectCache.Clear();
  ctx->file.objectStreams.Clear();
  ctx->interp.graphicsStack.states.clear();
  ctx->interp.graphicsStack.states.emplace_back();
  ctx->interp.graphicsStack.index = 0;
  // The font table is made by its first Pdf_MakeFontTblData.
  std::free(ctx->doc.fontTable.entries);
  ctx->doc.fontTable = FontTblTD{};
}

void ResetDocumentStrings(DocContextTD* ctx) {
  ctx->file.secondFileId.clear();
  InfoDicTD& info = ctx->file.infoDic;
  for (char16_t* text : {info.Author, info.Creator, info.Producer, info.Title, info.Subject, info.Keywords})
    text[0] = 0;
  info.CreationDate[0] = '\0';
  info.ModDate[0] = '\0';
  ctx->file.rootRef = ObjRefTD{};
  ctx->file.infoRef = ObjRefTD{};
  ctx->doc.currentPage = 0;
  ctx->doc.pageCount = 0;
}

}  // namespace

Status CheckPdfHeader(FileContextTD* ctx, std::istream* stream) {
  const int64_t start = TellStream(stream);
  if (start < 0) return Status::kRead;
  const Status s = FindPdfHeader(ctx, stream, start);
  if (s != Status::kNoHeader && s != Status::kRead) return s;
  if (!ReadsAsHeaderlessPdf(stream, start)) return s;
  // No version: the rebuild knows then that there is no header to find.
  ctx->file.headerOffset = 0;
  std::memset(ctx->file.infoDic.version, 0, sizeof ctx->file.infoDic.version);
  return Status::kOk;
}

namespace {

Status FindPdfHeader(FileContextTD* ctx, std::istream* stream, int64_t start) {
  int64_t position = start;
  for (;;) {
    char c = 0;
    if (!Ok(ReadStreamChar(stream, &c))) return Status::kRead;
    ++position;  // the position after the byte
    if (c != '%') {
      if (position > kMaxHeaderOffset) return Status::kNoHeader;
      continue;
    }
    if (position > kMaxHeaderOffset + 1) return Status::kNoHeader;
    // The '%' and the seven bytes after it.
    char header[8] = {};
    header[0] = '%';
    if (!Ok(ReadStreamBlock(header + 1, 1, 7, stream))) return Status::kRead;
    if (std::memcmp(header, "%PDF-", 5) != 0) {
      position += 7;  // another comment: scanning goes on after it
      continue;
    }
    const int64_t offset = position - 1;
    ctx->file.headerOffset = static_cast<int32_t>(offset);
    for (const char* version : kHeaderVersions) {
      if (std::memcmp(header + 5, version, 3) == 0) {
        std::memset(ctx->file.infoDic.version, 0, sizeof ctx->file.infoDic.version);
        std::memcpy(ctx->file.infoDic.version, version, 3);
        return Status::kOk;
      }
    }
    return Status::kVersion;
  }
}

}  // namespace

int Pdf_FileOpen(std::istream* source, DocContextTD** handle, const FileOpenOptionTD* options,
                 int* encryptState) try {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  if (source == nullptr || options == nullptr) {
    *handle = nullptr;
    return PDF_ERR_HANDLE;
  }
  DocContextTD* made = nullptr;
  const Status r = OpenDocumentCaught(source, &made, options, encryptState);
  if (made != nullptr) *handle = made;  // stored also when a later step failed
  return ToPdfResult(r);
} catch (...) {
  return CaughtExportResult();
}

int Pdf_FileOpenFilename(const char* path, DocContextTD** handle, const FileOpenOptionTD* options,
                         int* encryptState) try {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  if (path == nullptr || options == nullptr) {
    *handle = nullptr;
    return PDF_ERR_HANDLE;
  }
  // A path that cannot be opened leaves the stream failed: the header check answers 1002.
  auto* file = new (std::nothrow) std::ifstream(path, std::ios::in | std::ios::binary);
  if (file == nullptr) return PDF_ERR_NOMEMORY;
  DocContextTD* made = nullptr;
  const Status r = OpenDocumentCaught(file, &made, options, encryptState);
  if (made == nullptr) {
    delete file;
    return ToPdfResult(r);
  }
  // Whatever the result, the document keeps the stream it reads until it is closed.
  made->doc.ownedStream = file;
  *handle = made;
  return ToPdfResult(r);
} catch (...) {
  return CaughtExportResult();
}

int Pdf_FileBegin(DocContextTD* handle, const char* password) try {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  DocContextTD* ctx = handle;
  if (ctx->reading.input == nullptr) return PDF_ERR_READ;
  SeekStream(ctx->reading.input, 16, 0);
  if (ctx->security.encryptState > 0) {
    // Cut to the buffer (254 bytes and a NUL); null keeps the one held.
    SetEncryptPassword(ctx->security.encryptInfo, password);
    const int r = ToPdfResult(AuthenticateDocument(ctx, ctx->security.encryptInfo, ctx->security.encryptState));
    if (r != PDF_OK) return r;
  }
  const Status result = ReadDocumentCatalog(ctx);
  // Loaded once per document, so the one unload of Pdf_FileEnd balances it.
  if ((ctx->doc.openOptions.optionBits & OPENOPT_OCR) != 0 && ctx->doc.ocrLoaded == 0) {
    ctx->doc.ocrLoaded = LoadOcrExtension() ? 1 : 0;
    if (ctx->doc.ocrLoaded == 1) OcrInitialize();
  }
  ctx->doc.currentPage = 0;
  ctx->page.orderMap.clear();
  return ToPdfResult(result);
} catch (...) {
  return CaughtExportResult();
}

int Pdf_FileEnd(DocContextTD* handle) try {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  DocContextTD* ctx = handle;
  if (ctx->doc.dataReleased) return PDF_OK;  // ended before: nothing is released twice
  CloseTextConverter(&ctx->text.textConverter);
  ReleaseDocumentData(ctx);
  if (ctx->doc.ocrLoaded != 0) {
    OcrImagePageAnalyzeEnd();
    OcrFinish();
    UnloadOcrExtension();
  }
  return PDF_OK;
} catch (...) {
  return CaughtExportResult();
}

int Pdf_FileClose(DocContextTD* handle) try {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  DocContextTD* ctx = handle;
  // A document closed without being ended (a failed open, say) is ended
  // here, so nothing it read is left behind.
  Pdf_FileEnd(ctx);
  WipeEncryptSecrets(ctx->security.encryptInfo);
  std::istream* owned = ctx->doc.ownedStream;
  delete ctx;
  delete owned;
  return PDF_OK;
} catch (...) {
  return CaughtExportResult();
}
