#include "interactive/annotation_reader.h"

#include <new>
#include <string>
#include <vector>

#include <dovrel/pdf_page.h>
#include <dovrel/pdf_result.h>

#include "content/content_order.h"
#include "document/doc_context.h"
#include "interactive/action_reader.h"
#include "interactive/annotation_attachment.h"
#include "interactive/annotation_da.h"
#include "interactive/annotation_icon.h"
#include "interactive/annotation_values.h"
#include "interactive/appearance_stream.h"
#include "interactive/destination_reader.h"
#include "interactive/form_value_readers.h"
#include "interactive/page_annotations.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "object/status.h"

namespace {

// One key every annotation has, into *common. 1 for a key that is not one
// of them; else 0 or the value reader's failure. within: the dictionary.
int ReadAnnotCommonKey(DocContextTD* ctx, const std::string& key, const PdfValue& value, const ResolvedValue& within,
                       AnnotCommonTD* common);

struct SubtypeRow {
  const char* name;
  int32_t code;
};

const SubtypeRow kSubtypes[] = {
    {"Popup", ANNOT_POPUP},         {"Sound", ANNOT_SOUND},       {"3D", ANNOT_3D},
    {"Movie", ANNOT_MOVIE},         {"RichMedia", ANNOT_MOVIE},   {"Text", ANNOT_TEXT},
    {"FreeText", ANNOT_FREETEXT},   {"Stamp", ANNOT_STAMP},       {"FileAttachment", ANNOT_FILEATTACHMENT},
    {"Line", ANNOT_LINE},           {"Square", ANNOT_SQUARE},     {"Circle", ANNOT_CIRCLE},
    {"StrikeOut", ANNOT_STRIKEOUT}, {"Highlight", ANNOT_HIGHLIGHT}, {"Underline", ANNOT_UNDERLINE},
    {"Squiggly", ANNOT_SQUIGGLY},   {"Link", ANNOT_LINK},         {"Polygon", ANNOT_POLYGON},
    {"PolyLine", ANNOT_POLYLINE},   {"Caret", ANNOT_CARET},       {"Screen", ANNOT_SCREEN},
    {"PrinterMark", ANNOT_PRINTERMARK}, {"TrapNet", ANNOT_TRAPNET}, {"Watermark", ANNOT_WATERMARK},
    {"Ink", ANNOT_INK},             {"Trapping", ANNOT_TRAPPING}, {"Widget", ANNOT_WIDGET},
};

// What a subtype reader answers for a key that is not its own.
constexpr int kNotOwnKey = 1;

// A string value (following a reference) appended in UTF-16 (mode 1) or as
// its bytes (mode 0).
int ReadString(DocContextTD* ctx, const PdfValue& value, const ResolvedValue& within, ByteBufferTD* out, int mode) {
  const ResolvedValue string = within.Follow(value);
  if (string.unreached()) return ToPdfResult(string.reach());
  return ReadStringForObject(ctx, *string, out, mode);
}

int ReadColour(const ResolvedValue& value, ColorValueTD* colour) {
  float rgb[3] = {colour->red, colour->green, colour->blue};
  const int r = ReadColorArray(value, rgb);
  colour->red = rgb[0];
  colour->green = rgb[1];
  colour->blue = rgb[2];
  return r;
}

// A name value's text (empty for anything else).
std::string NameText(const PdfValue& value) { return value.IsName() ? value.Text() : std::string(); }

// Offers every key of the annotation's own dictionary to the subtype's
// reader first, then to the common keys; keys of nested dictionaries are
// their values' business. Stops at the first failure.
template <typename Record, typename OwnKey>
int ReadKeys(DocContextTD* ctx, const ResolvedValue& dict, Record* record, OwnKey own) {
  for (const auto& entry : dict->Entries()) {
    const std::string& key = entry.key;
    const PdfValue& value = entry.value;
    int r = own(key, value);
    if (r == kNotOwnKey) r = ReadAnnotCommonKey(ctx, key, value, dict, &record->common);
    if (r == kNotOwnKey) r = PDF_OK;
    if (r != PDF_OK) return r;
  }
  return PDF_OK;
}

int ReadInteriorColour(const ResolvedValue& value, ColorValueTD* colour, int32_t* set) {
  const int r = ReadColour(value, colour);
  if (r == PDF_OK) *set = 1;
  return r;
}

int ReadTextAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  TextAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->text);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> int {
    if (key == "Open") {
      record->open = value.AsBool() ? 1 : 0;
      return PDF_OK;
    }
    if (key == "Name") return ReadNameString(value, &record->iconName);
    return kNotOwnKey;
  });
}

int ReadSoundAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  SoundAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->sound);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue&) -> int {
    return key == "Name" ? PDF_OK : kNotOwnKey;
  });
}

int ReadFreeTextAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  FreeTextAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->freeText);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> int {
    if (key == "LE") return ReadLineEndings(dict.Follow(value), &record->lineEnding, 1);
    if (key == "RD") return ReadRectArray(dict.Follow(value), record->rectDifferences);
    if (key == "CL") return ReadNumberList(dict.Follow(value), &record->calloutLine);
    if (key == "IT") {
      record->intent = NameText(value);
      return PDF_OK;
    }
    return kNotOwnKey;
  });
}

int ReadStampAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  StampAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->stamp);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> int {
    return key == "Name" ? ReadNameString(value, &record->iconName) : kNotOwnKey;
  });
}

int ReadFileAttachmentAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  FileAttachmentAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->fileAttachment);
  const PdfValue* fileSpec = nullptr;
  const int r = ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> int {
    if (key == "Name") return ReadNameString(value, &record->iconName);
    if (key == "FS") {
      fileSpec = &value;
      return PDF_OK;
    }
    return kNotOwnKey;
  });
  if (r != PDF_OK) return r;
  // The key is the Contents text as written; the record holds it in UTF-16.
  std::string contentsKey;
  if (const PdfValue* contents = dict->Find("Contents")) {
    const ResolvedValue text = dict.Follow(*contents);
    if (text->IsString()) contentsKey = text->Text();
  }
  return ReadAttachedFile(ctx, fileSpec, std::move(contentsKey), record);
}

int ReadLineAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  LineAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->line);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> int {
    if (key == "IC") return ReadInteriorColour(dict.Follow(value), &record->interiorColor, &record->interiorColorSet);
    if (key == "L") return ReadRectArray(dict.Follow(value), record->line);
    if (key == "LE") return ReadLineEndings(dict.Follow(value), record->lineEndings, 2);
    return kNotOwnKey;
  });
}

int ReadSquareCircleAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  SquareCircleAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->squareCircle);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> int {
    if (key == "Subtype") {
      if (value.IsName("Square")) record->shape = 1;
      else if (value.IsName("Circle")) record->shape = 2;
      else return static_cast<int>(PDF_ERR_SYNTAX);
      return PDF_OK;
    }
    if (key == "IC") return ReadInteriorColour(dict.Follow(value), &record->interiorColor, &record->interiorColorSet);
    if (key == "RD") return ReadRectArray(dict.Follow(value), record->rectDifferences);
    return kNotOwnKey;
  });
}

int ReadMarkupAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  MarkupAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->markup);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> int {
    if (key == "Subtype") {
      if (value.IsName("StrikeOut")) record->markup = 1;
      else if (value.IsName("Highlight")) record->markup = 2;
      else if (value.IsName("Underline")) record->markup = 3;
      else if (value.IsName("Squiggly")) record->markup = 4;
      else return static_cast<int>(PDF_ERR_SYNTAX);
      return PDF_OK;
    }
    if (key == "QuadPoints") return ReadQuadPoints(dict.Follow(value), &record->quadPoints);
    return kNotOwnKey;
  });
}

int ReadMovieAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  MovieAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->movie);
  return ReadKeys(ctx, dict, record, [](const std::string&, const PdfValue&) -> int { return kNotOwnKey; });
}

int ReadLinkAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  LinkAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->link);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> int {
    if (key == "H") {
      const std::string mode = NameText(value);
      if (mode == "I") record->highlight = "Invert";
      else if (mode == "N") record->highlight = "None";
      else if (mode == "O") record->highlight = "Outline";
      else if (mode == "P") record->highlight = "Push";
      return PDF_OK;
    }
    if (key == "A") return ReadAction(ctx, value, dict, &record->common.action);
    if (key == "Dest") return ReadDestValue(ctx, value, dict, &record->common.action.destination);
    if (key == "PA" || key == "Previous_Action") return PDF_OK;
    if (key == "InvisibleRect") {
      if (value.IsName("N")) record->invisibleRect = 1;
      return PDF_OK;
    }
    if (key == "QuadPoints") {
      std::vector<QuadrilateralTD> quads;
      const int r = ReadQuadPoints(dict.Follow(value), &quads);
      if (r == PDF_OK && !quads.empty()) {
        for (int k = 0; k < 8; ++k) record->quadPoints[k] = quads.front().points[k];
      }
      return r;
    }
    return kNotOwnKey;
  });
}

int ReadInkAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  InkAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->ink);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> int {
    if (key == "Open") return static_cast<int>(PDF_OK);
    if (key == "InkList") return ReadPointList(dict.Follow(value), &record->inkList);
    return kNotOwnKey;
  });
}

int ReadTrappingAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  TrappingAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->trapping);
  return ReadKeys(ctx, dict, record, [](const std::string&, const PdfValue&) -> int { return kNotOwnKey; });
}

int ReadWatermarkAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  WatermarkAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->watermark);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> int {
    return key == "FixedPrint" ? ReadFixedPrint(dict.Follow(value), record) : kNotOwnKey;
  });
}

int ReadThreeDAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  ThreeDAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->threeD);
  return ReadKeys(ctx, dict, record, [](const std::string& key, const PdfValue&) -> int {
    const bool own = key == "3DD" || key == "3DV" || key == "3DB" || key == "3DI" || key == "3DA";
    return own ? static_cast<int>(PDF_OK) : kNotOwnKey;
  });
}

int ReadPrinterMarkAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  PrinterMarkAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->printerMark);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> int {
    if (key == "MN") {
      record->markName = NameText(value);
      return PDF_OK;
    }
    return key == "MarkStyle" ? PDF_OK : kNotOwnKey;
  });
}

int ReadScreenAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  ScreenAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->screen);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> int {
    return key == "MK" ? ReadAppearanceChar(ctx, value, &record->appearance) : kNotOwnKey;
  });
}

int ReadCaretAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  CaretAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->caret);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> int {
    if (key == "RD") return ReadRectArray(dict.Follow(value), record->rectDifferences);
    if (key == "Sy") {
      record->symbol = NameText(value);
      return PDF_OK;
    }
    return kNotOwnKey;
  });
}

int ReadPolygonAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  PolygonAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->polygon);
  const int r = ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> int {
    if (key == "BE") return ReadBorderEffect(dict.Follow(value), &record->cloudy);
    if (key == "IC") return ReadInteriorColour(dict.Follow(value), &record->interiorColor, &record->interiorColorSet);
    if (key == "Vertices") return ReadPointList(dict.Follow(value), &record->vertices);
    if (key == "LE") return ReadLineEndings(dict.Follow(value), record->lineEndings, 2);
    if (key == "IT") {
      if (value.IsName("PolygonCloud")) record->intent = 1;
      else if (value.IsName("PolyLineDimension")) record->intent = 2;
      else if (value.IsName("PolygonDimension")) record->intent = 3;
      return PDF_OK;
    }
    return key == "Measure" ? PDF_OK : kNotOwnKey;
  });
  record->shape = entry->subtype == ANNOT_POLYGON ? 1 : 2;
  return r;
}

using SubtypeReaderFn = int (*)(DocContextTD*, const ResolvedValue&, AnnotEntryTD*);

// The reader of a code; null for codes without a record.
SubtypeReaderFn ReaderOf(int32_t code) {
  switch (code) {
    case ANNOT_SOUND: return ReadSoundAnnot;
    case ANNOT_3D: return ReadThreeDAnnot;
    case ANNOT_MOVIE: return ReadMovieAnnot;
    case ANNOT_TEXT: return ReadTextAnnot;
    case ANNOT_FREETEXT: return ReadFreeTextAnnot;
    case ANNOT_STAMP: return ReadStampAnnot;
    case ANNOT_FILEATTACHMENT: return ReadFileAttachmentAnnot;
    case ANNOT_LINE: return ReadLineAnnot;
    case ANNOT_SQUARE:
    case ANNOT_CIRCLE: return ReadSquareCircleAnnot;
    case ANNOT_STRIKEOUT:
    case ANNOT_HIGHLIGHT:
    case ANNOT_UNDERLINE:
    case ANNOT_SQUIGGLY: return ReadMarkupAnnot;
    case ANNOT_LINK: return ReadLinkAnnot;
    case ANNOT_POLYGON:
    case ANNOT_POLYLINE: return ReadPolygonAnnot;
    case ANNOT_CARET: return ReadCaretAnnot;
    case ANNOT_SCREEN: return ReadScreenAnnot;
    case ANNOT_PRINTERMARK: return ReadPrinterMarkAnnot;
    case ANNOT_WATERMARK: return ReadWatermarkAnnot;
    case ANNOT_INK: return ReadInkAnnot;
    case ANNOT_TRAPPING: return ReadTrappingAnnot;
    default: return nullptr;
  }
}

}  // namespace

int32_t AnnotSubtypeCode(const PdfValue& subtype) {
  if (!subtype.IsName()) return ANNOT_NONE;
  for (const SubtypeRow& row : kSubtypes) {
    if (subtype.Text() == row.name) return row.code;
  }
  return ANNOT_NONE;
}

