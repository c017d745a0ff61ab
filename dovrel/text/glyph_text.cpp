/*
 * Turns a glyph name into at most three UTF-16 units. GlyphTextForName cuts the suffix, splits the
 * rest at underscores and joins what SingleName finds for each part. SingleName asks its sources
 * in a fixed order, and the first that knows the name wins: the spelt f ligatures, kListOverCode,
 * the internal code tables, kMoreNames, then hexadecimal names. A count of 0 means no text at
 * every level, and one part without text empties the whole result.
 */
#include "text/glyph_text.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "text/encoding_lookup.h"
#include "text/unicode_tables.h"

namespace {

// A row of either table below. The value is a code point that goes through Append, not a UTF-16
// unit.
struct NamedCharTD {
  const char* name;
  uint32_t value;
};

// Names the library's glyph names leave out (or leave unset), sorted by
// name in byte order.
// clang-format off
const NamedCharTD kMoreNames[] = {
    {"Abreve", 0x0102}, {"Alpha", 0x0391}, {"Amacron", 0x0100}, {"Aogonek", 0x0104}, {"Beta", 0x0392},
    {"Cacute", 0x0106}, {"Ccaron", 0x010C}, {"Chi", 0x03A7}, {"Dcaron", 0x010E}, {"Dcroat", 0x0110},
    {"Delta", 0x0394}, {"Ecaron", 0x011A}, {"Emacron", 0x0112}, {"Eogonek", 0x0118}, {"Epsilon", 0x0395},
    {"Eta", 0x0397}, {"Euro", 0x20AC}, {"Gamma", 0x0393}, {"Gbreve", 0x011E}, {"Idotaccent", 0x0130},
    {"Ifraktur", 0x2111}, {"Imacron", 0x012A}, {"Iota", 0x0399}, {"Kappa", 0x039A}, {"Lacute", 0x0139},
    {"Lambda", 0x039B}, {"Lcaron", 0x013D}, {"Mu", 0x039C}, {"Nacute", 0x0143}, {"Ncaron", 0x0147},
    {"Nu", 0x039D}, {"Ohungarumlaut", 0x0150}, {"Omacron", 0x014C}, {"Omega", 0x03A9}, {"Omicron", 0x039F},
    {"Phi", 0x03A6}, {"Pi", 0x03A0}, {"Psi", 0x03A8}, {"Racute", 0x0154}, {"Rcaron", 0x0158},
    {"Rfraktur", 0x211C}, {"Rho", 0x03A1}, {"Sacute", 0x015A}, {"Scedilla", 0x015E}, {"Sigma", 0x03A3},
    {"Tau", 0x03A4}, {"Tcaron", 0x0164}, {"Theta", 0x0398}, {"Uhungarumlaut", 0x0170}, {"Umacron", 0x016A},
    {"Upsilon", 0x03A5}, {"Upsilon1", 0x03D2}, {"Uring", 0x016E}, {"Xi", 0x039E}, {"Zacute", 0x0179},
    {"Zdotaccent", 0x017B}, {"Zeta", 0x0396}, {"abreve", 0x0103}, {"aleph", 0x2135}, {"alpha", 0x03B1},
    {"amacron", 0x0101}, {"angle", 0x2220}, {"angleleft", 0x2329}, {"angleright", 0x232A}, {"aogonek", 0x0105},
    {"approxequal", 0x2248}, {"arrowboth", 0x2194}, {"arrowdblboth", 0x21D4}, {"arrowdbldown", 0x21D3},
    {"arrowdblleft", 0x21D0}, {"arrowdblright", 0x21D2}, {"arrowdblup", 0x21D1}, {"arrowdown", 0x2193},
    {"arrowleft", 0x2190}, {"arrowright", 0x2192}, {"arrowup", 0x2191}, {"arrowupdn", 0x2195},
    {"asteriskmath", 0x2217}, {"bardbl", 0x2016}, {"beta", 0x03B2}, {"cacute", 0x0107},
    {"carriagereturn", 0x21B5}, {"ccaron", 0x010D}, {"ceilingleft", 0x2308}, {"ceilingright", 0x2309},
    {"chi", 0x03C7}, {"circledivide", 0x2298}, {"circledot", 0x2299}, {"circleminus", 0x2296},
    {"circlemultiply", 0x2297}, {"circleplus", 0x2295}, {"club", 0x2663}, {"congruent", 0x2245},
    {"copyrightsans", 0x00A9}, {"copyrightserif", 0x00A9}, {"dcaron", 0x010F}, {"dcroat", 0x0111},
    {"delta", 0x03B4}, {"diamond", 0x2666}, {"diamondmath", 0x22C4}, {"dotlessj", 0x0237}, {"dotmath", 0x22C5},
    {"ecaron", 0x011B}, {"element", 0x2208}, {"emacron", 0x0113}, {"emptyset", 0x2205}, {"eogonek", 0x0119},
    {"epsilon", 0x03B5}, {"equivalence", 0x2261}, {"eta", 0x03B7}, {"euro", 0x20AC}, {"existential", 0x2203},
    {"floorleft", 0x230A}, {"floorright", 0x230B}, {"follows", 0x227B}, {"gamma", 0x03B3}, {"gbreve", 0x011F},
    {"gradient", 0x2207}, {"greaterequal", 0x2265}, {"greatermuch", 0x226B}, {"heart", 0x2665},
    {"imacron", 0x012B}, {"infinity", 0x221E}, {"integral", 0x222B}, {"intersection", 0x2229},
    {"iota", 0x03B9}, {"kappa", 0x03BA}, {"lacute", 0x013A}, {"lambda", 0x03BB}, {"lcaron", 0x013E},
    {"lessequal", 0x2264}, {"lessmuch", 0x226A}, {"logicaland", 0x2227}, {"logicalor", 0x2228},
    {"lozenge", 0x25CA}, {"minusplus", 0x2213}, {"minute", 0x2032}, {"nacute", 0x0144}, {"nbspace", 0x00A0},
    {"ncaron", 0x0148},
    {"nonbreakingspace", 0x00A0}, {"notelement", 0x2209}, {"notequal", 0x2260}, {"notsubset", 0x2284}, {"nu", 0x03BD},
    {"ohungarumlaut", 0x0151}, {"omacron", 0x014D}, {"omega", 0x03C9}, {"omega1", 0x03D6},
    {"omicron", 0x03BF}, {"openbullet", 0x25E6}, {"partialdiff", 0x2202}, {"perpendicular", 0x22A5},
    {"phi", 0x03C6}, {"phi1", 0x03D5}, {"pi", 0x03C0}, {"precedes", 0x227A}, {"prime", 0x2032},
    {"product", 0x220F}, {"propersubset", 0x2282}, {"propersuperset", 0x2283}, {"proportional", 0x221D},
    {"psi", 0x03C8}, {"racute", 0x0155}, {"radical", 0x221A}, {"rcaron", 0x0159}, {"reflexsubset", 0x2286},
    {"reflexsuperset", 0x2287}, {"registersans", 0x00AE}, {"registerserif", 0x00AE}, {"rho", 0x03C1},
    {"sacute", 0x015B}, {"scedilla", 0x015F}, {"second", 0x2033}, {"sfthyphen", 0x00AD}, {"sigma", 0x03C3},
    {"sigma1", 0x03C2}, {"similar", 0x223C}, {"similarequal", 0x2243}, {"spade", 0x2660},
    {"suchthat", 0x220B}, {"summation", 0x2211}, {"tau", 0x03C4}, {"tcaron", 0x0165}, {"therefore", 0x2234},
    {"theta", 0x03B8}, {"theta1", 0x03D1}, {"trademarksans", 0x2122}, {"trademarkserif", 0x2122},
    {"turnstileleft", 0x22A2}, {"turnstileright", 0x22A3}, {"uhungarumlaut", 0x0171}, {"umacron", 0x016B},
    {"union", 0x222A}, {"universal", 0x2200}, {"upsilon", 0x03C5}, {"uring", 0x016F}, {"visiblespace", 0x2423},
    {"weierstrass", 0x2118}, {"xi", 0x03BE}, {"zacute", 0x017A}, {"zdotaccent", 0x017C}, {"zeta", 0x03B6},
};
// clang-format on

// Names whose internal code stands for another character than the glyph
// list gives them, with the glyph list's value.
const NamedCharTD kListOverCode[] = {
    {"Euro", 0x20AC},      {"Scaron", 0x0160}, {"circumflex", 0x02C6}, {"minus", 0x2212},
    {"quoteright", 0x2019}, {"ring", 0x02DA},   {"tilde", 0x02DC},
};

// Scans from the start, so the rows of kListOverCode need no order, unlike those of kMoreNames.
// The result points into the static table.
const NamedCharTD* ListOverCode(std::string_view name) {
  for (const NamedCharTD& row : kListOverCode) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

// Adds a code point whole or not at all: when the room is too small, text stays as it was and the
// caller is not told.
void Append(GlyphTextTD* text, uint32_t value) {
  if (value > 0xFFFF) {
    if (text->count + 2 > 3) return;
    // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give the unit 0xD83D and its lower
    // ten, 0x200, give 0xDE00.
    value -= 0x10000;
    text->units[text->count++] = static_cast<uint16_t>(0xD800 + (value >> 10));
    text->units[text->count++] = static_cast<uint16_t>(0xDC00 + (value & 0x3FF));
  } else if (text->count < 3) {
    text->units[text->count++] = static_cast<uint16_t>(value);
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The value of hexadecimal digits; -1 when one is not a digit.
int64_t HexValue(std::string_view digits) {
  // Nothing here guards against overflow: callers pass at most six digits, so the value stays
  // within 0xFFFFFF.
  int64_t value = 0;
  for (const char c : digits) {
    const int d = HexDigit(c);
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

// Also refuses the -1 of HexValue, so callers need no test of their own for bad digits. Control
// codes are refused too: uni0009 has no text.
bool IsCharacter(int64_t value) { return value >= 0x20 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF); }

// One name without suffix or ligature parts.
GlyphTextTD SingleName(std::string_view name) {
  GlyphTextTD text;
  // An empty part, as in "f__i", ends here with count 0, which makes GlyphTextForName give up the
  // whole name.
  if (name.empty()) return text;
  if (name == "ff" || name == "ffi" || name == "ffl") {
    for (const char c : name) Append(&text, static_cast<unsigned char>(c));
    return text;
  }
  // Must come before the code lookup, which would answer for these names with the character of
  // their internal code.
  if (const NamedCharTD* row = ListOverCode(name)) {
    Append(&text, row->value);
    return text;
  }
  bool known = false;
  const uint8_t code = GlyphCodeForName(std::string(name), &known);
  // A name without a usable code or table entry is not given up: it falls through to kMoreNames
  // and the hexadecimal forms.
  if (known && code != 0 && kStandardUnicode[code] != 0) {
    const uint32_t value = kStandardUnicode[code];
    // Two units packed in one value (fi, fl).
    if (value > 0xFFFF) {
      // The upper half goes first to keep the letters in order: 0x00660069 gives 0x0066, 0x0069,
      // "fi". Values above 0xFFFF in this table are therefore pairs, not single code points.
      Append(&text, value >> 16);
      Append(&text, value & 0xFFFF);
    } else {
      Append(&text, value);
    }
    return text;
  }
  const NamedCharTD* end = std::end(kMoreNames);
  // The binary search relies on the byte order of kMoreNames, capitals before small letters
  // ("Zeta" before "abreve"); a row out of place could be missed.
  const NamedCharTD* row = std::lower_bound(std::begin(kMoreNames), end, name,
                                            [](const NamedCharTD& r, std::string_view k) { return r.name < k; });
  // The search gives the first row not below the name, which need not be equal: "angl" lands on
  // "angle".
  if (row != end && name == row->name) {
    Append(&text, row->value);
    return text;
  }
  // uniXXXX, up to three of them; uXXXX to uXXXXXX.
  if (name.size() >= 7 && name.substr(0, 3) == "uni" && (name.size() - 3) % 4 == 0 && name.size() <= 15) {
    GlyphTextTD parts;
    // The length is 7, 11 or 15 here, so each step reads four full digits: uni00410042 gives 0041
    // at 3 and 0042 at 7, "AB". Each group is one unit, so three of them fit.
    for (size_t at = 3; at < name.size(); at += 4) {
      const int64_t value = HexValue(name.substr(at, 4));
      // One bad group voids the whole name. Surrogate halves count as bad, so a pair written as
      // two groups gives no text.
      if (!IsCharacter(value)) return GlyphTextTD{};
      Append(&parts, static_cast<uint32_t>(value));
    }
    return parts;
  }
  // Comes after the tables, so that words such as "union" are found there first. Only this form
  // reaches beyond 0xFFFF: u1F600 gives two units.
  if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u') {
    const int64_t value = HexValue(name.substr(1));
    if (IsCharacter(value)) Append(&text, static_cast<uint32_t>(value));
  }
  return text;
}

}  // namespace

// Compares the name as given, without cutting a suffix: "Scaron" is true, "Scaron.sc" is false.
bool GlyphListOverridesCode(std::string_view name) { return ListOverCode(name) != nullptr; }

GlyphTextTD GlyphTextForName(std::string_view name) {
  // "a.sc", "one.oldstyle": the part before the first period names the glyph.
  const size_t period = name.find('.');
  // The cut comes before the split at underscores, so a suffix ends the whole ligature: "f_i.alt"
  // is read as "f_i". A name that starts with a period, such as ".notdef", stays whole, since
  // cutting would leave it empty.
  if (period != std::string_view::npos && period > 0) name = name.substr(0, period);
  if (name.find('_') == std::string_view::npos) return SingleName(name);
  // f_f_i: the letters of each part.
  GlyphTextTD text;
  // A part may itself give several units: "ff_i" adds two, then one. A trailing underscore leaves
  // nothing to read and ends the loop, so "f_" reads as "f".
  while (!name.empty()) {
    const size_t bar = name.find('_');
    const GlyphTextTD part = SingleName(name.substr(0, bar));
    // Text that would not fit is dropped as a whole rather than cut short: "ffi_f" would need four
    // units and gives none.
    if (part.count == 0 || text.count + part.count > 3) return GlyphTextTD{};
    for (uint8_t i = 0; i < part.count; ++i) text.units[text.count++] = part.units[i];
    // Without this break, bar + 1 would wrap to 0 and remove nothing, and the last part would be
    // added again until the limit emptied the result.
    if (bar == std::string_view::npos) break;
    name.remove_prefix(bar + 1);
  }
  return text;
}
