/*
 * Turns one annotation object into an entry of the page's list. ReadAnnotation resolves the
 * object, finds its subtype code through a table, appends the entry and then calls the reader that
 * ReaderOf gives for the code. A subtype reader makes its record, reads its own keys through an
 * EntryReads object and passes that object to ReadCommonKeys, which reads the shared keys and
 * returns the status. Control comes back to ReadAnnotation to keep the bytes and record the order
 * entry, also when the reader failed. The entry's subtype has to be set before the reader runs, as
 * some readers branch on it.
 */
#include "interactive/annotation_reader.h"

#include <new>
#include <string>
#include <vector>

#include <dovrel/pdf_page.h>
#include <dovrel/pdf_result.h>

#include "state/content_order.h"
#include "interactive/interactive_reading.h"
#include "interactive/action_reader.h"
#include "interactive/annotation_da.h"
#include "interactive/annotation_icon.h"
#include "interactive/annotation_values.h"
#include "interactive/appearance_stream.h"
#include "interactive/entry_reads.h"
#include "interactive/form_value_readers.h"
#include "interactive/page_annotations.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "bytes/status.h"

namespace {

// The keys every annotation has, into *common, once the subtype's own
// keys are read.
Status ReadCommonKeys(const InteractiveReadTD* ctx, EntryReads& keys, AnnotCommonTD* common);

struct SubtypeRow {
  const char* name;
  int32_t code;
};

// Movie and RichMedia share one code and so one reader. AnnotSubtypeCode scans the rows from the
// top and takes the first name that matches.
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

// A string value, resolved, appended in UTF-16 (mode 1) or as its bytes
// (mode 0).
Status ReadString(const InteractiveReadTD* ctx, const ResolvedValue& string, ByteBufferTD* out, int mode) {
  if (string.unreached()) return string.reach();
  return ReadStringForObject(ctx, *string, out, mode);
}

// A name value's text (empty for anything else).
std::string NameText(const PdfValue& value) { return value.IsName() ? value.Text() : std::string(); }

// The flag turns 1 only when ReadColorArray succeeds; after a failure it keeps its earlier value.
Status ReadInteriorColor(const ResolvedValue& value, ColorValueTD* colour, int32_t* set) {
  const Status r = ReadColorArray(value, colour);
  if (Ok(r)) *set = 1;
  return r;
}

// The pattern of the subtype readers: MakeRecord provides the record and is given the entry's
// pointer for it, the subtype's own keys come first, and the same EntryReads then goes through the
// common keys. Its status, returned from there, is the result of the reader.
Status ReadTextAnnot(const InteractiveReadTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  TextAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->text);
  EntryReads keys(dict);
  keys.OnFollowed("Open", [&](const ResolvedValue& followed) {
        const PdfValue& value = *followed;
        record->open = value.AsBool() ? 1 : 0;
        return Status::kOk;
      })
      .OnFollowed("Name", [&](const ResolvedValue& followed) {
        const PdfValue& value = *followed; return ReadNameString(value, &record->iconName); });
  return ReadCommonKeys(ctx, keys, &record->common);
}

// No key of the subtype itself is read here; the reader fills just the common part.
Status ReadSoundAnnot(const InteractiveReadTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  SoundAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->sound);
  EntryReads keys(dict);
  return ReadCommonKeys(ctx, keys, &record->common);
}

Status ReadFreeTextAnnot(const InteractiveReadTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  FreeTextAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->freeText);
  EntryReads keys(dict);
  // One line ending is asked for here, where Line and Polygon records take two.
  keys.OnFollowed("LE", [&](const ResolvedValue& v) { return ReadLineEndings(v, &record->lineEnding, 1); })
      .OnFollowed("RD", [&](const ResolvedValue& v) { return ReadRectArray(v, record->rectDifferences); })
      .OnFollowed("CL", [&](const ResolvedValue& v) { return ReadNumberList(v, &record->calloutLine); })
      .OnFollowed("IT", [&](const ResolvedValue& followed) {
        const PdfValue& value = *followed;
        record->intent = NameText(value);
        return Status::kOk;
      });
  return ReadCommonKeys(ctx, keys, &record->common);
}

Status ReadStampAnnot(const InteractiveReadTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  StampAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->stamp);
  EntryReads keys(dict);
  keys.OnFollowed("Name", [&](const ResolvedValue& followed) {
        const PdfValue& value = *followed; return ReadNameString(value, &record->iconName); });
  return ReadCommonKeys(ctx, keys, &record->common);
}

