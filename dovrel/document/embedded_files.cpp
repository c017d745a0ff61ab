#include "document/embedded_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <dovrel/pdf_result.h>

#include "decode/filter_list.h"
#include "decode/security_handler.h"
#include "document/doc_context.h"
#include "document/export_guard.h"
#include "object/filter_reader.h"
#include "object/graphics_stream_reader.h"
#include "object/length_slot_guard.h"
#include "object/object_decryption.h"
#include "object/object_locator.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "bytes/status.h"
#include "object/stream_data.h"
#include "object/string_unescape.h"
#include "object/value_parser.h"

namespace {

// The embedded file's value, a stream object as parsed (object: where it
// lies), into data: its body decrypted and decoded, or, without a body or
// its length, the last literal string of the value converted as a file name.
Status ReadEmbeddedFileStream(DocContextTD* ctx, const PdfValue& value, const ObjRefTD& object, ByteBufferTD* data);

// Bytes of a file specification's name that are kept before conversion.
constexpr size_t kRawNameLimit = 256;
// Area into which a file-attachment's name is read.
constexpr int32_t kFileSpecNameArea = 1024;

// The last literal string met on a depth-first walk of value in file order
// (a stream's dictionary only); null when there is none.
const PdfValue* LastLiteralString(const PdfValue& value, int32_t depth = 0) {
  if (value.IsString()) return value.IsHexString() ? nullptr : &value;
  if (depth >= kMaxValueDepth) return nullptr;
  const PdfValue* last = nullptr;
  for (const PdfValue& item : value.Items()) {
    if (const PdfValue* found = LastLiteralString(item, depth + 1)) last = found;
  }
  return last;
}

// UTF-16 output in big-endian order when the first converter word asks for it.
bool BigEndianOutput(const DocContextTD* ctx) { return ctx->doc.openOptions.converterWord1 >= 1; }

// The /EF dictionary's embedded stream (under the first of its keys F, UF,
// DOS, Mac and Unix it holds) into data. kOk, or why the /EF reference led
// nowhere; a stream that cannot be read leaves the data empty ("no data" to
// the caller).
Status ReadEmbeddedFileEntry(DocContextTD* ctx, const ResolvedValue& ef, ByteBufferTD* data) {
  if (ef.unreached()) return ef.reach();
  static constexpr const char* kFileKeys[] = {"F", "UF", "DOS", "Mac", "Unix"};
  const auto key = std::find_if(std::begin(kFileKeys), std::end(kFileKeys), [&ef](const char* k) { return ef.Has(k); });
  if (key == std::end(kFileKeys)) return Status::kOk;
  // As written: the stream is decrypted with the number of the object that holds it.
  const PdfValue& first = ef.Written(*key);
  if (!first.IsRef() || first.AsRef().objectNumber <= 0) {
    const Status read = ReadEmbeddedFileStream(ctx, first, ef.object(), data);
    return read == Status::kEncryptRevision ? read : Status::kOk;
  }
  const std::shared_ptr<const PdfValue> file = LoadObject(ctx, first.AsRef());
  if (file == nullptr) return Status::kOk;
  // Bytes still encrypted are not the file: that is an answer of its own.
  const Status read = ReadEmbeddedFileStream(ctx, *file, first.AsRef(), data);
  return read == Status::kEncryptRevision ? read : Status::kOk;
}

// A file specification's name string as its bytes; a value in place only
// (a reference names nothing).
std::string NameBytes(const PdfValue& value) {
  if (!value.IsString()) return std::string();
  std::string bytes = value.Text();
  int32_t n = static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX));
  UnescapeUtf16String(&bytes, &n);
  bytes.resize(static_cast<size_t>(std::clamp<int64_t>(n, 0, static_cast<int64_t>(bytes.size()))));
  return bytes;
}

void AppendUnit(std::string& out, char16_t unit, bool bigEndian) {
  const char high = static_cast<char>(unit >> 8);
  const char low = static_cast<char>(unit & 0xFF);
  if (bigEndian) {
    out.push_back(high);
    out.push_back(low);
  } else {
    out.push_back(low);
    out.push_back(high);
  }
}

}  // namespace

