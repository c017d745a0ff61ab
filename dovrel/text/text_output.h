#pragma once
// The caller's choice of text output, as given at open: the option words
// the converter takes, the output encoding and the language. A document
// holds one; text reads it and clears the converter's one-shot control bit.

#include <string>

#include <dovrel/pdf_document.h>

struct TextOutputTD {
  FileOpenOptionTD openOptions;    // the caller's options, copied whole at open
  std::string encodingName;        // output encoding of text (from the options)
  std::string languageName;
};
