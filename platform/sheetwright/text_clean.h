// UTF-16 from the records to the UTF-8 the workbook parts carry.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sheetwright {

inline constexpr std::size_t kMaxCellUnits = 32767;  // Excel's cell string limit
inline constexpr std::size_t kMaxHeaderBytes = 255;  // libxlsxwriter's header limit
inline constexpr std::size_t kMaxSheetNameUnits = 31;

// Code points of UTF-16 text: unpaired surrogates become U+FFFD and
// characters XML 1.0 cannot carry are dropped. At most maxUnits UTF-16 units
// are kept, never half a pair.
std::u32string CleanCodePoints(std::u16string_view text, std::size_t maxUnits = static_cast<std::size_t>(-1));

std::string ToUtf8(std::u32string_view text);

// Number of UTF-16 units the code points take.
std::size_t Utf16Units(std::u32string_view text);

// CleanCodePoints then UTF-8.
std::string CleanUtf8(std::u16string_view text, std::size_t maxUnits = static_cast<std::size_t>(-1));

// CleanUtf8 into out (replacing its content, reusing its storage); answers
// the UTF-16 units kept.
std::size_t CleanUtf8Into(std::u16string_view text, std::size_t maxUnits, std::string& out);

// A page header or footer cut to the writer's byte limit at a character
// boundary, never ending in a lone '&' (the start of a control code).
std::string CutHeaderText(std::string text);

// Header and footer codes asking for a picture (&G, &[Picture]) are dropped:
// the records carry no header pictures, and libxlsxwriter refuses a header
// whose placeholders have none. A literal ampersand before G ("&&G") gets a
// zero-width space so that it is not taken for one.
std::string DropPictureCodes(std::string_view text);

// The page header or footer as written: cleaned, picture codes dropped, cut.
std::string HeaderText(std::u16string_view text);

// Case folding for name comparison (ASCII, Latin-1, Greek, Cyrillic, full-width Latin).
std::u32string FoldCase(std::u32string_view text);

std::u32string FromUtf8(std::string_view text);

}  // namespace sheetwright