Status ReadFileAttachmentAnnot(const InteractiveReadTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  FileAttachmentAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->fileAttachment);
  EntryReads keys(dict);
  keys.OnFollowed("Name", [&](const ResolvedValue& followed) {
        const PdfValue& value = *followed; return ReadNameString(value, &record->iconName); });
  // The common keys come before the file, so a failure among them returns before the attached file
  // is read.
  const Status r = ReadCommonKeys(ctx, keys, &record->common);
  if (!Ok(r)) return r;
  // The key is the Contents text as written; the record holds it in UTF-16.
  std::string contentsKey;
  // Contents is looked up a second time because ReadCommonKeys has stored it only in UTF-16.
  // Without a string there the key stays empty.
  if (const ResolvedValue text = dict.Get("Contents"); text->IsString()) contentsKey = text->Text();
  // As written: the embedded file is known by the object that holds it.
  const PdfValue* fileSpec = dict.Has("FS") ? &dict.Written("FS") : nullptr;
  return ctx->services.readAttachedFile(ctx->file, fileSpec, std::move(contentsKey), record);
}

Status ReadLineAnnot(const InteractiveReadTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  LineAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->line);
  EntryReads keys(dict);
  keys.OnFollowed("IC",
                  [&](const ResolvedValue& v) {
                    return ReadInteriorColor(v, &record->interiorColor, &record->interiorColorSet);
                  })
      .OnFollowed("L", [&](const ResolvedValue& v) { return ReadRectArray(v, record->line); })
      .OnFollowed("LE", [&](const ResolvedValue& v) { return ReadLineEndings(v, record->lineEndings, 2); });
  return ReadCommonKeys(ctx, keys, &record->common);
}

Status ReadSquareCircleAnnot(const InteractiveReadTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  SquareCircleAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->squareCircle);
  // ReaderOf sends just squares and circles here, so 2 means a circle.
  record->shape = entry->subtype == ANNOT_SQUARE ? 1 : 2;
  EntryReads keys(dict);
  keys.OnFollowed("IC",
                  [&](const ResolvedValue& v) {
                    return ReadInteriorColor(v, &record->interiorColor, &record->interiorColorSet);
                  })
      .OnFollowed("RD", [&](const ResolvedValue& v) { return ReadRectArray(v, record->rectDifferences); });
  return ReadCommonKeys(ctx, keys, &record->common);
}

Status ReadMarkupAnnot(const InteractiveReadTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  MarkupAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->markup);
  // The four text markups share one record and are numbered 1 to 4. Only Squiggly is left for the
  // default, given the codes that ReaderOf sends here.
  switch (entry->subtype) {
    case ANNOT_STRIKEOUT: record->markup = 1; break;
    case ANNOT_HIGHLIGHT: record->markup = 2; break;
    case ANNOT_UNDERLINE: record->markup = 3; break;
    default: record->markup = 4; break;
  }
  EntryReads keys(dict);
  keys.OnFollowed("QuadPoints", [&](const ResolvedValue& v) { return ReadQuadPoints(v, &record->quadPoints); });
  return ReadCommonKeys(ctx, keys, &record->common);
}

// Serves RichMedia annotations too, since the table gives them the Movie code. Just the common
// keys are read.
Status ReadMovieAnnot(const InteractiveReadTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  MovieAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->movie);
  EntryReads keys(dict);
  return ReadCommonKeys(ctx, keys, &record->common);
}