Status ReadEmbeddedFile(DocContextTD* ctx, const EmbeddedFileKeyTD* key, EmbeddedFileDataTD* data) {
  if (key == nullptr || key->key == nullptr || key->length <= 0) return Status::kNoKey;
  const std::string name(reinterpret_cast<const char*>(key->key), static_cast<size_t>(key->length));
  const auto& byKey = ctx->doc.embeddedFileNames.byKey;
  const auto equal = byKey.find(name);
  if (equal == byKey.end() || equal->second.empty()) return Status::kNoKey;
  // An index past the equal keys takes the last.
  const size_t last = equal->second.size() - 1;
  const EmbeddedFileSpecTD& fileSpec = equal->second[key->index > 0 ? std::min(static_cast<size_t>(key->index), last) : 0];

  Status reached = Status::kOk;
  // One written in place in the tree reads as the same dictionary by reference.
  const std::shared_ptr<const PdfValue> body =
      fileSpec.inPlace != nullptr ? fileSpec.inPlace : LoadObject(ctx, fileSpec.object, &reached);
  if (!Ok(reached)) return reached;
  const ResolvedValue spec = body != nullptr ? ResolvedValue(body, body.get(), fileSpec.object, ctx) : ResolvedValue();
  // The /UF names the file when it is not empty, else the /F.
  size_t nameLength = 0;
  if (spec->IsDict()) {
    std::string name = NameBytes(*spec.Get("UF"));
    if (name.empty()) name = NameBytes(*spec.Get("F"));
    nameLength = name.copy(data->fileName, kRawNameLimit);
    const Status r = ReadEmbeddedFileEntry(ctx, spec.Get("EF"), data->data.get());
    if (!Ok(r)) return r;
  }

  OwnedByteBuffer converted;
  const Status r = ConvertFileNameToUtf16(ctx, std::string(data->fileName, nameLength), converted.get());
  int32_t written = 0;
  if (Ok(r) && converted->length > 0 && converted->data[0] != 0) {
    written = converted->length < static_cast<int32_t>(sizeof data->fileName) - 1
                  ? converted->length
                  : static_cast<int32_t>(sizeof data->fileName) - 1;
    std::memcpy(data->fileName, converted->data, static_cast<size_t>(written));
    data->fileName[written] = '\0';
  }
  ctx->reading.streamLength = written;
  return r;
}

namespace {

// The crypt filter an embedded file's data are under: the one its own
// Crypt filter names (Identity when it names none), else the document's
// filter for embedded files, else its stream filter.
std::string EmbeddedFileCryptFilter(DocContextTD* ctx, const EncryptInfoTD& block, const PdfValue& stream) {
  const ResolvedValue dict(nullptr, &stream, ObjRefTD{}, ctx);
  if (dict.Has("Filter")) {
    const ResolvedValue filters = dict.Get("Filter");
    const ResolvedValue parms = dict.Get("DecodeParms");
    const bool list = filters->IsArray();
    const size_t count = list ? filters->size() : 1;
    for (size_t i = 0; i < count; ++i) {
      if (!(list ? *filters.At(i) : *filters).IsName("Crypt")) continue;
      const ResolvedValue own = parms->IsArray() ? parms.At(i) : parms;
      const std::optional<std::string> name = own.GetName("Name");
      return name.value_or("Identity");
    }
  }
  const char* name = block.EFF[0] != '\0' ? block.EFF : block.StmF;
  return std::string(name, strnlen(name, kCryptFilterNameSize));
}

Status ReadEmbeddedFileStream(DocContextTD* ctx, const PdfValue& value, const ObjRefTD& object, ByteBufferTD* data) {
  // Data under a crypt filter whose key this reader never derived would be
  // handed out still encrypted.
  const EncryptInfoTD& block = ctx->security.encryptInfo;
  if (value.IsStream() && ctx->security.encryptState != ENCRYPT_NONE &&
      !CryptFilterReadable(block, EmbeddedFileCryptFilter(ctx, block, value).c_str()))
    return Status::kEncryptRevision;
  LengthSlotGuard lengthSlot(ctx);
  ctx->reading.streamLength = 0;
  ScopedFilterList list;
  const Status entries = ReadStreamDictEntries(ctx, value, list.get());
  if (!Ok(entries)) return entries;
  if (value.IsStream() && ctx->reading.streamLength > 0) {
    return ReadStreamValueData(ctx, value, data, list.get(), &object);
  }
  // Without a stream body (or its length) the value's string is the content.
  const PdfValue* text = LastLiteralString(value);
  if (text == nullptr) return Status::kOk;
  return ConvertFileNameToUtf16(ctx, text->Text(), data);
}

}  // namespace

Status ConvertFileNameToUtf16(DocContextTD* ctx, const std::string& name, ByteBufferTD* out) {
  if (name.empty()) return Status::kOk;
  const bool bigEndian = BigEndianOutput(ctx);
  const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
  std::string converted;
  if (name.size() >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE))) {
    const bool markBigEndian = bytes[0] == 0xFE;
    converted.assign(name, 2, std::string::npos);
    if (converted.size() % 2 != 0) converted.push_back('\0');
    if (markBigEndian != bigEndian) {
      for (size_t i = 0; i + 1 < converted.size(); i += 2) std::swap(converted[i], converted[i + 1]);
    }
  } else {
    converted.reserve(name.size() * 2);
    for (const uint8_t b : name) AppendUnit(converted, static_cast<char16_t>(b), bigEndian);
  }
  if (converted.size() > static_cast<size_t>(INT32_MAX)) return Status::kNoMemory;
  return AppendByteBuffer(out, converted.data(), static_cast<int32_t>(converted.size()));
}

