#pragma once
// The interactive form of a document opened with OPENOPT_NAVIGATION: one
// FormFieldTD per object of the field tree, with the record of its type and
// that record's widgets. A page begun with PAGEOPT_WIDGETS hands out, as
// items of kind CONTENT_WIDGET, the fields that have a widget on it (the
// page's widgets first in the field's widget list).
//
// Ownership: every record belongs to the document, valid until Pdf_FileEnd
// and never freed by the caller. Appearances follow pdf_annotation.h.

#include <cstdint>
#include <string>
#include <vector>

#include <dovrel/pdf_annotation.h>  // APInfoTD, ActionDescriptionTD
#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_content.h>     // ByteBufferTD
#include <dovrel/pdf_graphics.h>    // ColorValueTD

enum FIELDTYPE : int32_t {
  FIELD_PUSHBUTTON = 1,   // Btn with flag 0x10000
  FIELD_CHECKBOX = 2,     // Btn without 0x10000 and 0x8000
  FIELD_RADIOBUTTON = 3,  // Btn with 0x8000
  FIELD_CHOICE = 4,       // Ch
  FIELD_TEXT = 8,         // Tx
  FIELD_SIGNATURE = 9,    // Sig
  FIELD_NONE = 255,       // no FT, or an array of fields
};

// A parsed DA string.
struct DefaultAppearanceTD {
  std::string fontName;      // resource name, without its slash
  int32_t fontIndex = -1;    // in the document's font list; -1 until found
  float fontSize = 0.0f;     // 12 when Tf gives 0
  ColorValueTD textColor{};  // red, green and blue
};

// One entry of a choice field's Opt array.
struct ChoiceOptionTD {
  ByteBufferTD exportValue{};  // empty for an option given as one string
  ByteBufferTD displayText{};
};

// The format action (AA F) of a text or choice field, as far as its script
// names the standard format calls.
struct FormatScriptTD {
  int32_t numberFormat[4] = {0, 0, 0, 0};  // AFNumber_Format: decimals, separator, negative, currency
  ByteBufferTD dateFormat{};                // AFDate_FormatEx
  int32_t timeOrSpecial = 0;                // AFTime_Format or AFSpecial_Format
  ByteBufferTD otherScript{};               // the first word of any other script
};

// The part every widget has, and the field-level defaults of each field.
struct WidgetTD {
  int32_t flags = 0;              // F
  float opacity = 1.0f;           // CA
  ByteBufferTD name{};            // T
  ByteBufferTD alternateName{};   // TU
  int32_t fieldFlags = 0;         // Ff
  float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  int32_t rotation = 0;           // MK R
  int32_t hasDefaultAppearance = 0;  // 1 with a DA: its own, else one from the fields above or the form
  int32_t borderStyle = 0;        // BS S
  float borderWidth = 1.0f;       // BS W
  float borderColor[3] = {0.0f, 0.0f, 0.0f};  // MK BC
  float background[3] = {0.0f, 0.0f, 0.0f};   // MK BG
  DefaultAppearanceTD defaultAppearance;
  std::vector<APInfoTD> normal;   // AP N
  std::vector<APInfoTD> rollover; // AP R
  std::vector<APInfoTD> down;     // AP D
  std::vector<ActionDescriptionTD> actions;  // A and AA
  std::string uniqueName;         // NM
};

struct PushButtonWidgetTD {
  int32_t textPosition = 0;       // MK TP
  int32_t hasPage = 0;            // 1: ref is the page P names
  ObjRefTD ref{};                 // else the widget's own object
  ByteBufferTD caption{};         // MK CA
  ByteBufferTD downCaption{};     // MK AC
  ByteBufferTD rolloverCaption{}; // MK RC
  WidgetTD widget;
};

struct PushButtonFieldTD {
  int32_t hasKids = 0;
  std::vector<PushButtonWidgetTD> widgets;
  WidgetTD defaults;
};

// A check-box or radio-button widget.
struct ToggleWidgetTD {
  int32_t on = 0;                 // AS names a state other than Off
  int32_t hasPage = 0;
  ObjRefTD ref{};
  std::string style;              // check, cross, circle, diamond, square, star (check boxes)
  ByteBufferTD stateNames{};      // the states other than Off, each with its slash
  WidgetTD widget;
};

struct CheckBoxFieldTD {
  int32_t hasKids = 0;
  std::vector<ToggleWidgetTD> widgets;
  ByteBufferTD value{};           // V
  WidgetTD defaults;
};

struct RadioFieldTD {
  int32_t hasKids = 0;
  std::vector<ToggleWidgetTD> widgets;
  std::string value;              // V as its token reads
  WidgetTD defaults;
};

struct ChoiceWidgetTD {
  int32_t hasPage = 0;
  ObjRefTD ref{};
  WidgetTD widget;
};

struct ChoiceFieldTD {
  int32_t selected = 0;           // the first entry of I
  ByteBufferTD value{};           // V
  ByteBufferTD defaultValue{};    // DV
  FormatScriptTD format;
  int32_t hasKids = 0;
  std::vector<ChoiceWidgetTD> widgets;
  std::vector<ChoiceOptionTD> options;
  WidgetTD defaults;
};

struct TextWidgetTD {
  int32_t hasPage = 0;
  ObjRefTD ref{};
  int32_t quadding = 0;           // Q: 0 left, 1 centred, 2 right
  WidgetTD widget;
};

struct TextFieldTD {
  FormatScriptTD format;
  ByteBufferTD value{};           // V
  ByteBufferTD defaultValue{};    // DV
  int32_t maxLength = 0;          // MaxLen
  int32_t hasKids = 0;
  std::vector<TextWidgetTD> widgets;
  WidgetTD defaults;
};

// A signature field and its one widget.
struct SignatureFieldTD {
  std::string signingTime;        // M
  std::string filter;
  std::string subFilter;
  std::string byteRange;          // the array's text
  ByteBufferTD name{};
  ByteBufferTD location{};
  ByteBufferTD contactInfo{};
  int32_t hasPage = 0;
  ObjRefTD ref{};
  ByteBufferTD reason{};
  ByteBufferTD contents{};
  WidgetTD widget;
};

// One object of the field tree. Only the pointer of its type is set; an
// intermediate node or an array of fields has type 0 and none.
struct FormFieldTD {
  int32_t type = 0;               // FIELDTYPE
  ObjRefTD ref{};
  PushButtonFieldTD* pushButton = nullptr;
  RadioFieldTD* radio = nullptr;
  CheckBoxFieldTD* checkBox = nullptr;
  ChoiceFieldTD* choice = nullptr;
  SignatureFieldTD* signature = nullptr;
  TextFieldTD* text = nullptr;
};