Status ReadLinkAnnot(const InteractiveReadTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  LinkAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->link);
  EntryReads keys(dict);
  keys.OnFollowed("H",
          [&](const ResolvedValue& followed) {
        const PdfValue& value = *followed;
            const std::string mode = NameText(value);
            // The one-letter mode is stored as a word: P becomes "Push". An unknown letter or a
            // value that is no name leaves highlight as it was.
            if (mode == "I")
              record->highlight = "Invert";
            else if (mode == "N")
              record->highlight = "None";
            else if (mode == "O")
              record->highlight = "Outline";
            else if (mode == "P")
              record->highlight = "Push";
            return Status::kOk;
          })
      // As written: the action chain is bounded by the objects it enters.
      .On("A", [&](const PdfValue& value) { return ReadAction(ctx, value, dict, &record->common.action); })
      .On("Dest",
          [&](const PdfValue& value) {
            // A destination of the link itself lands in the same action record that A fills, so
            // both ways of naming a target are found in one place.
            return ctx->services.readDestination(ctx->file, value, dict, &record->common.action.destination);
          })
      .OnFollowed("InvisibleRect",
          [&](const ResolvedValue& followed) {
        const PdfValue& value = *followed;
            // Only the name N sets the flag; another value changes nothing and is no error.
            if (value.IsName("N")) record->invisibleRect = 1;
            return Status::kOk;
          })
      .OnFollowed("QuadPoints", [&](const ResolvedValue& v) {
        // The record has room for one quadrilateral, so the list is read into a local vector and
        // only its first entry is copied. With 16 numbers for two quadrilaterals, the first 8 are
        // kept and the rest dropped. An empty list leaves the record's points alone.
        std::vector<QuadrilateralTD> quads;
        const Status r = ReadQuadPoints(v, &quads);
        if (Ok(r) && !quads.empty()) {
          for (int k = 0; k < 8; ++k) record->quadPoints[k] = quads.front().points[k];
        }
        return r;
      });
  return ReadCommonKeys(ctx, keys, &record->common);
}

Status ReadInkAnnot(const InteractiveReadTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  InkAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->ink);
  EntryReads keys(dict);
  keys.OnFollowed("InkList", [&](const ResolvedValue& v) { return ReadPointList(v, &record->inkList); });
  return ReadCommonKeys(ctx, keys, &record->common);
}

Status ReadTrappingAnnot(const InteractiveReadTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  TrappingAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->trapping);
  EntryReads keys(dict);
  return ReadCommonKeys(ctx, keys, &record->common);
}

Status ReadWatermarkAnnot(const InteractiveReadTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  WatermarkAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->watermark);
  EntryReads keys(dict);
  keys.OnFollowed("FixedPrint", [&](const ResolvedValue& v) { return ReadFixedPrint(v, record); });
  return ReadCommonKeys(ctx, keys, &record->common);
}

Status ReadThreeDAnnot(const InteractiveReadTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  ThreeDAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->threeD);
  EntryReads keys(dict);
  return ReadCommonKeys(ctx, keys, &record->common);
}

Status ReadPrinterMarkAnnot(const InteractiveReadTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  PrinterMarkAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->printerMark);
  EntryReads keys(dict);
  keys.OnFollowed("MN", [&](const ResolvedValue& followed) {
        const PdfValue& value = *followed;
    // A value that is no name gives an empty string, which replaces the mark name.
    record->markName = NameText(value);
    return Status::kOk;
  });
  return ReadCommonKeys(ctx, keys, &record->common);
}

Status ReadScreenAnnot(const InteractiveReadTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  ScreenAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->screen);
  EntryReads keys(dict);
  keys.OnFollowed("MK", [&](const ResolvedValue& v) { return ReadAppearanceChar(ctx, v, &record->appearance); });
  return ReadCommonKeys(ctx, keys, &record->common);
}

Status ReadCaretAnnot(const InteractiveReadTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  CaretAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->caret);
  EntryReads keys(dict);
  keys.OnFollowed("RD", [&](const ResolvedValue& v) { return ReadRectArray(v, record->rectDifferences); })
      .OnFollowed("Sy", [&](const ResolvedValue& followed) {
        const PdfValue& value = *followed;
        record->symbol = NameText(value);
        return Status::kOk;
      });
  return ReadCommonKeys(ctx, keys, &record->common);
}

Status ReadPolygonAnnot(const InteractiveReadTD* ctx, const ResolvedValue& dict, AnnotEntryTD* entry) {
  PolygonAnnotTD* record = ctx->page.annotations.MakeRecord(&entry->polygon);
  EntryReads keys(dict);
  keys.OnFollowed("BE", [&](const ResolvedValue& v) { return ReadBorderEffect(v, &record->cloudy); })
      .OnFollowed("IC",
                  [&](const ResolvedValue& v) {
                    return ReadInteriorColor(v, &record->interiorColor, &record->interiorColorSet);
                  })
      .OnFollowed("Vertices", [&](const ResolvedValue& v) { return ReadPointList(v, &record->vertices); })
      .OnFollowed("LE", [&](const ResolvedValue& v) { return ReadLineEndings(v, record->lineEndings, 2); })
      .OnFollowed("IT", [&](const ResolvedValue& followed) {
        const PdfValue& value = *followed;
        // Three intents are known, numbered 1 to 3; another name or type leaves intent as it was.
        if (value.IsName("PolygonCloud")) record->intent = 1;
        else if (value.IsName("PolyLineDimension")) record->intent = 2;
        else if (value.IsName("PolygonDimension")) record->intent = 3;
        return Status::kOk;
      });
  const Status r = ReadCommonKeys(ctx, keys, &record->common);
  // Set whether or not the keys could be read, so a partly filled record still says if it is a
  // polygon (1) or a polyline (2).
  record->shape = entry->subtype == ANNOT_POLYGON ? 1 : 2;
  return r;
}

