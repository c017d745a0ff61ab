// DrawingML for the drawings libxlsxwriter cannot make: text boxes and EMF
// pictures, each anchored absolutely at its place on the sheet.
#pragma once

#include <string>
#include <string_view>

#include "sheetwright/sheet_model.h"

namespace sheetwright {

inline constexpr std::string_view kDrawingRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
inline constexpr std::string_view kImageRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
inline constexpr std::string_view kRelNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kDrawingContentType = "application/vnd.openxmlformats-officedocument.drawing+xml";

std::string XmlEscape(std::string_view text);

// A drawing part with no shapes yet; shapes go before its closing tag.
std::string EmptyDrawingPart();
inline constexpr std::string_view kDrawingPartEnd = "</xdr:wsDr>";

// A text box of one paragraph per text, written top to bottom in vertical
// East Asian direction. id is unique within the drawing part.
std::string TextBoxAnchor(const DrawingModel& box, int id);

// A picture whose image is the relationship relId of the drawing part.
std::string PictureAnchor(const DrawingModel& picture, int id, std::string_view relId);

std::string EmptyRelationships();
inline constexpr std::string_view kRelationshipsEnd = "</Relationships>";
std::string Relationship(std::string_view id, std::string_view type, std::string_view target);

}  // namespace sheetwright
