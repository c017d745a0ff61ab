#include "text/font_list.h"

#include <algorithm>

#include "text/font_types.h"

FontListTD::FontListTD() = default;
FontListTD::~FontListTD() = default;
FontListTD::FontListTD(FontListTD&&) noexcept = default;
FontListTD& FontListTD::operator=(FontListTD&&) noexcept = default;

void FontListTD::push_back(std::unique_ptr<FontTD>&& font) { fonts_.push_back(std::move(font)); }

void FontListTD::pop_back() { fonts_.pop_back(); }

void FontListTD::clear() { fonts_.clear(); }

std::unique_ptr<FontTD> FontListTD::Take(const FontTD* font) {
  const auto at = std::find_if(fonts_.begin(), fonts_.end(),
                               [font](const std::unique_ptr<FontTD>& held) { return held.get() == font; });
  if (at == fonts_.end()) return nullptr;
  std::unique_ptr<FontTD> taken = std::move(*at);
  fonts_.erase(at);
  return taken;
}