using SubtypeReaderFn = Status (*)(const InteractiveReadTD*, const ResolvedValue&, AnnotEntryTD*);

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
    // Codes that share a reader are told apart inside it by entry->subtype. A new subtype needs a
    // row in kSubtypes as well as a case here, or its name is never turned into the code.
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
    // TrapNet and Widget end up here: they have a code but no record, and ReadAnnotation leaves
    // their entry with the code and object number.
    default: return nullptr;
  }
}

}  // namespace

int32_t AnnotSubtypeCode(const PdfValue& subtype) {
  if (!subtype.IsName()) return ANNOT_NONE;
  for (const SubtypeRow& row : kSubtypes) {
    // The match is exact, so "link" in small letters is not a Link.
    if (subtype.Text() == row.name) return row.code;
  }
  return ANNOT_NONE;
}

namespace {

// Text entries, appended in UTF-16.
struct CommonTextKeyTD {
  const char* key;
  // Pointer to a member, so one loop in ReadCommonKeys can fill a different buffer for each row.
  ByteBufferTD AnnotCommonTD::*text;
};

// A further text entry needs only a row here, as long as its buffer is also released in
// FreeAnnotCommon.
constexpr CommonTextKeyTD kCommonTexts[] = {
    {"Contents", &AnnotCommonTD::contents}, {"T", &AnnotCommonTD::title},
    {"M", &AnnotCommonTD::modified},        {"Subj", &AnnotCommonTD::subject},
    {"RC", &AnnotCommonTD::richContents},   {"DS", &AnnotCommonTD::defaultStyle},
    {"CreationDate", &AnnotCommonTD::created},
};

// The plain values first; the dictionaries and strings that are read
// through (Popup, DA, AP) last, so one that fails costs only what comes after.
Status ReadCommonKeys(const InteractiveReadTD* ctx, EntryReads& keys, AnnotCommonTD* common) {
  const ResolvedValue& within = keys.dict();
  keys.OnFollowed("Rect", [&](const ResolvedValue& v) { return ReadRectArray(v, common->rect); });
  for (const CommonTextKeyTD& row : kCommonTexts) {
    keys.OnFollowed(row.key, [&](const ResolvedValue& v) { return ReadString(ctx, v, &(common->*row.text), 1); });
  }
  // Border and BS write to the same border record. Border comes first, so where both are present
  // the style dictionary has the last word.
  keys.OnFollowed("NM",
                  [&](const ResolvedValue& v) {
                    // The name is wanted as raw bytes, not UTF-16, so it goes through a local
                    // buffer and is then copied with its length; a zero byte inside does not cut
                    // it short.
                    OwnedByteBuffer name;
                    const Status r = ReadString(ctx, v, name.get(), 0);
                    if (Ok(r) && name->length > 0)
                      common->name.assign(reinterpret_cast<const char*>(name->data), name->length);
                    return r;
                  })
      .OnFollowed("Border", [&](const ResolvedValue& v) { return ReadBorderArray(v, &common->border); })
      .OnFollowed("BS", [&](const ResolvedValue& v) { return ReadBorderStyleDict(v, &common->border); })
      .OnFollowed("C",
                  [&](const ResolvedValue& v) {
                    const Status r = ReadColorArray(v, &common->color);
                    if (Ok(r)) common->colorSet = 1;
                    return r;
                  })
      .OnFollowed("CA",
          [&](const ResolvedValue& followed) {
        const PdfValue& value = *followed;
            if (value.IsNumber()) common->opacity = FiniteFloat(value);
            return Status::kOk;
          })
      .OnFollowed("F",
          [&](const ResolvedValue& followed) {
        const PdfValue& value = *followed;
            if (value.IsNumber()) common->flags = value.AsInt32();
            return Status::kOk;
          })
      .OnFollowed("Rotate",
          [&](const ResolvedValue& followed) {
        const PdfValue& value = *followed;
            if (value.IsNumber()) common->rotation = value.AsInt32();
            return Status::kOk;
          })
      // A state name beyond the name limit is not kept; the annotation goes on.
      .OnFollowed("AS", [&](const ResolvedValue& followed) {
        const PdfValue& value = *followed; return ReadNameText(value, within, &common->appearanceState); })
      .OnFollowed("Popup", [&](const ResolvedValue& v) { return ReadPopupDict(v, &common->popup); })
      .OnFollowed("DA",
                  [&](const ResolvedValue& v) {
                    // DA is parsed right after it is read, out of a buffer that lives only in this
                    // step. ParseAnnotDA keeps numbers and a copied font name and no pointer into
                    // the bytes, and it takes an empty string as success with nothing set.
                    OwnedByteBuffer bytes;
                    const Status r = ReadString(ctx, v, bytes.get(), 0);
                    if (!Ok(r)) return r;
                    return ParseAnnotDA(ctx, bytes->data, bytes->length, &common->defaultAppearance);
                  })
      // As written: appearance streams are kept by the objects that hold them.
      .On("AP", [&](const PdfValue& value) {
        return ReadAnnotAppearanceDict(ctx, value, AppearanceListsTD{&common->normal, &common->rollover, &common->down});
      });
  // Covers the subtype's own keys too, as the caller has used the same object for them.
  return keys.status();
}

}  // namespace

