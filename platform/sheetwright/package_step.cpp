/*
 * Rewrites a finished workbook package so that it also holds the text boxes and EMF pictures of
 * its sheets. AddDrawingParts lists the input's entries, has AddSheetDrawings edit the affected
 * XML parts in memory, and then writes a second archive: untouched entries are copied still
 * compressed, changed ones deflated anew, new ones appended. The edits meet in a Package, where a
 * part once fetched for editing stays, so later sheets build on earlier changes. minizip reads
 * from one current entry per archive, so an entry has to be located before it is read.
 */
#include "sheetwright/package_step.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "sheetwright/drawing_xml.h"
#include "sheetwright/writer_libraries.h"

namespace sheetwright {
namespace {

using IXWCpp::XWErr;

constexpr std::uint64_t kMaxPartBytes = 2ull << 30;  // a part read into memory
constexpr std::string_view kEmfContentType = "image/x-emf";

// minizip's calls; everything below runs after an entry point found them.
const MinizipCalls& Zip() { return *Minizip(); }

// Closes the archive on whichever return is taken.
struct ZipReader {
  unzFile file = nullptr;
  ~ZipReader() {
    if (file != nullptr) Zip().unzClose(file);
  }
};

// The destructor closes after a failure and drops the result. A successful run has to end with
// Finish, which reports that result and clears the handle so that it is not closed twice.
struct ZipWriter {
  zipFile file = nullptr;
  ~ZipWriter() {
    if (file != nullptr) Zip().zipClose(file, nullptr);
  }
  // Closes for good; false when the central directory could not be written.
  bool Finish() {
    const int result = Zip().zipClose(file, nullptr);
    file = nullptr;
    return result == ZIP_OK;
  }
};

struct EntryInfo {
  std::string name;
  unz_file_info64 info{};
};

[[nodiscard]] bool CurrentEntry(unzFile zip, EntryInfo& out) {
  char name[1024];
  if (Zip().unzGetCurrentFileInfo64(zip, &out.info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  // minizip reports the full length but copies only what fits, so a name of 1024 bytes or more
  // would be cut short; it is refused.
  if (out.info.size_filename >= sizeof name) return false;
  out.name.assign(name, out.info.size_filename);
  return true;
}

// The uncompressed bytes of the current entry.
[[nodiscard]] bool ReadCurrent(unzFile zip, const unz_file_info64& info, std::string& out) {
  // The whole size is allocated at once from what the archive states, so it is capped first.
  if (info.uncompressed_size > kMaxPartBytes) return false;
  if (Zip().unzOpenCurrentFile(zip) != UNZ_OK) return false;
  out.assign(static_cast<std::size_t>(info.uncompressed_size), '\0');
  std::size_t done = 0;
  bool ok = true;
  while (done < out.size()) {
    // The read call takes an unsigned length, so large parts go through in steps of 1 MiB.
    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(out.size() - done, 1u << 20));
    const int got = Zip().unzReadCurrentFile(zip, out.data() + done, chunk);
    // Zero means the entry ended before its stated size, which is a failure just as a negative
    // error code is.
    if (got <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  // Closing checks the CRC once everything was read.
  if (Zip().unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
  return ok;
}

// Carries date and attributes over, so a rewritten entry keeps those of the one it replaces.
zip_fileinfo FileInfoFrom(const unz_file_info64& info) {
  zip_fileinfo out{};
  out.tmz_date.tm_sec = info.tmu_date.tm_sec;
  out.tmz_date.tm_min = info.tmu_date.tm_min;
  out.tmz_date.tm_hour = info.tmu_date.tm_hour;
  out.tmz_date.tm_mday = info.tmu_date.tm_mday;
  out.tmz_date.tm_mon = info.tmu_date.tm_mon;
  out.tmz_date.tm_year = info.tmu_date.tm_year;
  out.dosDate = info.dosDate;
  out.internal_fa = info.internal_fa;
  out.external_fa = info.external_fa;
  return out;
}

// Copies the current entry's compressed bytes as they are.
[[nodiscard]] bool CopyRaw(unzFile in, zipFile out, const EntryInfo& entry) {
  int method = 0;
  int level = 0;
  // The last argument asks for raw access: the bytes come as stored, and the method is reported so
  // that the new entry can be labelled with it.
  if (Zip().unzOpenCurrentFile2(in, &method, &level, 1) != UNZ_OK) return false;
  zip_fileinfo info = FileInfoFrom(entry.info);
  // Sizes from 0xFFFFFFFF on do not fit the classic 32-bit fields, so the entry is opened in zip64
  // form. This must be decided before any data is written.
  const bool large = entry.info.uncompressed_size >= 0xFFFFFFFFull || entry.info.compressed_size >= 0xFFFFFFFFull;
  // The raw flag is set on the writing side as well; without it the compressed bytes would be
  // deflated a second time.
  if (Zip().zipOpenNewFileInZip2_64(out, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, level, 1,
                              large ? 1 : 0) != ZIP_OK) {
    Zip().unzCloseCurrentFile(in);
    return false;
  }
  std::string buffer(1u << 16, '\0');
  std::uint64_t copied = 0;
  bool ok = true;
  while (copied < entry.info.compressed_size) {
    const int got = Zip().unzReadCurrentFile(in, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (got <= 0 || Zip().zipWriteInFileInZip(out, buffer.data(), static_cast<unsigned>(got)) != ZIP_OK) {
      ok = false;
      break;
    }
    copied += static_cast<std::uint64_t>(got);
  }
  Zip().unzCloseCurrentFile(in);  // a raw read has no CRC to check here
  // The writer sees compressed bytes alone and cannot work out the original size and checksum, so
  // both are passed on from the source entry.
  if (Zip().zipCloseFileInZipRaw64(out, entry.info.uncompressed_size, entry.info.crc) != ZIP_OK) ok = false;
  return ok;
}

// Compresses a whole part from memory. The zip64 choice rests on the uncompressed size, and empty
// content gives a valid entry with no data.
[[nodiscard]] bool WriteDeflated(zipFile out, const std::string& name, const std::string& bytes,
                                 const zip_fileinfo& info) {
  if (Zip().zipOpenNewFileInZip64(out, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION, bytes.size() >= 0xFFFFFFFFull ? 1 : 0) != ZIP_OK) {
    return false;
  }
  bool ok = true;
  for (std::size_t done = 0; done < bytes.size();) {
    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    if (Zip().zipWriteInFileInZip(out, bytes.data() + done, chunk) != ZIP_OK) {
      ok = false;
      break;
    }
    done += chunk;
  }
  if (Zip().zipCloseFileInZip(out) != ZIP_OK) ok = false;
  return ok;
}

// Numbers n of the names prefix<n>suffix present.
int HighestNumber(const std::set<std::string>& names, std::string_view prefix, std::string_view suffix) {
  int highest = 0;
  for (const auto& name : names) {
    // At least one character must remain between prefix and suffix; this also keeps the two from
    // overlapping in a short name.
    if (name.size() <= prefix.size() + suffix.size()) continue;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // Six digits stay well within an int for stoi. The comparison is by number, not text, so
    // drawing2.xml and drawing10.xml give 10.
    if (digits.empty() || digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) continue;
    highest = std::max(highest, std::stoi(digits));
  }
  return highest;
}

// The highest n of the media parts xl/media/image<n>.<any extension>.
int HighestMediaNumber(const std::set<std::string>& names) {
  constexpr std::string_view prefix = "xl/media/image";
  int highest = 0;
  for (const auto& name : names) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::size_t dot = name.find('.', prefix.size());
    // The extension does not matter: image3.png takes the number 3 for an EMF as well. Names
    // without digits before the dot, or with more than six, are passed over.
    if (dot == std::string::npos || dot == prefix.size() || dot - prefix.size() > 6) continue;
    const std::string digits = name.substr(prefix.size(), dot - prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), ::isdigit)) continue;
    highest = std::max(highest, std::stoi(digits));
  }
  return highest;
}

// The highest n of the attribute values attr="<prefix>n" in an XML text.
int HighestAttributeNumber(std::string_view xml, std::string_view attr, std::string_view prefix) {
  int highest = 0;
  // For attr Id and prefix rId the needle is Id="rId, so Id="rId7" yields 7. A longer attribute
  // name ending in attr matches too, which can only raise the result and so still leaves the next
  // number free.
  const std::string needle = std::string(attr) + "=\"" + std::string(prefix);
  for (std::size_t pos = xml.find(needle); pos != std::string_view::npos; pos = xml.find(needle, pos + 1)) {
    std::size_t at = pos + needle.size();
    int value = 0;
    int digits = 0;
    // Nine digits cannot overflow an int. A longer number then fails the test for the closing
    // quote and is ignored, as is a value like rId7x.
    while (at < xml.size() && xml[at] >= '0' && xml[at] <= '9' && digits < 9) {
      value = value * 10 + (xml[at] - '0');
      ++at;
      ++digits;
    }
    if (digits > 0 && at < xml.size() && xml[at] == '"') highest = std::max(highest, value);
  }
  return highest;
}

// Inserts text before the closing tag; false when the tag is missing.
[[nodiscard]] bool InsertBefore(std::string& xml, std::string_view closing, const std::string& text) {
  // Takes the last occurrence, so the text ends up inside the outermost element. The insertion
  // moves the rest of the string, and offsets or views taken earlier no longer hold.
  const std::size_t pos = xml.rfind(closing);
  if (pos == std::string::npos) return false;
  xml.insert(pos, text);
  return true;
}

// Position of the first start tag <name (name complete) in the part, if any.
std::size_t FindStartTag(const std::string& xml, std::string_view name) {
  // Appended, not "<" + name: GCC 12 sees a false overlap in that insert.
  std::string needle(1, '<');
  needle += name;
  // The character after the name decides, so a search for legacyDrawing does not stop at
  // <legacyDrawingHF.
  for (std::size_t pos = xml.find(needle); pos != std::string::npos; pos = xml.find(needle, pos + 1)) {
    const std::size_t after = pos + needle.size();
    if (after < xml.size() && (xml[after] == ' ' || xml[after] == '/' || xml[after] == '>')) return pos;
  }
  return std::string::npos;
}

// Puts <drawing r:id=.../> where the worksheet's element order wants it:
// before the first element that must follow it.
[[nodiscard]] bool InsertDrawingElement(std::string& sheet, const std::string& relId) {
  // Elements that come after drawing in a worksheet. Spreadsheet programs may reject a sheet whose
  // elements are out of order, so the place is not free to choose.
  static const std::string_view kFollowing[] = {"legacyDrawing", "legacyDrawingHF", "drawingHF", "picture",
                                                "oleObjects",    "controls",        "webPublishItems", "tableParts",
                                                "extLst"};
  std::size_t at = sheet.rfind("</worksheet>");
  if (at == std::string::npos) return false;
  // FindStartTag gives npos for an absent element; as the largest size_t it does not affect the
  // minimum. With none of them present the closing tag remains the place.
  for (std::string_view name : kFollowing) at = std::min(at, FindStartTag(sheet, name));
  const std::size_t root = FindStartTag(sheet, "worksheet");
  if (root == std::string::npos) return false;
  const std::size_t rootEnd = sheet.find('>', root);
  // Checks whether the root tag already binds the r prefix. If it does not, the new element
  // declares it itself, since r:id would otherwise be undefined.
  const bool declared = rootEnd != std::string::npos &&
                        std::string_view(sheet).substr(root, rootEnd - root).find("xmlns:r=") != std::string_view::npos;
  std::string element = "<drawing ";
  if (!declared) element += "xmlns:r=\"" + std::string(kRelNamespace) + "\" ";
  element += "r:id=\"" + relId + "\"/>";
  // The position was found before and holds because the sheet's text has not changed since.
  sheet.insert(at, element);
  return true;
}

// The target of the sheet's drawing relationship, when it has one.
std::optional<std::string> DrawingTarget(const std::string& rels) {
  const std::string type = "Type=\"" + std::string(kDrawingRelType) + "\"";
  const std::size_t typePos = rels.find(type);
  if (typePos == std::string::npos) return std::nullopt;
  // Attributes may come in any order, so the search goes back from the type to the start of its
  // own tag and forward to its end, and looks for the target between the two. The result is copied
  // out of the text, so later edits do not touch it.
  const std::size_t start = rels.rfind("<Relationship", typePos);
  const std::size_t end = rels.find('>', typePos);
  if (start == std::string::npos || end == std::string::npos) return std::nullopt;
  const std::string_view element(rels.data() + start, end - start);
  const std::size_t target = element.find("Target=\"");
  if (target == std::string_view::npos) return std::nullopt;
  const std::size_t valueStart = target + 8;
  const std::size_t valueEnd = element.find('"', valueStart);
  if (valueEnd == std::string_view::npos) return std::nullopt;
  return std::string(element.substr(valueStart, valueEnd - valueStart));
}

// Everything known about the package while it is edited. A new text part stands in both changed
// and added; a new picture stands in added, addedBinary and names, without a copy of its bytes.
// addedBinary borrows those bytes from the sheet models, which must therefore live until the
// output is written.
struct Package {
  std::vector<EntryInfo> entries;  // in the order found
  std::set<std::string> names;
  std::map<std::string, std::string> changed;  // name -> new content, for existing and new parts
  std::vector<std::string> added;              // new part names, in order
  std::map<std::string, const std::vector<unsigned char>*> addedBinary;

  // Does not look at addedBinary, which is why a new picture's name is entered in names as well.
  bool Has(const std::string& name) const { return names.count(name) != 0 || changed.count(name) != 0; }
};

[[nodiscard]] bool ReadEntry(unzFile zip, const std::string& name, std::string& out) {
  // The 1 asks for a case-sensitive match. Locating moves the archive's current entry, so a caller
  // that relied on the previous one has to locate it again.
  if (Zip().unzLocateFile(zip, name.c_str(), 1) != UNZ_OK) return false;
  unz_file_info64 info{};
  if (Zip().unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  return ReadCurrent(zip, info, out);
}

// The current content of a part: changed already, else as read from the file.
[[nodiscard]] bool PartText(Package& package, unzFile zip, const std::string& name, std::string*& out) {
  auto found = package.changed.find(name);
  if (found != package.changed.end()) {
    out = &found->second;
    return true;
  }
  std::string text;
  if (!ReadEntry(zip, name, text)) return false;
  // Map nodes do not move when others are added, so the pointer stays good while more parts are
  // fetched. AddDrawingParts depends on this for the content types, which it holds across all
  // sheets. Fetching alone marks the part as changed, and it is then deflated anew.
  out = &package.changed.emplace(name, std::move(text)).first->second;
  return true;
}

// For text parts the archive does not have yet; the name must not be present, or it would be
// written twice.
void AddPart(Package& package, const std::string& name, std::string content) {
  package.changed[name] = std::move(content);
  package.added.push_back(name);
}

// Adds one sheet's shapes: it finds or creates the sheet's drawing part, then appends the anchors
// to it. A new drawing needs four matching edits: the part itself, a relationship from the sheet,
// a drawing element with the same id in the worksheet, and an entry in the content types.
// sheetNumber counts from 1, as in the part names.
[[nodiscard]] XWErr AddSheetDrawings(Package& package, unzFile zip, std::size_t sheetNumber, const SheetModel& sheet,
                                     std::string*& contentTypes) {
  const std::string sheetPart = "xl/worksheets/sheet" + std::to_string(sheetNumber) + ".xml";
  const std::string sheetRels = "xl/worksheets/_rels/sheet" + std::to_string(sheetNumber) + ".xml.rels";
  if (!package.Has(sheetPart)) return IXWCpp::XW_WRITER;
  if (!package.Has(sheetRels)) AddPart(package, sheetRels, EmptyRelationships());
  std::string* rels = nullptr;
  if (!PartText(package, zip, sheetRels, rels)) return IXWCpp::XW_WRITER;

  std::string drawingPart;
  if (auto target = DrawingTarget(*rels)) {
    // libxlsxwriter made a drawing for this sheet already: the shapes join it.
    const std::string prefix = "../drawings/";
    // Only the relative form ../drawings/ is understood; a target written another way fails the
    // step instead of being looked up under a wrong name.
    if (target->compare(0, prefix.size(), prefix) != 0) return IXWCpp::XW_WRITER;
    drawingPart = "xl/drawings/" + target->substr(prefix.size());
    if (!package.Has(drawingPart)) return IXWCpp::XW_WRITER;
  } else {
    // names holds the drawings of the input, while those made for earlier sheets are in changed,
    // so the loop below steps past them. With drawing1 and drawing2 in the input and drawing3
    // added before, the search starts at 3 and settles on 4.
    const int number = HighestNumber(package.names, "xl/drawings/drawing", ".xml") + 1;
    // Parts this step added count as well.
    int next = number;
    while (package.Has("xl/drawings/drawing" + std::to_string(next) + ".xml")) ++next;
    const std::string file = "drawing" + std::to_string(next) + ".xml";
    drawingPart = "xl/drawings/" + file;
    AddPart(package, drawingPart, EmptyDrawingPart());
    // Continues after the highest id in use, so no existing relationship is shadowed; a new, empty
    // part starts at rId1.
    const std::string relId = "rId" + std::to_string(HighestAttributeNumber(*rels, "Id", "rId") + 1);
    if (!InsertBefore(*rels, kRelationshipsEnd, Relationship(relId, kDrawingRelType, "../drawings/" + file))) {
      return IXWCpp::XW_WRITER;
    }
    std::string* sheetXml = nullptr;
    if (!PartText(package, zip, sheetPart, sheetXml) || !InsertDrawingElement(*sheetXml, relId)) {
      return IXWCpp::XW_WRITER;
    }
    // The .xml extension alone does not say that a part is a drawing, so the new part is declared
    // by name.
    const std::string override = "<Override PartName=\"/" + drawingPart + "\" ContentType=\"" +
                                 std::string(kDrawingContentType) + "\"/>";
    if (!InsertBefore(*contentTypes, "</Types>", override)) return IXWCpp::XW_WRITER;
  }

  const std::size_t slash = drawingPart.rfind('/');
  // A part's relationships live in a _rels folder beside it, under its file name with .rels added:
  // drawing3.xml has drawing3.xml.rels.
  const std::string drawingRels = "xl/drawings/_rels/" + drawingPart.substr(slash + 1) + ".rels";
  std::string* drawing = nullptr;
  if (!PartText(package, zip, drawingPart, drawing)) return IXWCpp::XW_WRITER;
  // The empty prefix matches purely numeric ids, so numbering goes on after the shapes already in
  // the drawing. Text boxes and pictures share the one counter.
  int shapeId = HighestAttributeNumber(*drawing, "id", "");
  std::string anchors;
  for (const DrawingModel& model : sheet.drawings) {
    if (model.textBox) {
      anchors += TextBoxAnchor(model, ++shapeId);
      continue;
    }
    // Pictures in other formats are left out here; this step adds EMF alone.
    if (model.format != ImageFormat::Emf) continue;
    // Created with the first picture that needs it, so a drawing of text boxes alone gets no
    // relationships part.
    if (!package.Has(drawingRels)) AddPart(package, drawingRels, EmptyRelationships());
    std::string* pictureRels = nullptr;
    if (!PartText(package, zip, drawingRels, pictureRels)) return IXWCpp::XW_WRITER;
    // Pictures added earlier are in names and count too. With image1.png and image2.jpeg present
    // the first EMF becomes image3.emf and the next image4.emf.
    int media = HighestMediaNumber(package.names) + 1;
    while (package.Has("xl/media/image" + std::to_string(media) + ".emf")) ++media;
    const std::string mediaName = "image" + std::to_string(media) + ".emf";
    const std::string mediaPart = "xl/media/" + mediaName;
    package.added.push_back(mediaPart);
    package.addedBinary[mediaPart] = &model.bytes;
    package.names.insert(mediaPart);
    // Worked out afresh for each picture, because the previous one has just put its own id into
    // the same text.
    const std::string relId = "rId" + std::to_string(HighestAttributeNumber(*pictureRels, "Id", "rId") + 1);
    if (!InsertBefore(*pictureRels, kRelationshipsEnd, Relationship(relId, kImageRelType, "../media/" + mediaName))) {
      return IXWCpp::XW_WRITER;
    }
    anchors += PictureAnchor(model, ++shapeId, relId);
  }
  // The anchors go in together behind any existing shapes, so the order of the sheet's drawings is
  // kept, with later ones on top.
  if (!InsertBefore(*drawing, kDrawingPartEnd, anchors)) return IXWCpp::XW_WRITER;
  return IXWCpp::XW_OK;
}

}  // namespace

bool ReadPackagePart(const std::string& zipPath, const std::string& partName, std::string& out) {
  // Comes before any use of Zip(), which dereferences the pointer unchecked.
  if (Minizip() == nullptr) return false;
  ZipReader in;
  in.file = Zip().unzOpen64(zipPath.c_str());
  return in.file != nullptr && ReadEntry(in.file, partName, out);
}

// Reads inPath and writes a new archive to outPath; the two must differ, since the input is still
// being read while the output is written. XW_WRITER stands for a missing library or an input that
// does not have the expected form, XW_IO for trouble while writing the output or copying an entry.
// A failure after the output was opened leaves an incomplete file there, which is not removed
// here.
XWErr AddDrawingParts(const std::string& inPath, const std::string& outPath, const std::vector<SheetModel>& sheets) {
  if (Minizip() == nullptr) return IXWCpp::XW_WRITER;
  ZipReader in;
  in.file = Zip().unzOpen64(inPath.c_str());
  if (in.file == nullptr) return IXWCpp::XW_WRITER;

  Package package;
  int status = Zip().unzGoToFirstFile(in.file);
  for (std::size_t guard = 0; status == UNZ_OK; ++guard) {
    if (guard > 1000000) return IXWCpp::XW_WRITER;  // far more parts than any workbook has
    EntryInfo entry;
    if (!CurrentEntry(in.file, entry)) return IXWCpp::XW_WRITER;
    // Entries are found again by name later on, so of two with the same name the first would be
    // written twice; such a package is refused.
    if (!package.names.insert(entry.name).second) return IXWCpp::XW_WRITER;
    package.entries.push_back(std::move(entry));
    status = Zip().unzGoToNextFile(in.file);
  }
  // The loop also stops on a read error. Only the end-of-list status shows that the listing is
  // complete.
  if (status != UNZ_END_OF_LIST_OF_FILE) return IXWCpp::XW_WRITER;

  std::string* contentTypes = nullptr;
  // Fetched once and edited through this pointer by each sheet. All edits are made before the
  // output is opened, so an error among them creates no file.
  if (!PartText(package, in.file, "[Content_Types].xml", contentTypes)) return IXWCpp::XW_WRITER;
  bool hasEmf = false;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    if (!sheets[i].NeedsPackageStep()) continue;
    // The index counts all sheets, including those skipped above, because the part number follows
    // the sheet's position in the workbook.
    if (XWErr err = AddSheetDrawings(package, in.file, i + 1, sheets[i], contentTypes); err != IXWCpp::XW_OK) {
      return err;
    }
    for (const auto& d : sheets[i].drawings) hasEmf |= !d.textBox && d.format == ImageFormat::Emf;
  }
  // One Default entry covers all .emf parts, so it is added once for the package, and not at all
  // when it is already there.
  if (hasEmf && contentTypes->find("Extension=\"emf\"") == std::string::npos) {
    const std::string entry = "<Default Extension=\"emf\" ContentType=\"" + std::string(kEmfContentType) + "\"/>";
    if (!InsertBefore(*contentTypes, "</Types>", entry)) return IXWCpp::XW_WRITER;
  }

  ZipWriter out;
  out.file = Zip().zipOpen64(outPath.c_str(), APPEND_STATUS_CREATE);
  if (out.file == nullptr) return IXWCpp::XW_IO;
  // Takes on the date and attributes of each changed entry in turn, and the added parts get what
  // it holds last. It is filled by then, as the content types part is among the changed entries in
  // any case.
  zip_fileinfo newInfo{};
  for (const EntryInfo& entry : package.entries) {
    // The listing and the edits have moved the current entry, and CopyRaw reads whatever is
    // current, so each one is located anew.
    if (Zip().unzLocateFile(in.file, entry.name.c_str(), 1) != UNZ_OK) return IXWCpp::XW_WRITER;
    auto changed = package.changed.find(entry.name);
    if (changed != package.changed.end()) {
      newInfo = FileInfoFrom(entry.info);
      if (!WriteDeflated(out.file, entry.name, changed->second, newInfo)) return IXWCpp::XW_IO;
    } else if (!CopyRaw(in.file, out.file, entry)) {
      return IXWCpp::XW_IO;
    }
  }
  for (const std::string& name : package.added) {
    auto binary = package.addedBinary.find(name);
    // Pictures are looked up among the borrowed bytes first; a name not found there is a text part
    // whose content is in changed.
    const std::string content = binary != package.addedBinary.end()
                                    ? std::string(binary->second->begin(), binary->second->end())
                                    : package.changed[name];
    if (!WriteDeflated(out.file, name, content, newInfo)) return IXWCpp::XW_IO;
  }
  // The central directory is written on closing, and without it the archive cannot be read, so
  // success depends on this result.
  return out.Finish() ? IXWCpp::XW_OK : IXWCpp::XW_IO;
}

}  // namespace sheetwright