namespace {

int ReadAnnotCommonKey(DocContextTD* ctx, const std::string& key, const PdfValue& value, const ResolvedValue& within,
                       AnnotCommonTD* common) {
  if (key == "Type" || key == "Subtype" || key == "AA" || key == "P") return PDF_OK;
  ByteBufferTD* text = key == "Contents"       ? &common->contents
                       : key == "T"            ? &common->title
                       : key == "M"            ? &common->modified
                       : key == "Subj"         ? &common->subject
                       : key == "RC"           ? &common->richContents
                       : key == "DS"           ? &common->defaultStyle
                       : key == "CreationDate" ? &common->created
                                               : nullptr;
  if (text != nullptr) return ReadString(ctx, value, within, text, 1);
  if (key == "NM") {
    OwnedByteBuffer name;
    const int r = ReadString(ctx, value, within, name.get(), 0);
    if (r == PDF_OK && name->length > 0) common->name.assign(reinterpret_cast<const char*>(name->data), name->length);
    return r;
  }
  if (key == "Border") return ReadBorderArray(within.Follow(value), &common->border);
  if (key == "BS") return ReadBorderStyleDict(within.Follow(value), &common->border);
  if (key == "C") {
    const int r = ReadColour(within.Follow(value), &common->color);
    if (r == PDF_OK) common->colorSet = 1;
    return r;
  }
  if (key == "CA") {
    if (value.IsNumber()) common->opacity = FiniteFloat(value);
    return PDF_OK;
  }
  if (key == "F") {
    if (value.IsNumber()) common->flags = value.AsInt32();
    return PDF_OK;
  }
  if (key == "Rotate") {
    if (value.IsNumber()) common->rotation = value.AsInt32();
    return PDF_OK;
  }
  if (key == "Popup") return ReadPopupDict(within.Follow(value), &common->popup);
  if (key == "AP") return ReadAnnotAppearanceDict(ctx, value, AppearanceListsTD{&common->normal, &common->rollover, &common->down});
  if (key == "AS") {
    // A state name beyond the name limit is not kept; the annotation goes on.
    const int r = ReadNameText(value, within, &common->appearanceState);
    return r == 1 ? PDF_OK : r;
  }
  if (key == "DA") {
    OwnedByteBuffer bytes;
    const int r = ReadString(ctx, value, within, bytes.get(), 0);
    if (r != PDF_OK) return r;
    return ParseAnnotDA(ctx, bytes->data, bytes->length, &common->defaultAppearance);
  }
  if (key == "Rect") return ReadRectArray(within.Follow(value), common->rect);
  return kNotOwnKey;
}

}  // namespace

int ReadAnnotation(DocContextTD* ctx, int32_t objectNumber, int32_t generation) {
  const ResolvedValue dict = ResolveReference(ctx, ObjRefTD{objectNumber, generation});
  int r = ToPdfResult(dict.reach());
  if (r != PDF_OK) return r;
  const PdfValue* subtype = dict->IsDict() ? dict->Find("Subtype") : nullptr;
  const int32_t code = subtype != nullptr ? AnnotSubtypeCode(*subtype) : ANNOT_NONE;

  PageAnnotationsTD& annotations = ctx->page.annotations;
  std::vector<AnnotEntryTD>& list = annotations.list;
  try {
    AnnotEntryTD entry{};
    entry.subtype = code;
    list.push_back(entry);
  } catch (const std::bad_alloc&) {
    return PDF_ERR_NOMEMORY;
  }
  const size_t index = list.size() - 1;
  if ((ctx->page.pageFlags & PAGEOPT_LINKS_ONLY) != 0 && code != ANNOT_LINK) return PDF_OK;
  list[index].objectNumber = objectNumber;
  list[index].generation = generation;
  if (code == ANNOT_NONE || code == ANNOT_POPUP) return PDF_OK;

  if (const SubtypeReaderFn reader = ReaderOf(code)) {
    try {
      r = reader(ctx, dict, &list[index]);
    } catch (const std::bad_alloc&) {
      r = PDF_ERR_NOMEMORY;
    }
    // What the reader filled, whole or in part, stays until the page ends.
    try {
      annotations.KeepBytes();
    } catch (const std::bad_alloc&) {
      if (r == PDF_OK) r = PDF_ERR_NOMEMORY;
    }
  }
  if (code != ANNOT_WIDGET) {
    // Widgets are handed out with their form fields.
    const int recorded = ToPdfResult(RecordContentOrderIndex(ctx, ORDER_ANNOTATION, static_cast<int32_t>(index)));
    if (recorded != PDF_OK) return recorded;
    ++ctx->page.sequenceCounter;
  }
  return r;
}
