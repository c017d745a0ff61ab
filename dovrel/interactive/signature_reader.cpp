#include "interactive/signature_reader.h"

#include <string>

#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "interactive/default_appearance.h"
#include "interactive/form_value_readers.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "bytes/status.h"
#include "object/value_text.h"

namespace {

// Longest ByteRange text kept.
constexpr size_t kMaxByteRangeText = 1024;

std::string Bytes(const ByteBufferTD& b) {
  return b.data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(b.data), static_cast<size_t>(b.length));
}

// The font Contents is read with: the signature's DA font, else (when the
// form has DR fonts) the form's DA font; the first font of the list when
// the DA names none. -1: Contents is not read. kNoFont when a font is
// needed and the document has none.
Status ContentsFont(DocContextTD* ctx, const SignatureFieldTD& sig, int32_t* index) {
  const AcroFormTD& form = ctx->interactive.acroForm;
  DefaultAppearanceTD da;
  if (sig.widget.hasDefaultAppearance != 0) {
    da = sig.widget.defaultAppearance;
  } else if (form.firstDrFont < form.endDrFonts) {
    da = form.defaultAppearance;
  } else {
    *index = -1;
    return Status::kOk;
  }
  if (Ok(FindDAFont(ctx->text.fonts, &da)) && da.fontIndex >= 0) {
    *index = da.fontIndex;
    return Status::kOk;
  }
  if (ctx->text.fonts.empty()) return Status::kNoFont;
  *index = 0;
  return Status::kOk;
}

Status ReadContents(DocContextTD* ctx, const ResolvedValue& value, SignatureFieldTD* sig) {
  int32_t index = -1;
  Status r = ContentsFont(ctx, *sig, &index);
  if (!Ok(r) || index < 0 || static_cast<size_t>(index) >= ctx->text.fonts.size()) return r;
  OwnedByteBuffer raw;
  r = ReadFormString(value, raw.get(), ctx->text.fonts[static_cast<size_t>(index)]);
  if (!Ok(r)) return r;
  std::string text = Bytes(*raw.get());
  int32_t length = static_cast<int32_t>(text.size());
  ConvertFieldStringCMap(ctx, &text, &length, index);
  if (length < 0) length = 0;
  if (static_cast<size_t>(length) < text.size()) text.resize(static_cast<size_t>(length));
  // The text replaces what an earlier Contents gave, also when it is empty.
  OwnedByteBuffer converted;
  r = AppendByteBuffer(converted.get(), text.data(), static_cast<int32_t>(text.size()));
  HandOverByteBuffer(converted.get(), &sig->contents);
  return r;
}

// The date text of M: the string up to its first white space or delimiter.
std::string DateText(const std::string& text) {
  const size_t end = text.find_first_of(" \t\r\n\f()<>[]{}/%");
  return text.substr(0, end);
}

// A signature dictionary into sig: kOk, kNotApplicable for a ByteRange text
// over 1,024 characters, kSyntax for a Type other than Sig, kNoFont when
// Contents needs a font and the document has none, or a read failure.
Status ReadSignatureDict(DocContextTD* ctx, const ResolvedValue& dict, SignatureFieldTD* sig) {
  // A signature that cannot be reached is an absent one.
  if (!dict->IsDict()) return Status::kOk;
  // In file order: the first failing entry ends the read.
  for (const auto& item : dict->Entries()) {
    const std::string& key = item.key;
    const ResolvedValue entry = dict.Follow(item.value);
    Status r = entry.reach();
    if (!Ok(r)) return r;
    if (key == "Type") {
      if (!entry->IsName("Sig")) return Status::kSyntax;
    } else if (key == "Name") {
      r = ReadFormString(entry, &sig->name, nullptr);
    } else if (key == "Location") {
      r = ReadFormString(entry, &sig->location, nullptr);
    } else if (key == "ContactInfo") {
      r = ReadFormString(entry, &sig->contactInfo, nullptr);
    } else if (key == "Contents") {
      r = ReadContents(ctx, entry, sig);
    } else if (key == "Reason") {
      r = ReadDelimitedString(*entry, &sig->reason, 1);
    } else if (key == "M") {
      if (entry->IsString()) sig->signingTime = DateText(entry->Text());
    } else if (key == "Filter") {
      r = ReadNameString(*entry, &sig->filter);
    } else if (key == "SubFilter") {
      r = ReadNameString(*entry, &sig->subFilter);
    } else if (key == "ByteRange") {
      if (!entry->IsArray()) continue;
      std::string text = ValueText(*entry);
      text = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
      if (text.size() > kMaxByteRangeText) return Status::kNotApplicable;
      sig->byteRange = text;
    }
    if (!Ok(r)) return r;
  }
  return Status::kOk;
}

}  // namespace

Status ReadSignatureField(DocContextTD* ctx, FormFieldTD* entry, const ResolvedValue& field) {
  entry->type = FIELD_SIGNATURE;
  AcroFormTD& form = ctx->interactive.acroForm;
  SignatureFieldTD* sig = form.NewRecord<SignatureFieldTD>();
  entry->signature = sig;
  Status r = Status::kOk;
  // In file order: the first failing entry ends the read.
  for (const auto& entry : field->Entries()) {
    if (!Ok(r)) break;
    const std::string& key = entry.key;
    const PdfValue& value = entry.value;
    if (key == "DA") {
      sig->widget.hasDefaultAppearance = 1;
      const ResolvedValue da = field.Follow(value);
      r = da.reach();
      if (Ok(r)) r = ParseDefaultAppearance(ctx, *da, &sig->widget.defaultAppearance);
    } else if (key == "DR") {
      r = ReadDRResources(ctx, value);
    } else if (key == "FT") {
      if (!value.IsName("Sig")) r = Status::kSyntax;
    } else if (key == "P") {
      sig->hasPage = 1;
      sig->ref = ReadObjectRefAt(value);
    } else if (key == "T") {
      r = ReadFormString(field.Follow(value), &sig->widget.name, nullptr);
    } else if (key == "TU") {
      r = ReadFormString(field.Follow(value), &sig->widget.alternateName, nullptr);
    } else if (key == "MK") {
      const ResolvedValue mk = field.Follow(value);
      r = mk.reach();
      const PdfValue* border = mk->IsDict() ? mk->FindLast("BC") : nullptr;
      const PdfValue* background = mk->IsDict() ? mk->FindLast("BG") : nullptr;
      if (Ok(r) && border != nullptr) r = ReadColorArray(mk.Follow(*border), sig->widget.borderColor);
      if (Ok(r) && background != nullptr) r = ReadColorArray(mk.Follow(*background), sig->widget.background);
    } else if (key == "V") {
      r = ReadSignatureDict(ctx, field.Follow(value), sig);
    }
  }
  if (sig->hasPage == 0) sig->ref = entry->ref;
  form.Keep({&sig->widget.name, &sig->widget.alternateName, &sig->name, &sig->location, &sig->contactInfo,
             &sig->reason, &sig->contents});
  return r;
}
