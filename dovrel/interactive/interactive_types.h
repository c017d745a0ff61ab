#pragma once
// Records of the interactive layer (forms, annotations, outlines, actions)
// that the document context holds. Only what the document life cycle touches
// exists so far; the readers of that layer extend them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_navigation.h>  // ActionTD, PageActionTD, OutlineItemTD

#include "bytes/byte_buffer.h"

struct DocContextTD;

// One form field; the kind records are owned (malloc) by the field.
struct FormFieldTD {
  int32_t fieldType = 0;              // FIELDTYPE
  int32_t words[2] = {};
  void* pushButton = nullptr;
  void* radioButton = nullptr;
  void* checkBox = nullptr;
  void* choice = nullptr;
  void* signature = nullptr;
  void* text = nullptr;
};

struct AcroFormTD {
  std::string defaultAppearance;
  ByteBufferTD values{};
  ByteBufferTD resources{};
  std::vector<FormFieldTD> fields;
  std::vector<int32_t> resourceFonts; // font indices of /DR fonts
};

struct AnnotEntryTD {
  int32_t subtype = 0;
  PdfRectTD rect{};
  ObjRefTD ref{};
  void* subtypeRecord = nullptr;      // owned (malloc)
};

// Frees the text and script buffers of an action and of every action of
// its /Next chain.
void FreeActionChain(ActionTD* action);
// Frees every form-field record (file end) and empties the list.
void FreeFormFields(DocContextTD* ctx);
// Frees the page's annotation entries and empties the list.
void FreeAnnotations(DocContextTD* ctx);
