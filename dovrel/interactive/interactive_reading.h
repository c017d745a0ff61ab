#pragma once
// What reading forms, annotations, outlines and actions needs of a
// document: the file to follow references in, the fonts field texts are
// converted through, the document's interactive tables and the open page's
// annotations and fields. The steps that need the whole document (running
// an appearance through the page interpreter, reading fonts and icons,
// finding a destination's page, entering an embedded file) are the
// document library's, called through the services it lends.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <dovrel/pdf_annotation.h>
#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_navigation.h>

#include "bytes/byte_buffer.h"
#include "bytes/status.h"
#include "text/text_strings.h"

struct ContentBudgetTD;
struct FileContextTD;
struct FontTD;
struct InteractiveTablesTD;
struct PageRunTD;
struct TextTablesTD;
class PageAnnotationRefsTD;
class PageAnnotationsTD;
class PdfValue;
class ResolvedValue;
class TextRunStoreTD;

// Whose appearance a stream is: the resource scope it opens differs.
enum class AppearanceOf { kWidget, kAnnotation };

// Each service receives the file the record names, which the document
// library built and knows as its own.
struct InteractiveServicesTD {
  // One appearance stream into *out (see ReadAppearanceStream).
  Status (*readAppearance)(FileContextTD* file, const PdfValue& value, AppearanceOf kind, APInfoTD* out);
  // An MK icon: the image a form or image XObject draws, the page left as it was.
  Status (*readIcon)(FileContextTD* file, const ObjRefTD& ref, ImgTD* icon);
  // A destination value: an array, a name or a string naming one, a
  // dictionary holding one under D.
  Status (*readDestination)(FileContextTD* file, const PdfValue& value, const ResolvedValue& within,
                            DestinationTD* dest);
  // A file-attachment annotation's file, entered among the embedded files.
  Status (*readAttachedFile)(FileContextTD* file, const PdfValue* fileSpec, std::string contentsKey,
                             FileAttachmentAnnotTD* record);
  // A file name appended to out in UTF-16, in the byte order the options ask for.
  Status (*convertFileName)(FileContextTD* file, const std::string& name, ByteBufferTD* out);
  // The fonts of a Font resource dictionary, appended to the font list;
  // *standIns counts those read as Helvetica past the fonts' memory bound.
  Status (*readFonts)(FileContextTD* file, const PdfValue& fonts, const ObjRefTD& within, int32_t* standIns);
  // The next token of content bytes, as the page interpreter reads them.
  Status (*readContentToken)(FileContextTD* file, ByteBufferTD* buffer, int32_t* position, std::string& token);
  // The font a resource name of the open page names.
  Status (*findFont)(FileContextTD* file, const char* name, FontTD** font, int32_t* index);
  // Decodes a run made in the page's run store as a page's run would be.
  Status (*decodeTextRun)(FileContextTD* file, PageRunTD* run);
  // Gives the page's next sequence number to the entry at index of a list.
  Status (*recordOrder)(FileContextTD* file, int32_t kind, int32_t index);
  // Field texts converted through a font into the output encoding.
  Status (*convertBufferWithFont)(FileContextTD* file, ByteBufferTD* buffer, const FontTD* font, LineFeeds lineFeeds);
  Status (*convertStringWithFont)(FileContextTD* file, char* buffer, int32_t* length, const FontTD* font);
  // A font name as a UTF-16 field of capacityUnits units.
  void (*convertFontName)(FileContextTD* file, char16_t* destination, size_t capacityUnits, const char* source);
  // The open page's object; false when the page tree does not hold it.
  bool (*openPageObject)(FileContextTD* file, ObjRefTD* ref);
};

// The open page's lists the readers fill.
struct InteractivePageTD {
  PageAnnotationsTD& annotations;
  PageAnnotationRefsTD& annotationRefs;  // of the annotations, once the page's fields are collected
  std::vector<int32_t>& pageFields;      // form fields with widgets on the page
  TextRunStoreTD& runStore;              // scratch runs field texts are decoded in
  int32_t& sequenceCounter;              // next sequence number of the page
  const int32_t& pageFlags;              // PAGEBEGIN_FLAG of the open page
};

struct InteractiveReadTD {
  FileContextTD* file;
  ContentBudgetTD& budget;  // the document's work: walks whose length the file sets count into it
  TextTablesTD& text;
  InteractiveTablesTD& interactive;
  InteractivePageTD page;
  const InteractiveServicesTD& services;
};
