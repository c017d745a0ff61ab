#pragma once
// Metaquill, the EMF picture writer: one CMetaquill, made on the stack, writes
// one picture. Coordinates are page points with y running down; the records
// drawn are the document library's own (paths, clipping paths, text runs,
// placed images). Every call answers true on success.

#include <memory>
#include <vector>

#include <dovrel/pdf_content.h>
#include <dovrel/pdf_graphics.h>

// A rectangle in page points.
struct RectTD {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
};

class CMetaquill {
 public:
  CMetaquill();
  ~CMetaquill();
  CMetaquill(const CMetaquill&) = delete;
  CMetaquill& operator=(const CMetaquill&) = delete;

  // Creates the EMF file at path (NUL-terminated UTF-16; an existing file is
  // replaced, a symbolic link refused) for the picture rectangle {0, 0,
  // width, height}; the description goes into the header.
  bool metaquillFile(const char16_t* path, const RectTD& rect, const char16_t* description);
  // Begins the same picture without a file: every record is built and
  // counted, limits included, and nothing is written, so the calls answer
  // as they would for a file and getEmfRect gives the box a file would get.
  bool metaquillMeasure(const RectTD& rect, const char16_t* description);
  // One painted path, clipped by every clip path given.
  bool outPutGraphics(GraphicGroupTD* graphic, std::vector<ClippingPathTD*>& clips);
  // One text run whose glyph ends are absolute positions along its
  // writing direction.
  bool outPutText(const TxtTD* text);
  // One placed image, clipped by every clip path given; the int is unused.
  bool outPutImages(ImgTD* image, std::vector<ClippingPathTD*>& clips, int flags);
  // Finishes the file; it is complete at its path when this answers true.
  bool closeEMFFile();
  // The box of everything drawn, after clipping, in page points; zeros when
  // nothing was drawn. false before a file was made.
  bool getEmfRect(RectTD& rect) const;

 private:
  // A file at path, or (null path) a measured picture.
  bool Begin(const char16_t* path, const RectTD& rect, const char16_t* description);

  struct State;
  std::unique_ptr<State> state_;
};
