/*
 * Fills an appearance record from an MK dictionary in one pass over an EntryReads object.
 * Rotation, colours, captions, icon fit and text position are read from the resolved value, while
 * the three icons are handed on by object reference to the readIcon service. The status of the
 * whole pass is asked for once, at the end.
 */
#include "interactive/annotation_icon.h"

#include <dovrel/pdf_result.h>

#include "interactive/interactive_reading.h"
#include "interactive/form_value_readers.h"
#include "interactive/annotation_values.h"
#include "interactive/entry_reads.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "bytes/status.h"

namespace {

// Text values of MK are UTF-16, like the annotation's own.
Status ReadText(const InteractiveReadTD* ctx, const ResolvedValue& text, ByteBufferTD* out) {
  if (text.unreached()) return text.reach();
  return ReadStringForObject(ctx, *text, out, 1);
}

}  // namespace

Status ReadAppearanceChar(const InteractiveReadTD* ctx, const ResolvedValue& dict, AppearanceCharTD* mk) {
  Status r = dict.reach();
  // A value that was reached but is no dictionary counts as success and leaves *mk as it was.
  if (!Ok(r) || !dict->IsDict()) return r;
  EntryReads keys(dict, EntryReads::NotApplicable::kFails);
  keys.OnFollowed("R",
          [&](const ResolvedValue& r) {
            if (r->IsNumber()) mk->rotation = r->AsInt32();
            return Status::kOk;
          })
      .OnFollowed("BC", [&](const ResolvedValue& v) { return ReadColorArray(v, &mk->borderColor); })
      .OnFollowed("BG", [&](const ResolvedValue& v) { return ReadColorArray(v, &mk->background); })
      .OnFollowed("CA", [&](const ResolvedValue& v) { return ReadText(ctx, v, &mk->caption); })
      .OnFollowed("RC", [&](const ResolvedValue& v) { return ReadText(ctx, v, &mk->rolloverCaption); })
      .OnFollowed("AC", [&](const ResolvedValue& v) { return ReadText(ctx, v, &mk->downCaption); });
  const struct {
    const char* key;
    ImgTD* icon;
  } icons[] = {{"I", &mk->normalIcon}, {"RI", &mk->rolloverIcon}, {"IX", &mk->downIcon}};
  // As written: an icon is read by the object that holds it.
  for (const auto& icon : icons) {
    keys.On(icon.key, [&](const PdfValue& v) {
      // An icon written directly, without a reference, is passed over without an error.
      return v.IsRef() ? ctx->services.readIcon(ctx->file, v.AsRef(), icon.icon) : Status::kOk;
    });
  }
  keys.OnFollowed("IF", [&](const ResolvedValue& v) { return ReadIconFit(v, &mk->iconFit); })
      .OnFollowed("TP", [&](const ResolvedValue& v) {
        // The range is checked in 64 bits before narrowing, so 4294967299 is refused and cannot
        // turn into 3.
        if (v->IsNumber() && v->AsInt64() >= 0 && v->AsInt64() <= 7) mk->textPosition = v->AsInt32();
        return Status::kOk;
      });
  return keys.status();
}
