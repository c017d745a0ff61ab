#include "interactive/appearance_stream.h"

#include <new>

#include <dovrel/pdf_result.h>

APInfoTD::APInfoTD() : bbox{0.0f, 0.0f, 0.0f, 0.0f}, matrix{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},
                       items(new (std::nothrow) std::vector<ContentItemTD>()) {}

APInfoTD::APInfoTD(const APInfoTD& other) : APInfoTD() { *this = other; }

APInfoTD& APInfoTD::operator=(const APInfoTD& other) {
  offState = other.offState;
  for (int i = 0; i < 4; ++i) bbox[i] = other.bbox[i];
  for (int i = 0; i < 6; ++i) matrix[i] = other.matrix[i];
  if (items != other.items && items != nullptr && other.items != nullptr) *items = *other.items;
  return *this;
}

APInfoTD::~APInfoTD() { delete items; }

void FreeAppearanceItems(std::vector<ContentItemTD>*) {}

void ResetAppearanceBudget(DocContextTD*) {}
int ReadAppearanceStream(DocContextTD*, const PdfValue&, WidgetTD*, APInfoTD*) { return PDF_OK; }
int ReadAnnotAppearanceStream(DocContextTD*, const PdfValue&, APInfoTD*) { return PDF_OK; }
int ReadWidgetAppearanceDict(DocContextTD*, const PdfValue&, WidgetTD*, AppearanceListsTD) { return PDF_OK; }
int ReadAnnotAppearanceDict(DocContextTD*, const PdfValue&, AppearanceListsTD) { return PDF_OK; }
int ReadAppearanceStates(DocContextTD*, const PdfValue&, WidgetTD*, std::vector<APInfoTD>*, ByteBufferTD*) {
  return PDF_OK;
}
int InterpretAppearance(DocContextTD*, APInfoTD*, const ByteBufferTD&, const float*) { return PDF_OK; }
