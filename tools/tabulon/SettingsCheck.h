#pragma once
// A look at a settings file before the converter reads it: the converter
// takes a file without records, or one that is no settings file at all,
// as no settings, and reads any number of regions.

#include <cstddef>
#include <string>

// A settings file larger than this is refused: a real one holds a few
// regions per page and a few header definitions, some kilobytes.
inline constexpr std::size_t kMaxSettingsBytes = 1 << 20;
// The regions of one page are bounded apart: 256 cost a page nothing
// measurable, 32,000 (all a file of 1 MiB holds) several times the page.
inline constexpr std::size_t kMaxRegionsOfPage = 256;

// Checks that path is a regular file of at most kMaxSettingsBytes whose
// records fill it exactly, include a table region or a header definition,
// give no page more than kMaxRegionsOfPage regions and no header definition
// without an area 1 of some height; false with a one-line reason when not.
[[nodiscard]] bool CheckSettingsFile(const std::string& path, std::string& reason);

// The same check for the file's bytes.
[[nodiscard]] bool CheckSettingsBytes(const std::string& bytes, std::string& reason);
