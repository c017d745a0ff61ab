#pragma once
// Small helpers of the harnesses that wrap fuzzed bytes into a well-formed
// PDF (objects, a correct cross-reference table), so that the bytes reach
// one reader through the document's ordinary path instead of its repairs,
// and that run one document through open, begin and its pages.

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_content.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fuzz_pdf {

// The input cut at every separator, at most `most` parts (the last keeps
// the rest); missing parts are empty.
inline std::vector<std::string> SplitParts(const uint8_t* data, size_t size, const std::string& separator,
                                           size_t most) {
  std::vector<std::string> parts;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (parts.size() + 1 < most) {
    const size_t at = bytes.find(separator, start);
    if (at == std::string::npos) break;
    parts.push_back(bytes.substr(start, at - start));
    start = at + separator.size();
  }
  parts.push_back(bytes.substr(start));
  parts.resize(most);
  return parts;
}

// A PDF of the given object bodies, object n + 1 being bodies[n]; object 1
// must be the catalog.
inline std::string MakePdf(const std::vector<std::string>& bodies) {
  std::string out = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    const std::string number = std::to_string(offset);
    out += std::string(10 - number.size(), '0') + number + " 00000 n \n";
  }
  out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// A stream object's body.
inline std::string StreamBody(const std::string& dictionaryEntries, const std::string& bytes) {
  return "<< " + dictionaryEntries + " /Length " + std::to_string(bytes.size()) + " >>\nstream\n" + bytes +
         "\nendstream";
}

// Items taken from one page at most: a page's walk ends long before.
constexpr int kMaxItems = 1 << 13;

// Reads every byte the library hands out with an annotation: the record's
// buffers, lists and the items of its appearances, so that a record that
// points anywhere but to its own memory shows.
inline uint32_t TouchBytes(const ByteBufferTD& buffer) {
  uint32_t sum = 0;
  for (int32_t i = 0; buffer.data != nullptr && i < buffer.length; ++i) sum += buffer.data[i];
  return sum;
}

inline uint32_t TouchAppearances(const std::vector<APInfoTD>& list) {
  uint32_t sum = 0;
  for (const APInfoTD& appearance : list) {
    if (appearance.items == nullptr) continue;
    for (const ContentItemTD& item : *appearance.items) {
      sum += static_cast<uint32_t>(item.kind);
      if (item.kind == CONTENT_TEXT) sum += TouchBytes(item.text.text);
      if (item.kind == CONTENT_IMAGE) sum += TouchBytes(item.image.data);
      if (item.kind == CONTENT_PATH || item.kind == CONTENT_CLIP) {
        for (int32_t k = 0; item.path.segments != nullptr && k < item.path.segmentCount; ++k)
          sum += static_cast<uint32_t>(item.path.segments[k].type);
      }
    }
  }
  return sum;
}

inline uint32_t TouchCommon(const AnnotCommonTD& c) {
  uint32_t sum = TouchBytes(c.contents) + TouchBytes(c.title) + TouchBytes(c.modified) + TouchBytes(c.subject) +
                 TouchBytes(c.richContents) + TouchBytes(c.defaultStyle) + TouchBytes(c.created) +
                 TouchBytes(c.appearanceState) + TouchBytes(c.action.text) + TouchBytes(c.action.script);
  sum += static_cast<uint32_t>(c.name.size() + c.defaultAppearance.fontName.size());
  return sum + TouchAppearances(c.normal) + TouchAppearances(c.rollover) + TouchAppearances(c.down);
}

inline uint32_t TouchAnnotation(const AnnotEntryTD& e) {
  uint32_t sum = static_cast<uint32_t>(e.subtype);
  if (e.text) sum += TouchCommon(e.text->common) + static_cast<uint32_t>(e.text->iconName.size());
  if (e.sound) sum += TouchCommon(e.sound->common) + TouchBytes(e.sound->sound);
  if (e.freeText) sum += TouchCommon(e.freeText->common) + static_cast<uint32_t>(e.freeText->calloutLine.size());
  if (e.stamp) sum += TouchCommon(e.stamp->common);
  if (e.fileAttachment) {
    sum += TouchCommon(e.fileAttachment->common) + TouchBytes(e.fileAttachment->fileName) +
           TouchBytes(e.fileAttachment->fileData);
  }
  if (e.line) sum += TouchCommon(e.line->common);
  if (e.squareCircle) sum += TouchCommon(e.squareCircle->common);
  if (e.markup) {
    sum += TouchCommon(e.markup->common);
    for (const QuadrilateralTD& q : e.markup->quadPoints) sum += static_cast<uint32_t>(q.points[0] != 0.0f);
  }
  if (e.movie) sum += TouchCommon(e.movie->common);
  if (e.link) sum += TouchCommon(e.link->common) + static_cast<uint32_t>(e.link->highlight.size());
  if (e.ink) sum += TouchCommon(e.ink->common) + static_cast<uint32_t>(e.ink->inkList.size());
  if (e.trapping) sum += TouchCommon(e.trapping->common);
  if (e.watermark) sum += TouchCommon(e.watermark->common);
  if (e.threeD) sum += TouchCommon(e.threeD->common);
  if (e.printerMark) sum += TouchCommon(e.printerMark->common);
  if (e.screen) {
    const AppearanceCharTD& mk = e.screen->appearance;
    sum += TouchCommon(e.screen->common) + TouchBytes(mk.caption) + TouchBytes(mk.normalIcon.data) +
           TouchBytes(mk.rolloverIcon.data) + TouchBytes(mk.downIcon.data);
  }
  if (e.caret) sum += TouchCommon(e.caret->common);
  if (e.polygon) sum += TouchCommon(e.polygon->common) + static_cast<uint32_t>(e.polygon->vertices.size());
  return sum;
}

// Begins the page with the flags, takes its items up to the end marker (at
// most kMaxItems), ends it. Annotation items are read through. The item is passed back as it came: the bytes
// of an image it holds are the library's to free on the next call.
inline void DeliverPage(DocContextTD* doc, int page, int flags) {
  int number = page;
  if (Pdf_PageBegin(doc, &number, flags) == PDF_OK) {
    auto item = std::make_unique<ContentItemTD>();
    int cursor = 0;
    for (int i = 0; i < kMaxItems; ++i) {
      if (Pdf_GetContent(doc, item.get(), &cursor) != PDF_OK) break;
      if (item->kind == CONTENT_PAGE_END || item->kind == CONTENT_LAST_PAGE_END) break;
      if (item->kind == CONTENT_ANNOTATION && item->annotation != nullptr) {
        static volatile uint32_t sink = 0;
        sink = sink + TouchAnnotation(*item->annotation);
      }
    }
  }
  Pdf_PageEnd(doc);
}

// Opens the bytes as a document, lets `during` work on the begun document,
// then ends and closes it.
template <typename During>
void WithDocument(const std::string& pdf, During during) {
  std::istringstream source(pdf);
  FileOpenOptionTD options;
  DocContextTD* doc = nullptr;
  int encryptState = 0;
  const int opened = Pdf_FileOpen(&source, &doc, &options, &encryptState);
  if (doc == nullptr) return;
  if (opened == PDF_OK && Pdf_FileBegin(doc, "") == PDF_OK) during(doc);
  Pdf_FileEnd(doc);
  Pdf_FileClose(doc);
}

}  // namespace fuzz_pdf
