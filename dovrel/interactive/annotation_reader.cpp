#include "content/order_recording.h"
#include "interactive/annotation_reader.h"

#include <new>
#include <optional>
#include <string>
#include <vector>

#include <dovrel/pdf_page.h>
#include <dovrel/pdf_result.h>

#include "state/content_order.h"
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
#include "bytes/status.h"

namespace {

// One key every annotation has, into *common. Nothing for a key that is
// not one of them; else the value reader's status. within: the dictionary.
std::optional<Status> ReadAnnotCommonKey(DocContextTD* ctx, const std::string& key, const PdfValue& value,
                                         const ResolvedValue& within, AnnotCommonTD* common);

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

// A key reader's answer: nothing for a key that is not its own.
using KeyResult = std::optional<Status>;
constexpr std::nullopt_t kNotOwnKey = std::nullopt;

// A key no reader took. A value reader's kNotApplicable leaves the key to
// the next reader too, and is not a failure of the annotation.
bool Unhandled(const KeyResult& r) { return !r.has_value() || *r == Status::kNotApplicable; }

// A string value (following a reference) appended in UTF-16 (mode 1) or as
// its bytes (mode 0).
Status ReadString(DocContextTD* ctx, const PdfValue& value, const ResolvedValue& within, ByteBufferTD* out, int mode) {
  const ResolvedValue string = within.Follow(value);
  if (string.unreached()) return string.reach();
  return ReadStringForObject(ctx, *string, out, mode);
}

Status ReadColour(const ResolvedValue& value, ColorValueTD* colour) {
  float rgb[3] = {colour->red, colour->green, colour->blue};
  const Status r = ReadColorArray(value, rgb);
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
Status ReadKeys(DocContextTD* ctx, const ResolvedValue& dict, Record* record, OwnKey own) {
  for (const auto& entry : dict->Entries()) {
    const std::string& key = entry.key;
    const PdfValue& value = entry.value;
    KeyResult r = own(key, value);
    if (Unhandled(r)) r = ReadAnnotCommonKey(ctx, key, value, dict, &record->common);
    if (Unhandled(r)) continue;
    if (!Ok(*r)) return *r;
  }
  return Status::kOk;
}

Status ReadInteriorColour(const ResolvedValue& value, ColorValueTD* colour, int32_t* set) {
  const Status r = ReadColour(value, colour);
  if (Ok(r)) *set = 1;
  return r;
}

Status ReadTextAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  TextAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->text);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> KeyResult {
    if (key == "Open") {
      record->open = value.AsBool() ? 1 : 0;
      return Status::kOk;
    }
    if (key == "Name") return ReadNameString(value, &record->iconName);
    return kNotOwnKey;
  });
}

Status ReadSoundAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  SoundAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->sound);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue&) -> KeyResult {
    if (key == "Name") return Status::kOk;
    return kNotOwnKey;
  });
}

Status ReadFreeTextAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  FreeTextAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->freeText);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> KeyResult {
    if (key == "LE") return ReadLineEndings(dict.Follow(value), &record->lineEnding, 1);
    if (key == "RD") return ReadRectArray(dict.Follow(value), record->rectDifferences);
    if (key == "CL") return ReadNumberList(dict.Follow(value), &record->calloutLine);
    if (key == "IT") {
      record->intent = NameText(value);
      return Status::kOk;
    }
    return kNotOwnKey;
  });
}

Status ReadStampAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  StampAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->stamp);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> KeyResult {
    if (key == "Name") return ReadNameString(value, &record->iconName);
    return kNotOwnKey;
  });
}

Status ReadFileAttachmentAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  FileAttachmentAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->fileAttachment);
  const PdfValue* fileSpec = nullptr;
  const Status r = ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> KeyResult {
    if (key == "Name") return ReadNameString(value, &record->iconName);
    if (key == "FS") {
      fileSpec = &value;
      return Status::kOk;
    }
    return kNotOwnKey;
  });
  if (!Ok(r)) return r;
  // The key is the Contents text as written; the record holds it in UTF-16.
  std::string contentsKey;
  if (const PdfValue* contents = dict->Find("Contents")) {
    const ResolvedValue text = dict.Follow(*contents);
    if (text->IsString()) contentsKey = text->Text();
  }
  return ReadAttachedFile(ctx, fileSpec, std::move(contentsKey), record);
}

Status ReadLineAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  LineAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->line);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> KeyResult {
    if (key == "IC") return ReadInteriorColour(dict.Follow(value), &record->interiorColor, &record->interiorColorSet);
    if (key == "L") return ReadRectArray(dict.Follow(value), record->line);
    if (key == "LE") return ReadLineEndings(dict.Follow(value), record->lineEndings, 2);
    return kNotOwnKey;
  });
}