Status ReadAnnotation(const InteractiveReadTD* ctx, int32_t objectNumber, int32_t generation) {
  const ResolvedValue dict = ResolveReference(ctx->file, ObjRefTD{objectNumber, generation});
  Status r = dict.reach();
  if (!Ok(r)) return r;
  // An annotation without a Subtype is still entered, under ANNOT_NONE.
  const int32_t code = dict.Has("Subtype") ? AnnotSubtypeCode(*dict.Get("Subtype")) : ANNOT_NONE;

  PageAnnotationsTD& annotations = ctx->page.annotations;
  std::vector<AnnotEntryTD>& list = annotations.list;
  AnnotEntryTD entry{};
  entry.subtype = code;
  // The entry joins the list before it is filled, so a reader that fails midway still leaves its
  // partial record there. From here on every return leaves one entry behind.
  list.push_back(entry);
  const size_t index = list.size() - 1;
  // The test stands before the object numbers are stored, so a skipped annotation keeps the
  // default ones.
  if ((ctx->page.pageFlags & PAGEOPT_LINKS_ONLY) != 0 && code != ANNOT_LINK) return Status::kOk;
  list[index].objectNumber = objectNumber;
  list[index].generation = generation;
  // A popup or an unknown subtype keeps its object numbers but gets neither a record nor an order
  // entry.
  if (code == ANNOT_NONE || code == ANNOT_POPUP) return Status::kOk;

  // A null reader is no error: a TrapNet has no record, yet its order entry below is still made.
  if (const SubtypeReaderFn reader = ReaderOf(code)) {
    try {
      // Running out of memory in a reader is turned into a status here, so the caller sees no
      // exception for it and the work below goes on.
      r = reader(ctx, dict, &list[index]);
    } catch (const std::bad_alloc&) {
      r = Status::kNoMemory;
    }
    // What the reader filled, whole or in part, stays until the page ends.
    try {
      annotations.KeepBytes();
    } catch (const std::bad_alloc&) {
      // An earlier failure of the reader is the one to report, so it is not overwritten.
      if (Ok(r)) r = Status::kNoMemory;
    }
  }
  // Done after a failed reader too, so an annotation that was read in part keeps its place in the
  // page's order. The order entry refers to the annotation by its index, so the list must not be
  // rearranged afterwards.
  if (code != ANNOT_WIDGET) {
    // Widgets are handed out with their form fields.
    const Status recorded = ctx->services.recordOrder(ctx->file, ORDER_ANNOTATION, static_cast<int32_t>(index));
    // This failure is returned in place of r, and the counter moves on only when the entry was
    // recorded.
    if (!Ok(recorded)) return recorded;
    ++ctx->page.sequenceCounter;
  }
  return r;
}
