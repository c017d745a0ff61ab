#pragma once
// The fixed table of encoding names Glyphmor accepts and what each means.
// Only the charset names of this table ever reach iconv_open.

namespace glyphmor {

enum class SourceKind {
  Iconv,     // through iconv from `charset`
  Utf16,     // UTF-16 in the source record's byte order
  Utf16BE,   // UTF-16 big-endian whatever the record says
  JisRows,   // two-byte JIS X 0208 row/cell codes: EUC-JP without its high bits
  Cid,       // two-byte CIDs of the collection `charset`
};

struct SourceEncodingTD {
  const char* name;
  SourceKind kind;
  const char* charset;  // iconv name, or the collection folder for Cid
};

enum class TargetKind { Utf16, ShiftJis };

// Exact, case-sensitive names; null for any other.
[[nodiscard]] const SourceEncodingTD* FindSourceEncoding(const char* name);
// false for any name but the three targets.
[[nodiscard]] bool FindTargetEncoding(const char* name, TargetKind* kind);

// The iconv names Glyphmor opens besides those of the source table.
constexpr const char* kUtf16Internal = "UTF-16LE";
constexpr const char* kShiftJisCharset = "CP932";

}  // namespace glyphmor