Status ReadSquareCircleAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  SquareCircleAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->squareCircle);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> KeyResult {
    if (key == "Subtype") {
      if (value.IsName("Square")) record->shape = 1;
      else if (value.IsName("Circle")) record->shape = 2;
      else return Status::kSyntax;
      return Status::kOk;
    }
    if (key == "IC") return ReadInteriorColour(dict.Follow(value), &record->interiorColor, &record->interiorColorSet);
    if (key == "RD") return ReadRectArray(dict.Follow(value), record->rectDifferences);
    return kNotOwnKey;
  });
}

Status ReadMarkupAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  MarkupAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->markup);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> KeyResult {
    if (key == "Subtype") {
      if (value.IsName("StrikeOut")) record->markup = 1;
      else if (value.IsName("Highlight")) record->markup = 2;
      else if (value.IsName("Underline")) record->markup = 3;
      else if (value.IsName("Squiggly")) record->markup = 4;
      else return Status::kSyntax;
      return Status::kOk;
    }
    if (key == "QuadPoints") return ReadQuadPoints(dict.Follow(value), &record->quadPoints);
    return kNotOwnKey;
  });
}

Status ReadMovieAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  MovieAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->movie);
  return ReadKeys(ctx, dict, record, [](const std::string&, const PdfValue&) -> KeyResult { return kNotOwnKey; });
}

Status ReadLinkAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  LinkAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->link);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> KeyResult {
    if (key == "H") {
      const std::string mode = NameText(value);
      if (mode == "I") record->highlight = "Invert";
      else if (mode == "N") record->highlight = "None";
      else if (mode == "O") record->highlight = "Outline";
      else if (mode == "P") record->highlight = "Push";
      return Status::kOk;
    }
    if (key == "A") return ReadAction(ctx, value, dict, &record->common.action);
    if (key == "Dest") return ReadDestValue(ctx, value, dict, &record->common.action.destination);
    if (key == "PA" || key == "Previous_Action") return Status::kOk;
    if (key == "InvisibleRect") {
      if (value.IsName("N")) record->invisibleRect = 1;
      return Status::kOk;
    }
    if (key == "QuadPoints") {
      std::vector<QuadrilateralTD> quads;
      const Status r = ReadQuadPoints(dict.Follow(value), &quads);
      if (Ok(r) && !quads.empty()) {
        for (int k = 0; k < 8; ++k) record->quadPoints[k] = quads.front().points[k];
      }
      return r;
    }
    return kNotOwnKey;
  });
}

Status ReadInkAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  InkAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->ink);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> KeyResult {
    if (key == "Open") return Status::kOk;
    if (key == "InkList") return ReadPointList(dict.Follow(value), &record->inkList);
    return kNotOwnKey;
  });
}

Status ReadTrappingAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  TrappingAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->trapping);
  return ReadKeys(ctx, dict, record, [](const std::string&, const PdfValue&) -> KeyResult { return kNotOwnKey; });
}

Status ReadWatermarkAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  WatermarkAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->watermark);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> KeyResult {
    if (key == "FixedPrint") return ReadFixedPrint(dict.Follow(value), record);
    return kNotOwnKey;
  });
}

Status ReadThreeDAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  ThreeDAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->threeD);
  return ReadKeys(ctx, dict, record, [](const std::string& key, const PdfValue&) -> KeyResult {
    const bool own = key == "3DD" || key == "3DV" || key == "3DB" || key == "3DI" || key == "3DA";
    if (own) return Status::kOk;
    return kNotOwnKey;
  });
}

Status ReadPrinterMarkAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  PrinterMarkAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->printerMark);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> KeyResult {
    if (key == "MN") {
      record->markName = NameText(value);
      return Status::kOk;
    }
    if (key == "MarkStyle") return Status::kOk;
    return kNotOwnKey;
  });
}

Status ReadScreenAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  ScreenAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->screen);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> KeyResult {
    if (key == "MK") return ReadAppearanceChar(ctx, value, &record->appearance);
    return kNotOwnKey;
  });
}

Status ReadCaretAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  CaretAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->caret);
  return ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> KeyResult {
    if (key == "RD") return ReadRectArray(dict.Follow(value), record->rectDifferences);
    if (key == "Sy") {
      record->symbol = NameText(value);
      return Status::kOk;
    }
    return kNotOwnKey;
  });
}

