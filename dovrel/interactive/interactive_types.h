#pragma once
// Records of the interactive layer (forms, annotations, outlines, actions)
// that the document holds, and their release.

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_annotation.h>  // AnnotEntryTD, APInfoTD
#include <dovrel/pdf_form.h>        // FormFieldTD
#include <dovrel/pdf_navigation.h>  // ActionTD, PageActionTD, OutlineItemTD

#include "bytes/byte_buffer.h"
#include "bytes/byte_store.h"

// The document's interactive form. The field records hand out plain
// pointers and buffer views (their layout is the API's); the form owns
// what they point at until Clear or its end.
struct AcroFormTD {
  AcroFormTD() = default;
  AcroFormTD(const AcroFormTD&) = delete;
  AcroFormTD& operator=(const AcroFormTD&) = delete;
  ~AcroFormTD() { Clear(); }

  DefaultAppearanceTD defaultAppearance;  // the AcroForm's DA
  int32_t sigFlags = 0;
  int32_t firstDrFont = 0;               // DR fonts: font list [firstDrFont, endDrFonts)
  int32_t endDrFonts = 0;
  bool drFontsCut = false;               // a DR font was read as Helvetica, past the fonts' memory bound
  std::vector<FormFieldTD> fields;       // the field tree, breadth-first
  std::vector<int32_t> convertedFields;  // fields whose texts were converted
  ByteStore bytes;                       // every buffer of the field records, once filled

  // A record of one field kind, owned by the form; its address stays.
  template <typename Record>
  Record* NewRecord() {
    return &std::get<std::deque<Record>>(records_).emplace_back();
  }
  // Empties the field list, frees the records, their appearances and their
  // bytes. The DA, SigFlags and DR fonts stay.
  void Clear();
  // The store takes the bytes of buffers a reader has filled; they must
  // not grow or be freed after (a buffer read again is a fresh one).
  void Keep(std::initializer_list<ByteBufferTD*> buffers);

 private:
  std::tuple<std::deque<PushButtonFieldTD>, std::deque<RadioFieldTD>, std::deque<CheckBoxFieldTD>,
             std::deque<ChoiceFieldTD>, std::deque<SignatureFieldTD>, std::deque<TextFieldTD>>
      records_;
};

// What the appearance streams read during one page begin (or the form read
// at file begin) have used: decoded bytes and items made.
struct AppearanceBudgetTD {
  int64_t decodedBytes = 0;
  int64_t items = 0;
};

// Interactive features of the document.
struct InteractiveTablesTD {
  AcroFormTD acroForm;
  std::deque<OutlineItemTD> outlines;  // grows without moving its items
  std::vector<PageActionTD> openActions;
  std::map<int32_t, std::vector<PageActionTD>> pageActions;  // page number -> actions
  bool destinationPagesWalked = false;  // the page tree was walked for a destination's page
  AppearanceBudgetTD appearanceBudget;
};

// Frees the text and script buffers of an action and of every action of
// its /Next chain.
void FreeActionChain(ActionTD* action);
// Frees every form-field record (file end) and empties the list.
void FreeFormFields(AcroFormTD* form);
