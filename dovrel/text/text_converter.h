#pragma once
// The character-set converter that text conversion opens for a document.
// Placeholder: nothing opens it yet.

struct TextConverterTD;

// Closes the converter when it is open (open word above 0) and sets the
// word to 0.
void CloseTextConverter(TextConverterTD* converter);
