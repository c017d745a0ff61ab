#pragma once
// Hand-built text items and runs for the text analysis tests.

#include <string>
#include <vector>

#include <dovrel/pdf_content.h>

#include "3_analysis/CGRDXTextBlock.h"
#include "3_analysis/CGRDXTextRun.h"

namespace texttest {



// A text item as the page delivers it; owns its text and glyph ends.
struct TextItem {
  std::u16string text;
  std::vector<float> ends;
  TxtTD record{};

  // Characters of equal width w from the origin (x, y).
  TextItem(std::u16string t, float x, float y, float size, float w) : text(std::move(t)) {
    for (size_t i = 0; i < text.size(); ++i) ends.push_back(w * static_cast<float>(i + 1));
    record.item.originX = x;
    record.item.originY = y;
    record.item.fontSize = size;
    record.item.fontIndex = 3;
    record.item.advance = ends.empty() ? 0.0f : ends.back();
    int spaces = 0;
    for (char16_t c : text) spaces += c == u' ';
    record.words[1] = spaces;
    Sync();
  }
  // Points the record at the owned buffers (call after changing them).
  void Sync() {
    record.text.data = reinterpret_cast<uint8_t*>(text.data());
    record.text.length = static_cast<int32_t>(text.size() * 2);
    record.text.capacity = record.text.length;
    record.glyphEndCount = static_cast<int32_t>(ends.size());
    record.trailingBlock = ends.data();
  }
  CTextRunPtr Load(int rotation = 0) {
    CTextRunPtr run(new CGRDXTextRun());
    run->SetRotation(rotation);
    run->LoadFromTextRecord(record);
    return run;
  }
};

inline std::shared_ptr<CGRDXTextStyle> Style(float size, bool vertical = false) {
  std::shared_ptr<CGRDXTextStyle> style(new CGRDXTextStyle());
  style->size = size;
  style->fontIndex = 1;
  style->hScaling = 100.0f;
  style->vertical = vertical ? 1 : 0;
  return style;
}

// A horizontal run (or vertical with vertical = true) from start on the
// baseline, characters of width w each.
inline CTextRunPtr MakeRun(const std::u16string& text, float start, float baseline, float size, float w,
                       bool vertical = false) {
  CTextRunPtr run(new CGRDXTextRun());
  run->SetStyle(Style(size, vertical));
  if (vertical) run->SetPosition(baseline, start);
  else run->SetPosition(start, baseline);
  run->SetText(text);
  CGlyphEndList ends;
  for (size_t i = 0; i < text.size(); ++i) ends.push_back(start + w * static_cast<float>(i + 1));
  run->SetGlyphEnds(ends);
  run->SetWidth(w * static_cast<float>(text.size()));
  return run;
}

// A run's glyph ends, to compare with a list of expected ones.
inline std::vector<float> EndsOf(const CGRDXTextRun& run) {
  return std::vector<float>(run.GlyphEnds().begin(), run.GlyphEnds().end());
}

// A vertical ruling at x from top to bottom with its index number.
inline CGRDXLinePtr Ruling(float x, float top, float bottom, int index) {
  CGRDXLinePtr line(new CGRDXVertLine(top, bottom, x));
  line->index = index;
  return line;
}

// A line group of one horizontal rule at y from left to right.
inline CGRDXLineGroupPtr RuleGroup(float y, float left, float right, int index) {
  CGRDXLinePtr line(new CGRDXHorzLine(CPathPoint{left, y}, CPathPoint{right, y}, 1, 1.0f, ColorValueTD{}));
  line->index = index;
  CGRDXLineGroupPtr group = CGRDXLineGroup::Create();
  group->AddLine(line);
  return group;
}

inline std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

}  // namespace texttest
