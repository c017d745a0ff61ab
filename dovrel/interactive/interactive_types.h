#pragma once
// Records of the interactive layer (forms, annotations, outlines, actions)
// that the document context holds. Only what the document life cycle touches
// exists so far; the readers of that layer extend them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <dovrel/pdf_basic_types.h>

#include "bytes/byte_buffer.h"

struct DocContextTD;

// Destination view of an action: zoom first, then the three coordinates.
struct ActionExtraTD {
  float zoom = 1.0f;
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
};

struct ActionTD {
  int32_t type = 0;
  std::string destination;
  std::string fileName;
  std::string launchParameters;
  uint8_t newWindow = 0;
  uint8_t isMap = 0;
  uint8_t highlight = 1;              // /H
  ActionExtraTD extra;
  int32_t fitType = 1;
  ByteBufferTD uri{};                 // freed by FreeActionChain
  ByteBufferTD javaScript{};          // freed by FreeActionChain
  std::vector<ActionTD> next;         // the /Next chain
};

// An action keyed by its trigger (open action, page action).
struct PageActionTD {
  std::string key;
  ActionTD action;
};

struct OutlineItemTD {
  ByteBufferTD title{};               // freed at file end
  std::vector<int32_t> children;      // the list the item owns
  ActionTD action;
  int32_t itemId = 0;                 // the outline object's number
  int32_t link = 0;                   // -1 for the root placeholder
};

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

// Frees the two buffers of an action and of every action of its /Next chain.
void FreeActionChain(ActionTD* action);
// Frees every form-field record (file end) and empties the list.
void FreeFormFields(DocContextTD* ctx);
// Frees the page's annotation entries and empties the list.
void FreeAnnotations(DocContextTD* ctx);
