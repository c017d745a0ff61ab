#pragma once
// Annotations of a page begun with PAGEOPT_ANNOTATIONS, PAGEOPT_WIDGETS or
// PAGEOPT_LINKS_ONLY, as items of kind CONTENT_ANNOTATION hand them out, and
// the appearance streams of annotations and form widgets.
//
// Ownership:
// - An AnnotEntryTD and everything its subtype record holds belong to the
//   page: valid until Pdf_PageEnd, never freed by the caller.
// - APInfoTD copies share the buffers of their items (text bytes, image
//   data, path segments): only the owner of the record the appearance
//   belongs to releases them (FreeAppearanceItems), then destroys the
//   APInfoTD. Copying or destroying an APInfoTD never frees an item's
//   buffers.

#include <cstdint>
#include <string>
#include <vector>

#include <dovrel/export.h>
#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_content.h>   // ContentItemTD, ImgTD, ByteBufferTD
#include <dovrel/pdf_graphics.h>  // ColorValueTD
#include <dovrel/pdf_navigation.h>  // ActionTD

// One appearance stream: its BBox, its Matrix and the items its content
// draws, in drawing order.
struct APInfoTD {
  int32_t offState = 0;   // 1: the Off state of a check box or radio button
  float bbox[4];          // llx lly urx ury; zeros without /BBox
  float matrix[6];        // identity without /Matrix
  std::vector<ContentItemTD>* items;  // owned; null when it could not be allocated

  DOVREL_API APInfoTD();
  DOVREL_API APInfoTD(const APInfoTD& other);
  DOVREL_API APInfoTD& operator=(const APInfoTD& other);
  // Frees the array only, never what its items point to.
  DOVREL_API ~APInfoTD();
};

// Releases the buffers the items of one appearance own (text bytes, image
// data, path segments and clip lists), each once.
DOVREL_API void FreeAppearanceItems(std::vector<ContentItemTD>* items);

enum ANNOTSUBTYPE : int32_t {
  ANNOT_NONE = 0,
  ANNOT_POPUP = 1,
  ANNOT_SOUND = 2,
  ANNOT_3D = 3,
  ANNOT_MOVIE = 4,           // Movie and RichMedia
  ANNOT_TEXT = 5,
  ANNOT_FREETEXT = 6,
  ANNOT_STAMP = 7,
  ANNOT_FILEATTACHMENT = 8,
  ANNOT_LINE = 9,
  ANNOT_SQUARE = 10,
  ANNOT_CIRCLE = 11,
  ANNOT_STRIKEOUT = 12,
  ANNOT_HIGHLIGHT = 13,
  ANNOT_UNDERLINE = 14,
  ANNOT_SQUIGGLY = 15,
  ANNOT_LINK = 16,
  ANNOT_POLYGON = 17,
  ANNOT_POLYLINE = 18,
  ANNOT_CARET = 19,
  ANNOT_SCREEN = 20,
  ANNOT_PRINTERMARK = 21,
  ANNOT_TRAPNET = 22,
  ANNOT_WATERMARK = 23,
  ANNOT_INK = 24,
  ANNOT_TRAPPING = 25,
  ANNOT_WIDGET = 26,
};

