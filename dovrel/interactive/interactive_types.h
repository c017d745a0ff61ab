#pragma once
// Records of the interactive layer (forms, annotations, outlines, actions)
// that the document context holds, and their release.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_annotation.h>  // AnnotEntryTD, APInfoTD
#include <dovrel/pdf_form.h>        // FormFieldTD
#include <dovrel/pdf_navigation.h>  // ActionTD, PageActionTD, OutlineItemTD

#include "bytes/byte_buffer.h"

struct DocContextTD;

// The document's interactive form.
struct AcroFormTD {
  DefaultAppearanceTD defaultAppearance;  // the AcroForm's DA
  int32_t sigFlags = 0;
  int32_t firstDrFont = 0;               // DR fonts: font list [firstDrFont, endDrFonts)
  int32_t endDrFonts = 0;
  std::vector<FormFieldTD> fields;       // the field tree, breadth-first
  std::vector<int32_t> convertedFields;  // fields whose texts were converted
};

// Frees the text and script buffers of an action and of every action of
// its /Next chain.
void FreeActionChain(ActionTD* action);
// Frees every form-field record (file end) and empties the list.
void FreeFormFields(AcroFormTD* form);
