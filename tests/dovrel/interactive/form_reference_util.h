#pragma once
// The fields qpdf reads from corpus forms (form_reference.txt, written by
// make_form_reference.py), and the opened corpus form they are checked on.

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "form_test_util.h"

namespace formtest {

struct RefField {
  int32_t object = 0;
  int32_t type = 0;
  std::string t, tu, v;  // UTF-8; "-" for none
  int32_t q = 0;
  int32_t page = 0;
};

struct RefStates {
  int32_t widget = 0;
  std::string n, d, as;
};

struct RefForm {
  std::string path;
  std::vector<RefField> fields;
  std::vector<int32_t> nodes;
  std::vector<RefStates> states;
};

inline std::string FromHex(const std::string& hex) {
  if (hex == "-") return hex;
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

inline std::vector<RefForm> LoadFormReference() {
  std::ifstream in(std::string(TABULON_SOURCE_DIR) + "/tests/dovrel/interactive/form_reference.txt");
  std::vector<RefForm> forms;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "file") {
      forms.push_back(RefForm{line.substr(5), {}, {}, {}});
      continue;
    }
    if (forms.empty()) continue;
    std::map<std::string, std::string> values;
    int32_t object = 0;
    words >> object;
    for (std::string field; words >> field;) {
      const size_t eq = field.find('=');
      values[field.substr(0, eq)] = field.substr(eq + 1);
    }
    if (kind == "field") {
      forms.back().fields.push_back(RefField{object, std::stoi(values["type"]), FromHex(values["t"]), FromHex(values["tu"]),
                                             FromHex(values["v"]), std::stoi(values["q"]), std::stoi(values["page"])});
    } else if (kind == "node") {
      forms.back().nodes.push_back(object);
    } else if (kind == "states") {
      forms.back().states.push_back(RefStates{object, values["n"], values["d"], values["as"]});
    }
  }
  return forms;
}

// UTF-16 (little-endian, as the documents are opened to give) to UTF-8.
inline std::string Utf8(const uint8_t* data, int32_t length) {
  std::string out;
  for (int32_t i = 0; data != nullptr && i + 1 < length; i += 2) {
    uint32_t c = data[i] | (static_cast<uint32_t>(data[i + 1]) << 8);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}
inline std::string Utf8(const ByteBufferTD& b) { return Utf8(b.data, b.length); }

// The entry of an object in the field list, or null.
inline const FormFieldTD* EntryOf(DocContextTD* ctx, int32_t object, int32_t* index = nullptr) {
  const std::vector<FormFieldTD>& fields = Fields(ctx);
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].ref.objectNumber != object) continue;
    if (index != nullptr) *index = static_cast<int32_t>(i);
    return &fields[i];
  }
  return nullptr;
}

// The WidgetTD of an entry's widget known by object (or its first widget).
inline const WidgetTD* WidgetOf(const FormFieldTD& f, int32_t object) {
  const WidgetTD* found = nullptr;
  auto look = [&](const auto& widgets) {
    for (const auto& w : widgets)
      if (found == nullptr && (w.ref.objectNumber == object || w.hasPage != 0)) found = &w.widget;
    if (found == nullptr && !widgets.empty()) found = &widgets.front().widget;
  };
  if (f.pushButton != nullptr) look(f.pushButton->widgets);
  if (f.checkBox != nullptr) look(f.checkBox->widgets);
  if (f.radio != nullptr) look(f.radio->widgets);
  if (f.choice != nullptr) look(f.choice->widgets);
  if (f.text != nullptr) look(f.text->widgets);
  return found;
}

// A corpus file opened with the navigation option; fails the test (never
// skips under CI) when the corpus is missing.
class CorpusForm {
 public:
  explicit CorpusForm(const std::string& path)
      : doc_(std::make_unique<std::ifstream>(path, std::ios::binary), OPENOPT_NAVIGATION) {}
  doctest::OpenedDoc& doc() { return doc_; }

 private:
  doctest::OpenedDoc doc_;
};

}  // namespace formtest
