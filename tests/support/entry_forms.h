#pragma once
// One dictionary written four ways, for the tests that a reader gives a
// value the same answer however a legal file writes it: in place (the
// control), its value behind a reference, its key written twice (the last
// standing), and its entries in the reverse order.

#include <map>
#include <string>
#include <vector>

namespace entryforms {

enum class Form { kInPlace, kByReference, kRepeated, kReordered };

inline const char* FormName(Form form) {
  switch (form) {
    case Form::kInPlace: return "in place";
    case Form::kByReference: return "by reference";
    case Form::kRepeated: return "repeated";
    case Form::kReordered: return "reordered";
  }
  return "";
}

constexpr Form kForms[] = {Form::kInPlace, Form::kByReference, Form::kRepeated, Form::kReordered};

struct Entry {
  std::string key;    // without its '/'
  std::string value;  // as written in place
};

// The dictionary's text with the entry `tested` in `form`. By reference its
// value is written as "<mark> 0 R" and *held receives the value the object
// must hold; repeated, an entry with `decoy` comes first.
inline std::string DictText(const std::vector<Entry>& entries, const std::string& tested, Form form,
                            const std::string& decoy, const std::string& mark, std::string* held) {
  std::vector<Entry> written = entries;
  for (Entry& e : written) {
    if (e.key != tested || form != Form::kByReference) continue;
    *held = e.value;
    e.value = mark + " 0 R";
  }
  if (form == Form::kRepeated) written.insert(written.begin(), Entry{tested, decoy});
  if (form == Form::kReordered) written = std::vector<Entry>(entries.rbegin(), entries.rend());
  std::string text = "<<";
  for (const Entry& e : written) text += " /" + e.key + " " + e.value;
  return text + " >>";
}

// An array's text with its elements in place, or each (past the first
// `kept`, which name an object and stay) written as a reference to an object
// of its own from number `first` on, entered in *objects.
inline std::string ArrayText(const std::vector<std::string>& elements, size_t kept, bool byReference, int first,
                             std::map<int, std::string>* objects) {
  std::string array = "[";
  for (size_t i = 0; i < elements.size(); ++i) {
    if (!byReference || i < kept) {
      array += " " + elements[i];
      continue;
    }
    const int num = first + static_cast<int>(i);
    (*objects)[num] = elements[i];
    array += " " + std::to_string(num) + " 0 R";
  }
  return array + " ]";
}

}  // namespace entryforms
