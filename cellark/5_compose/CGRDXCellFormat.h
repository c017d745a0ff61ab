#pragma once
// The format of one worksheet cell: its six border records, fill, the
// columns and rows it spans, what it holds and how it is aligned.

#include <dovrel/pdf_graphics.h>

#include "3_analysis/CGRDXLine.h"

// A cell keeps only the RGB of its colours: a page of many cells holds
// thousands of formats, and the writer takes nothing else.
struct CGRDXCellColor {
  float red = 0.0f;
  float green = 0.0f;
  float blue = 0.0f;

  CGRDXCellColor() = default;
  CGRDXCellColor(const ColorValueTD& color) : red(color.red), green(color.green), blue(color.blue) {}  // NOLINT
};

struct CGRDXCellLine {
  CGRDXCellColor color{};
  CFuzzyFloat width;
  uint8_t present = 0;

  void CopyFrom(const CGRDXRuling& ruling) {
    color = ruling.color;
    width = ruling.width;
    present = 1;
  }
};

// Line records by position.
enum CellLineSide : int {
  kCellLeft = 0,
  kCellRight = 1,
  kCellTop = 2,
  kCellBottom = 3,
  kCellDown = 4,  // upper left to lower right
  kCellUp = 5,    // upper right to lower left
};

struct CGRDXCellFormat {
  CGRDXCellLine lines[6];
  int fillFlag = 0;
  CGRDXCellColor fillColor{};
  int firstColumn = -1;
  int lastColumn = -1;
  int firstRow = -1;
  int lastRow = -1;
  int kind = 1;
  int horizontalAlign = 0;
  int verticalAlign = 0;
  int reserved = 0;
  int fontRun = -1;
};
