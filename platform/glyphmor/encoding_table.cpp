/*
 * Resolves encoding names by a linear search over a constant table whose rows say how a source's
 * bytes are decoded and with which charset or collection. Sources and targets are looked up
 * separately, so a name may serve one side only: "EUC-H" is a source but not a target. Rows have
 * static storage, so a caller may keep the returned pointer, as the converter state does between
 * texts.
 */
#include "glyphmor/encoding_table.h"

#include <cstring>

namespace glyphmor {
namespace {

// The charset may be null only where the kind does not use it: Iconv and JisRows rows hand it to
// iconv_open, and a Cid row's must equal a folder name that CidToUnicodeTable knows, or the source
// cannot be selected. "H" and "V" name EUC-JP because their bytes are first turned into that
// encoding.
constexpr SourceEncodingTD kSources[] = {
    // Japanese
    {"WINDOWS31J", SourceKind::Iconv, "CP932"},
    {"Shift_JIS", SourceKind::Iconv, "CP932"},
    {"83PV-RKSJ-H", SourceKind::Iconv, "CP932"},
    {"90MS-RKSJ-H", SourceKind::Iconv, "CP932"},
    {"90MS-RKSJ-V", SourceKind::Iconv, "CP932"},
    {"90PV-RKSJ-H", SourceKind::Iconv, "CP932"},
    {"ADD-RKSJ-H", SourceKind::Iconv, "CP932"},
    {"ADD-RKSJ-V", SourceKind::Iconv, "CP932"},
    {"EXT-RKSJ-H", SourceKind::Iconv, "CP932"},
    {"EXT-RKSJ-V", SourceKind::Iconv, "CP932"},
    {"EUC-H", SourceKind::Iconv, "EUC-JP"},
    {"EUC-V", SourceKind::Iconv, "EUC-JP"},
    {"H", SourceKind::JisRows, "EUC-JP"},
    {"V", SourceKind::JisRows, "EUC-JP"},
    // Simplified Chinese (GBK decodes GB 2312 alike)
    {"GB-EUC-H", SourceKind::Iconv, "GBK"},
    {"GB-EUC-V", SourceKind::Iconv, "GBK"},
    {"GBK-EUC-H", SourceKind::Iconv, "GBK"},
    {"GBK-EUC-V", SourceKind::Iconv, "GBK"},
    {"GBpc-EUC-H", SourceKind::Iconv, "GBK"},
    {"GBpc-EUC-V", SourceKind::Iconv, "GBK"},
    {"GBKp-EUC-H", SourceKind::Iconv, "GBK"},
    {"GBKp-EUC-V", SourceKind::Iconv, "GBK"},
    // Traditional Chinese
    {"B5pc-H", SourceKind::Iconv, "BIG5"},
    {"B5pc-V", SourceKind::Iconv, "BIG5"},
    {"ETen-B5-H", SourceKind::Iconv, "BIG5"},
    {"ETen-B5-V", SourceKind::Iconv, "BIG5"},
    {"ETenms-B5-H", SourceKind::Iconv, "BIG5"},
    {"ETenms-B5-V", SourceKind::Iconv, "BIG5"},
    {"CNS-EUC-H", SourceKind::Iconv, "EUC-TW"},
    {"CNS-EUC-V", SourceKind::Iconv, "EUC-TW"},
    // Korean
    {"KSC-EUC-H", SourceKind::Iconv, "EUC-KR"},
    {"KSC-EUC-V", SourceKind::Iconv, "EUC-KR"},
    {"KSCpc-EUC-H", SourceKind::Iconv, "EUC-KR"},
    {"KSCms-UHC-H", SourceKind::Iconv, "CP949"},
    {"KSCms-UHC-V", SourceKind::Iconv, "CP949"},
    {"KSCms-UHC-HW-H", SourceKind::Iconv, "CP949"},
    {"KSCms-UHC-HW-V", SourceKind::Iconv, "CP949"},
    // Unicode
    {"UTF-16", SourceKind::Utf16, nullptr},
    {"ISO-10646-UCS-2", SourceKind::Utf16, nullptr},
    {"UNIJIS-UCS2-H", SourceKind::Utf16, nullptr},
    {"UNIJIS-UCS2-V", SourceKind::Utf16, nullptr},
    {"UNIGB-UCS2-H", SourceKind::Utf16, nullptr},
    {"UNIGB-UCS2-V", SourceKind::Utf16, nullptr},
    {"UNICNS-UCS2-H", SourceKind::Utf16, nullptr},
    {"UNICNS-UCS2-V", SourceKind::Utf16, nullptr},
    {"UNIKS-UCS2-H", SourceKind::Utf16, nullptr},
    {"UNIKS-UCS2-V", SourceKind::Utf16, nullptr},
    {"IDENTITY", SourceKind::Utf16BE, nullptr},
    // Latin
    {"ISO-8859-1", SourceKind::Iconv, "ISO-8859-1"},
    // CIDs of the Adobe collections
    {"ADOBE-JAPAN-1", SourceKind::Cid, "Adobe-Japan1"},
    {"ADOBE-GB-1", SourceKind::Cid, "Adobe-GB1"},
    {"ADOBE-CNS-1", SourceKind::Cid, "Adobe-CNS1"},
    {"ADOBE-KS-1", SourceKind::Cid, "Adobe-Korea1"},
};

}  // namespace

const SourceEncodingTD* FindSourceEncoding(const char* name) {
  if (name == nullptr) return nullptr;
  // The first match wins, so a second row with the same name would never be reached.
  for (const SourceEncodingTD& row : kSources)
    if (std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

// Leaves *kind unset when it returns false, so the caller must check the result before reading it.
bool FindTargetEncoding(const char* name, TargetKind* kind) {
  if (name == nullptr) return false;
  // Both names give the same kind; the byte order comes from the target record, not from the name.
  if (std::strcmp(name, "UTF-16") == 0 || std::strcmp(name, "ISO-10646-UCS-2") == 0) {
    *kind = TargetKind::Utf16;
    return true;
  }
  if (std::strcmp(name, "Shift_JIS") == 0) {
    *kind = TargetKind::ShiftJis;
    return true;
  }
  return false;
}

}  // namespace glyphmor