Status MakeTempFilePath(std::string* path, int* fd) {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string folder = (tmpdir != nullptr && tmpdir[0] == '/') ? tmpdir : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder != "/") folder += '/';
  std::string pattern = folder + "dovrel-XXXXXX";
  if (pattern.size() >= static_cast<size_t>(kEmbedFilePathSize)) return Status::kTempFile;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int descriptor = mkstemp(name.data());  // O_EXCL, mode 0600
  if (descriptor < 0) return Status::kTempFile;
  fchmod(descriptor, S_IRUSR | S_IWUSR);
  *path = name.data();
  *fd = descriptor;
  return Status::kOk;
}

std::string FileSpecName(const PdfValue& spec) {
  // The first /F or /UF met, nested dictionaries included: the name up to
  // its first zero byte, at most the area's bytes; a value that is no string
  // gives none.
  const PdfValue* name = FindNestedEntry(spec, {"F", "UF"});
  std::string bytes = name != nullptr && name->IsString() ? name->Text() : std::string();
  int32_t n = static_cast<int32_t>(bytes.size() < static_cast<size_t>(INT32_MAX) ? bytes.size() : INT32_MAX);
  UnescapeUtf16String(&bytes, &n);
  bytes.resize(static_cast<size_t>(std::clamp<int64_t>(n, 0, static_cast<int64_t>(bytes.size()))));
  size_t count = std::min(bytes.size(), static_cast<size_t>(kFileSpecNameArea));
  const void* zero = std::memchr(bytes.data(), 0, count);
  if (zero != nullptr) count = static_cast<size_t>(static_cast<const char*>(zero) - bytes.data());
  bytes.resize(count);
  return bytes;
}

Status ReadFileSpecCallback(FileContextTD* ctx, void* fileName) {
  auto* target = static_cast<ByteBufferTD*>(fileName);
  PdfValue spec;
  const ObjRefTD current{ctx->reading.objectNumber, ctx->reading.objectGeneration};
  const Status parsed = ParseObjectBody(ctx, current, &spec);
  if (target->length > 0) return parsed;  // a name held already stays
  const std::string bytes = FileSpecName(spec);
  const Status appended = AppendByteBuffer(target, bytes.data(), static_cast<int32_t>(bytes.size()));
  return Ok(appended) ? parsed : appended;
}

int Pdf_GetEmbedFilesList(DocContextTD* handle, EmbeddedFileListTD* out) try {
  if (handle == nullptr || out == nullptr) return PDF_ERR_HANDLE;
  *out = handle->doc.embeddedFiles;
  return PDF_OK;
} catch (...) {
  return CaughtExportResult();
}

int Pdf_GetEmbedFilePath(DocContextTD* handle, const EmbeddedFileKeyTD* key, char* path) try {
  if (handle == nullptr || path == nullptr) return PDF_ERR_HANDLE;
  EmbeddedFileDataTD data{};
  Status r = ReadEmbeddedFile(handle, key, &data);
  if (Ok(r) && data.data->length <= 0) r = Status::kNoData;
  std::string made;
  int fd = -1;
  if (Ok(r)) r = MakeTempFilePath(&made, &fd);
  if (Ok(r)) {
    const uint8_t* p = data.data->data;
    size_t left = static_cast<size_t>(data.data->length);
    while (left > 0) {
      const ssize_t n = write(fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      p += n;
      left -= static_cast<size_t>(n);
    }
    // A full disk or the file-size limit cuts the file short: a cut copy is
    // no copy, so it goes and the caller learns why.
    const bool closed = close(fd) == 0;
    if (left > 0 || !closed) {
      unlink(made.c_str());
      r = Status::kTempFile;
    } else {
      std::memcpy(path, made.c_str(), made.size() + 1);
    }
  }
  return ToPdfResult(r);
} catch (...) {
  return CaughtExportResult();
}

int Pdf_GetEmbedFileStream(DocContextTD* handle, const EmbeddedFileKeyTD* key, std::ostream& out) try {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  EmbeddedFileDataTD data{};
  Status r = ReadEmbeddedFile(handle, key, &data);
  if (Ok(r) && data.data->length <= 0) r = Status::kNoData;
  if (Ok(r)) out.write(reinterpret_cast<const char*>(data.data->data), data.data->length);
  return ToPdfResult(r);
} catch (...) {
  return CaughtExportResult();
}
