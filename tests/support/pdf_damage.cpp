/*
 * Breaks the bytes of a finished PdfFile on purpose while keeping its recorded positions in step
 * with them. Edits go through Replace, which checks the range, changes the bytes and moves the
 * positions by way of ForEachPosition; Append and Truncate alone change the bytes directly. The
 * functions for rows, startxref, /Prev and /Length look up a recorded position, measure the number
 * there and rewrite it. A negative position means the part is absent, and they test for that
 * before touching anything.
 */
#include "support/pdf_damage.h"

#include <gtest/gtest.h>

#include <charconv>
#include <string>

namespace testkit {
namespace {

// Every recorded position of the file, for moving them after an edit.
template <typename Fn>
void ForEachPosition(PdfFile& f, Fn fn) {
  fn(f.headerOffset);
  for (ObjPlace& p : f.objects) {
    fn(p.offset);
    fn(p.body);
    fn(p.end);
    fn(p.data);
    fn(p.lengthValue);
  }
  for (SectionPlace& s : f.sections) {
    // A position field missing from these lists would go stale after the first edit that changes
    // the file's size.
    for (int64_t* v : {&s.start, &s.xref, &s.xrefEnd, &s.trailer, &s.dict, &s.xrefStm, &s.prevValue,
                       &s.startxref, &s.startxrefValue, &s.eof, &s.end})
      fn(*v);
    for (auto& [num, at] : s.rows) fn(at);
  }
}

SectionPlace* SectionAt(PdfFile& f, int section) {
  if (f.sections.empty()) return nullptr;
  if (section < 0) return &f.sections.back();
  if (section >= static_cast<int>(f.sections.size())) return nullptr;
  return &f.sections[static_cast<size_t>(section)];
}

// Length of the (optionally signed) number at pos.
int64_t NumberWidth(const PdfFile& f, int64_t pos) {
  int64_t n = 0;
  auto size = static_cast<int64_t>(f.bytes.size());
  if (pos + n < size && f.bytes[pos + n] == '-') ++n;
  while (pos + n < size && f.bytes[pos + n] >= '0' && f.bytes[pos + n] <= '9') ++n;
  return n;
}

int64_t NumberAt(const PdfFile& f, int64_t pos, int64_t width) {
  int64_t v = 0;
  std::from_chars(f.bytes.data() + pos, f.bytes.data() + pos + width, v);
  return v;
}

void ShiftRow(PdfFile& f, int64_t rowAt, int64_t delta) {
  int64_t old = NumberAt(f, rowAt, 10);
  Overwrite(f, rowAt, Padded(old + delta, 10));
}

}  // namespace

void Replace(PdfFile& f, int64_t pos, int64_t count, std::string_view text) {
  auto size = static_cast<int64_t>(f.bytes.size());
  // Comparing count with size - pos, rather than pos + count with size, keeps a huge count from
  // overflowing the sum.
  if (pos < 0 || count < 0 || pos > size || count > size - pos) {
    ADD_FAILURE() << "Replace outside the file: " << pos << "+" << count << " of " << size;
    return;
  }
  f.bytes.replace(static_cast<size_t>(pos), static_cast<size_t>(count), text);
  const int64_t delta = static_cast<int64_t>(text.size()) - count;
  if (delta == 0) return;
  const int64_t newEnd = pos + static_cast<int64_t>(text.size());
  ForEachPosition(f, [&](int64_t& p) {
    if (p < 0 || p < pos) return;
    // Replacing 5 bytes at 100 by 2 gives delta -3 and newEnd 102: position 110 becomes 107, 104
    // is clamped to 102, and 100 stays. With count 0 a position equal to pos moves, so text
    // inserted at an object's start lands in front of it.
    if (p >= pos + count) p += delta;
    else if (p > newEnd) p = newEnd;  // inside the replaced bytes
  });
}

void Insert(PdfFile& f, int64_t pos, std::string_view text) { Replace(f, pos, 0, text); }
void Erase(PdfFile& f, int64_t pos, int64_t count) { Replace(f, pos, count, {}); }

void Overwrite(PdfFile& f, int64_t pos, std::string_view text) {
  Replace(f, pos, static_cast<int64_t>(text.size()), text);
}

// Not an Insert at the end: that would push positions equal to the old size, such as the end of
// the last section, behind the new bytes.
void Append(PdfFile& f, std::string_view text) { f.bytes.append(text); }

void Truncate(PdfFile& f, int64_t size) {
  if (size < 0 || size > static_cast<int64_t>(f.bytes.size())) {
    ADD_FAILURE() << "Truncate to " << size << " of " << f.bytes.size();
    return;
  }
  f.bytes.resize(static_cast<size_t>(size));
}

void DropTail(PdfFile& f, int64_t n) { Truncate(f, static_cast<int64_t>(f.bytes.size()) - n); }

void ShiftXrefEntry(PdfFile& f, int num, int64_t delta, int section) {
  SectionPlace* s = nullptr;
  if (section >= 0) {
    s = SectionAt(f, section);
  } else {
    for (auto it = f.sections.rbegin(); it != f.sections.rend() && !s; ++it)
      if (it->rows.count(num)) s = &*it;
  }
  // A section named by the caller may lack the row, and rows[num] below would then create one.
  if (!s || !s->rows.count(num)) {
    ADD_FAILURE() << "ShiftXrefEntry: no classic row for object " << num;
    return;
  }
  ShiftRow(f, s->rows[num], delta);
}

void ShiftAllXrefEntries(PdfFile& f, int64_t delta, int section) {
  SectionPlace* s = SectionAt(f, section);
  if (!s || s->rows.empty()) {
    ADD_FAILURE() << "ShiftAllXrefEntries: section " << section << " has no classic rows";
    return;
  }
  // A row is ten digits, a space, five digits and a space, so its type letter sits at 10 + 1 + 5 +
  // 1 = 17.
  for (auto& [num, at] : s->rows)
    if (f.HasAt(at + 17, "n")) ShiftRow(f, at, delta);
}

void SetStartxref(PdfFile& f, int64_t value, int section) {
  SectionPlace* s = SectionAt(f, section);
  if (!s || s->startxrefValue < 0) {
    ADD_FAILURE() << "SetStartxref: no startxref in section " << section;
    return;
  }
  Replace(f, s->startxrefValue, NumberWidth(f, s->startxrefValue), Str(value));
}

void RemoveStartxref(PdfFile& f, int section) {
  SectionPlace* s = SectionAt(f, section);
  if (!s || s->startxref < 0) {
    ADD_FAILURE() << "RemoveStartxref: no startxref in section " << section;
    return;
  }
  int64_t from = s->startxref;
  int64_t to = s->startxrefValue + NumberWidth(f, s->startxrefValue);
  if (to < static_cast<int64_t>(f.bytes.size()) && f.bytes[to] == '\n') ++to;
  Erase(f, from, to - from);
  // Erase left both positions at the cut. With -1 a later SetStartxref fails the test instead of
  // writing there.
  s->startxref = -1;
  s->startxrefValue = -1;
}

void DeleteXrefTable(PdfFile& f, int section) {
  SectionPlace* s = SectionAt(f, section);
  if (!s || s->xref < 0 || s->xrefEnd < s->xref) {
    ADD_FAILURE() << "DeleteXrefTable: section " << section << " has no xref";
    return;
  }
  int64_t from = s->xref;
  int64_t count = s->xrefEnd - s->xref;
  bool stream = s->kind == XrefStream;
  Erase(f, from, count);
  s->xref = -1;
  s->xrefEnd = -1;
  s->rows.clear();
  // The dictionary went with the stream object, so SetPrev must find neither position. A classic
  // section keeps its trailer and can still take a /Prev.
  if (stream) {
    s->dict = -1;
    s->prevValue = -1;
  }
}

void SetPrev(PdfFile& f, int section, int64_t value) {
  SectionPlace* s = SectionAt(f, section);
  if (!s || (s->prevValue < 0 && s->dict < 0)) {
    ADD_FAILURE() << "SetPrev: section " << section << " has no trailer";
    return;
  }
  if (s->prevValue >= 0) {
    Replace(f, s->prevValue, NumberWidth(f, s->prevValue), Str(value));
  } else {
    // after the "<<" of the dictionary
    Insert(f, s->dict + 2, " /Prev " + Str(value));
    // The inserted text starts at dict + 2 and its " /Prev " is 7 characters long, so the number
    // starts here. dict lies before the insertion and has not moved.
    s->prevValue = s->dict + 2 + 7;
  }
  s->prev = value;
}

void MakePrevLoop(PdfFile& f) {
  if (f.sections.empty() || f.sections.back().xref < 0) {
    ADD_FAILURE() << "MakePrevLoop: the newest section has no xref";
    return;
  }
  // Offsets in the file count from the header unless the prefix was counted;
  // the newest startxref tells which.
  const SectionPlace& s = f.sections.back();
  int64_t written = s.xref - f.headerOffset;
  // The number is copied as it now stands, so after an earlier SetStartxref /Prev would get that
  // value, not the xref's offset.
  if (s.startxrefValue >= 0) written = NumberAt(f, s.startxrefValue, NumberWidth(f, s.startxrefValue));
  SetPrev(f, static_cast<int>(f.sections.size()) - 1, written);
}

void SetLength(PdfFile& f, int num, int64_t value) {
  const ObjPlace* p = f.Find(num);
  if (!p || p->lengthValue < 0) {
    ADD_FAILURE() << "SetLength: object " << num << " has no /Length written by the builder";
    return;
  }
  Replace(f, p->lengthValue, NumberWidth(f, p->lengthValue), Str(value));
}

}  // namespace testkit