Status ReadPolygonAnnot(DocContextTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  PolygonAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->polygon);
  const Status r = ReadKeys(ctx, dict, record, [&](const std::string& key, const PdfValue& value) -> KeyResult {
    if (key == "BE") return ReadBorderEffect(dict.Follow(value), &record->cloudy);
    if (key == "IC") return ReadInteriorColour(dict.Follow(value), &record->interiorColor, &record->interiorColorSet);
    if (key == "Vertices") return ReadPointList(dict.Follow(value), &record->vertices);
    if (key == "LE") return ReadLineEndings(dict.Follow(value), record->lineEndings, 2);
    if (key == "IT") {
      if (value.IsName("PolygonCloud")) record->intent = 1;
      else if (value.IsName("PolyLineDimension")) record->intent = 2;
      else if (value.IsName("PolygonDimension")) record->intent = 3;
      return Status::kOk;
    }
    if (key == "Measure") return Status::kOk;
    return kNotOwnKey;
  });
  record->shape = entry->subtype == ANNOT_POLYGON ? 1 : 2;
  return r;
}

using SubtypeReaderFn = Status (*)(DocContextTD*, const ResolvedValue&, AnnotEntryTD*);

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

std::optional<Status> ReadAnnotCommonKey(DocContextTD* ctx, const std::string& key, const PdfValue& value,
                                         const ResolvedValue& within, AnnotCommonTD* common) {
  if (key == "Type" || key == "Subtype" || key == "AA" || key == "P") return Status::kOk;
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
    const Status r = ReadString(ctx, value, within, name.get(), 0);
    if (Ok(r) && name->length > 0) common->name.assign(reinterpret_cast<const char*>(name->data), name->length);
    return r;
  }
  if (key == "Border") return ReadBorderArray(within.Follow(value), &common->border);
  if (key == "BS") return ReadBorderStyleDict(within.Follow(value), &common->border);
  if (key == "C") {
    const Status r = ReadColour(within.Follow(value), &common->color);
    if (Ok(r)) common->colorSet = 1;
    return r;
  }
  if (key == "CA") {
    if (value.IsNumber()) common->opacity = FiniteFloat(value);
    return Status::kOk;
  }
  if (key == "F") {
    if (value.IsNumber()) common->flags = value.AsInt32();
    return Status::kOk;
  }
  if (key == "Rotate") {
    if (value.IsNumber()) common->rotation = value.AsInt32();
    return Status::kOk;
  }
  if (key == "Popup") return ReadPopupDict(within.Follow(value), &common->popup);
  if (key == "AP") return ReadAnnotAppearanceDict(ctx, value, AppearanceListsTD{&common->normal, &common->rollover, &common->down});
  if (key == "AS") {
    // A state name beyond the name limit is not kept; the annotation goes on.
    const Status r = ReadNameText(value, within, &common->appearanceState);
    return r == Status::kNotApplicable ? Status::kOk : r;
  }
  if (key == "DA") {
    OwnedByteBuffer bytes;
    const Status r = ReadString(ctx, value, within, bytes.get(), 0);
    if (!Ok(r)) return r;
    return ParseAnnotDA(ctx, bytes->data, bytes->length, &common->defaultAppearance);
  }
  if (key == "Rect") return ReadRectArray(within.Follow(value), common->rect);
  return kNotOwnKey;
}

}  // namespace

Status ReadAnnotation(DocContextTD* ctx, int32_t objectNumber, int32_t generation) {
  const ResolvedValue dict = ResolveReference(ctx, ObjRefTD{objectNumber, generation});
  Status r = dict.reach();
  if (!Ok(r)) return r;
  const PdfValue* subtype = dict->IsDict() ? dict->Find("Subtype") : nullptr;
  const int32_t code = subtype != nullptr ? AnnotSubtypeCode(*subtype) : ANNOT_NONE;

  PageAnnotationsTD& annotations = ctx->page.annotations;
  std::vector<AnnotEntryTD>& list = annotations.list;
  try {
    AnnotEntryTD entry{};
    entry.subtype = code;
    list.push_back(entry);
  } catch (const std::bad_alloc&) {
    return Status::kNoMemory;
  }
  const size_t index = list.size() - 1;
  if ((ctx->page.pageFlags & PAGEOPT_LINKS_ONLY) != 0 && code != ANNOT_LINK) return Status::kOk;
  list[index].objectNumber = objectNumber;
  list[index].generation = generation;
  if (code == ANNOT_NONE || code == ANNOT_POPUP) return Status::kOk;

  if (const SubtypeReaderFn reader = ReaderOf(code)) {
    try {
      r = reader(ctx, dict, &list[index]);
    } catch (const std::bad_alloc&) {
      r = Status::kNoMemory;
    }
    // What the reader filled, whole or in part, stays until the page ends.
    try {
      annotations.KeepBytes();
    } catch (const std::bad_alloc&) {
      if (Ok(r)) r = Status::kNoMemory;
    }
  }
  if (code != ANNOT_WIDGET) {
    // Widgets are handed out with their form fields.
    const Status recorded = RecordContentOrderIndex(ctx, ORDER_ANNOTATION, static_cast<int32_t>(index));
    if (!Ok(recorded)) return recorded;
    ++ctx->page.sequenceCounter;
  }
  return r;
}