// The border of an annotation (BS dictionary or Border array).
struct BorderStyleTD {
  int32_t style = 0;           // S 0, D 1, B 2, I 3, U 4
  float horizontalRadius = 0.0f;
  float verticalRadius = 0.0f;
  float width = 0.0f;
  int32_t dashCount = 0;       // 0 to 6
  float dashPhase = 0.0f;
  float dash[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};

// A DA string of an annotation. Text-state operands are truncated toward
// zero (saturating).
struct AnnotDefaultAppearanceTD {
  std::string fontName;        // without its slash
  int32_t fontIndex = -1;
  int32_t colorSet = 0;
  float fontSize = 0.0f;
  ColorValueTD fillColor{};    // red, green and blue
  int32_t charSpacing = 0;     // Tc
  int32_t wordSpacing = 0;     // Tw
  int32_t horizontalScaling = 0;  // Tz
  int32_t leading = 0;         // TL
  int32_t rise = 0;            // Ts
  int32_t renderMode = 0;      // Tr
};

struct AnnotPopupTD {
  int32_t flags = 0;           // F
  int32_t open = 0;            // 1 unless /Open is false
  float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// What every annotation record holds.
struct AnnotCommonTD {
  int32_t flags = 0;           // F
  int32_t colorSet = 0;        // 1 once C was read
  int32_t rotation = 0;        // Rotate
  float opacity = 1.0f;        // CA
  AnnotDefaultAppearanceTD defaultAppearance;
  BorderStyleTD border{0, 0.0f, 0.0f, 1.0f, 0, 0.0f, {}};
  float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  ColorValueTD color{};        // C: red, green and blue
  ByteBufferTD modified{};     // M
  ByteBufferTD title{};        // T
  ByteBufferTD appearanceState{};  // AS
  std::vector<APInfoTD> normal;    // AP N
  std::vector<APInfoTD> rollover;  // AP R
  std::vector<APInfoTD> down;      // AP D
  ActionTD action;             // A, and a Link's Dest
  AnnotPopupTD popup;
  ByteBufferTD contents{};     // Contents, UTF-16
  ByteBufferTD subject{};      // Subj
  ByteBufferTD richContents{}; // RC
  std::string name;            // NM
  ByteBufferTD defaultStyle{}; // DS
  ByteBufferTD created{};      // CreationDate
};

// What an action of a form widget does, in words (its trigger, whether the
// description of its Next action follows, the Flags met, the text).
struct ActionDescriptionTD {
  int32_t trigger = 0;         // 1 A, 2 D, 3 E, 4 X, 5 Fo, 6 Bl, 7 F
  int32_t chained = 0;         // 1: the Next action's description follows
  int32_t flags = 0;
  ByteBufferTD text{};         // 8-bit text, no terminator
};

// IF of an MK dictionary.
struct IconFitTD {
  int32_t scaleWhen = 0;       // 0 A always, 1 B bigger, 2 S smaller, 3 N never
  int32_t anamorphic = 0;      // 1 for S A, 0 for S P
  float position[2] = {0.0f, 0.0f};  // A
  int32_t fitBounds = 1;       // FB: 1 unless false
};

// MK of a Screen annotation (or a widget).
struct AppearanceCharTD {
  int32_t rotation = 0;        // R
  ColorValueTD borderColor{};  // BC
  ColorValueTD background{};   // BG
  ByteBufferTD caption{};      // CA, UTF-16
  ByteBufferTD rolloverCaption{};  // RC, UTF-16
  ByteBufferTD downCaption{};  // AC, UTF-16
  ImgTD normalIcon{};          // I
  ImgTD rolloverIcon{};        // RI
  ImgTD downIcon{};            // IX
  IconFitTD iconFit;           // IF
  int32_t textPosition = 0;    // TP, 0 to 7
};

// Line endings of LE: Butt 1, Square 2, Circle 3, Diamond 4, OpenArrow 5,
// ClosedArrow 6, ROpenArrow 7, RClosedArrow 8, Slash 9; None 0.

struct TextAnnotTD {
  int32_t open = 0;            // 1 when /Open is true
  std::string iconName = "Note";
  int32_t word = 0;
  AnnotCommonTD common;
};

struct SoundAnnotTD {
  std::string iconName;
  ByteBufferTD sound{};
  AnnotCommonTD common;
};

struct FreeTextAnnotTD {
  int32_t word0 = 0;
  std::vector<float> calloutLine;  // CL
  std::string intent;          // IT
  int32_t lineEnding = 0;      // LE
  int32_t word1 = 0;
  AnnotCommonTD common;
  float rectDifferences[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // RD
};

struct StampAnnotTD {
  std::string iconName;
  AnnotCommonTD common;
};

struct FileAttachmentAnnotTD {
  std::string iconName;
  ByteBufferTD fileName{};
  ByteBufferTD fileData{};     // a copy, owned
  AnnotCommonTD common;
};

struct LineAnnotTD {
  int32_t interiorColorSet = 0;
  float line[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // L: x1 y1 x2 y2
  int32_t lineEndings[2] = {0, 0};           // LE
  ColorValueTD interiorColor{};              // IC
  int32_t words[2] = {0, 0};
  AnnotCommonTD common;
};

struct SquareCircleAnnotTD {
  int32_t shape = 0;           // 1 Square, 2 Circle
  int32_t interiorColorSet = 0;
  ColorValueTD interiorColor{};
  AnnotCommonTD common;
  float rectDifferences[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// One QuadPoints quadrilateral: x1 y1 x2 y2 x3 y3 x4 y4.
struct QuadrilateralTD {
  float points[8] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};

struct MarkupAnnotTD {
  int32_t markup = 0;          // 1 StrikeOut, 2 Highlight, 3 Underline, 4 Squiggly
  std::vector<QuadrilateralTD> quadPoints;
  AnnotCommonTD common;
};

// Blocks of the Movie and 3D records that nothing fills.
struct MovieBlockTD {
  int32_t words[8] = {};
  ByteBufferTD data{};
};
struct ActivationBlockTD {
  int32_t words[6] = {};
};

struct MovieAnnotTD {
  int32_t words[7] = {};
  MovieBlockTD movie;
  AnnotCommonTD common;
  ActivationBlockTD activation;
  int32_t word = 0;
};

struct LinkAnnotTD {
  std::string highlight;       // H: Invert, None, Outline, Push
  AnnotCommonTD common;        // its action holds A and Dest
  int32_t invisibleRect = 0;
  float quadPoints[8] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};  // the first quadrilateral
};

// One point of an InkList or of Vertices.
struct AnnotPointTD {
  float x = 0.0f;
  float y = 0.0f;
};

struct InkAnnotTD {
  std::vector<AnnotPointTD> inkList;
  AnnotCommonTD common;
};

struct TrappingAnnotTD {
  AnnotCommonTD common;
  std::string text;
};

struct WatermarkAnnotTD {
  AnnotCommonTD common;
  float fixedMatrix[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};  // FixedPrint Matrix
  int32_t fixedH = 0;
  int32_t fixedV = 0;
};

struct ThreeDViewTD {
  int32_t words[4] = {};
  ByteBufferTD data{};
};

struct ThreeDAnnotTD {
  AnnotCommonTD common;
  int32_t words[9] = {};
  ActivationBlockTD activation{{0, 76, 0, 85, 1, 0}};  // L and U, toolbar 1, navigation pane 0
  ThreeDViewTD view;
};

struct PrinterMarkAnnotTD {
  AnnotCommonTD common;
  std::string markName;        // MN
};

struct ScreenAnnotTD {
  AnnotCommonTD common;
  std::string text;
  int32_t words[3] = {0, 0, 0};
  ByteBufferTD data{};
  std::vector<ActionDescriptionTD> actions;  // left empty
  AppearanceCharTD appearance;               // MK
};

struct CaretAnnotTD {
  AnnotCommonTD common;
  float rectDifferences[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  std::string symbol;          // Sy
};

struct PolygonAnnotTD {
  int32_t shape = 0;           // 1 Polygon, 2 PolyLine
  int32_t intent = 0;          // 1 PolygonCloud, 2 PolyLineDimension, 3 PolygonDimension
  int32_t cloudy = 0;          // BE S C
  int32_t interiorColorSet = 0;
  ColorValueTD interiorColor{};
  int32_t lineEndings[2] = {0, 0};
  AnnotCommonTD common;
  std::vector<AnnotPointTD> vertices;
};

// One annotation of the page: its subtype, its object and the record of its
// kind (only the subtype's pointer is set; Popup, TrapNet, Widget and
// unknown subtypes have none).
struct AnnotEntryTD {
  int32_t subtype = ANNOT_NONE;  // ANNOTSUBTYPE
  int32_t objectNumber = 0;
  int32_t generation = 0;
  TextAnnotTD* text = nullptr;
  SoundAnnotTD* sound = nullptr;
  FreeTextAnnotTD* freeText = nullptr;
  StampAnnotTD* stamp = nullptr;
  FileAttachmentAnnotTD* fileAttachment = nullptr;
  LineAnnotTD* line = nullptr;
  SquareCircleAnnotTD* squareCircle = nullptr;
  MarkupAnnotTD* markup = nullptr;
  MovieAnnotTD* movie = nullptr;
  LinkAnnotTD* link = nullptr;
  InkAnnotTD* ink = nullptr;
  TrappingAnnotTD* trapping = nullptr;
  WatermarkAnnotTD* watermark = nullptr;
  ThreeDAnnotTD* threeD = nullptr;
  PrinterMarkAnnotTD* printerMark = nullptr;
  ScreenAnnotTD* screen = nullptr;
  CaretAnnotTD* caret = nullptr;
  PolygonAnnotTD* polygon = nullptr;
};
