/*
 * Builds the XML text of absolutely anchored text boxes and pictures, and of the drawing and
 * relationship parts around them. Model coordinates arrive in points and are written in EMU, once
 * for the anchor and once for the shape's own transform. The results are plain fragments: the
 * caller inserts the anchors before the drawing's closing tag and supplies shape ids and
 * relationship ids that fit the part.
 */
#include "sheetwright/drawing_xml.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sheetwright {
namespace {

// An inch has 914400 EMU and 72 points, and 914400 / 72 = 12700.
constexpr double kEmuPerPoint = 12700.0;

long long ToEmu(double points) { return std::llround(points * kEmuPerPoint); }

std::string Rgb(std::uint32_t rgb) {
  char buffer[8];
  // The mask drops whatever sits above the colour, so 0xFF0000FF gives "0000FF" and six digits
  // plus the terminator fit the buffer.
  std::snprintf(buffer, sizeof buffer, "%06X", rgb & 0xFFFFFFu);
  return buffer;
}

// The extent is rounded from the difference in points, not taken between rounded edges: left 10
// and right 82.5 give x 127000 and cx 920750.
std::string Position(const DrawingModel& d) {
  const long long x = ToEmu(d.left);
  const long long y = ToEmu(d.top);
  const long long cx = ToEmu(d.right - d.left);
  const long long cy = ToEmu(d.bottom - d.top);
  std::string out = "<xdr:pos x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/>";
  out += "<xdr:ext cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"/>";
  return out;
}

// Repeats the rectangle of Position inside the shape; the two use the same arithmetic and must
// stay in step.
std::string Transform(const DrawingModel& d) {
  return "<a:xfrm><a:off x=\"" + std::to_string(ToEmu(d.left)) + "\" y=\"" + std::to_string(ToEmu(d.top)) +
         "\"/><a:ext cx=\"" + std::to_string(ToEmu(d.right - d.left)) + "\" cy=\"" +
         std::to_string(ToEmu(d.bottom - d.top)) + "\"/></a:xfrm>";
}

// The element name is a parameter because a run (rPr) and the end of a paragraph (endParaRPr) take
// the same properties under different tags.
std::string RunProperties(const FontModel& font, std::string_view element) {
  std::string out = "<a:" + std::string(element) + " lang=\"ja-JP\" altLang=\"en-US\"";
  if (font.size > 0.0) {
    // Sizes are in hundredths of a point, held between 1 and 4000 points: 10.5 becomes 1050. A
    // size of zero or less leaves the attribute out.
    const long size = std::clamp(std::lround(font.size * 100.0), 100L, 400000L);
    out += " sz=\"" + std::to_string(size) + "\"";
  }
  out += font.bold ? " b=\"1\"" : " b=\"0\"";
  out += font.italic ? " i=\"1\"" : " i=\"0\"";
  out += "><a:solidFill><a:srgbClr val=\"" + Rgb(font.rgb) + "\"/></a:solidFill>";
  if (!font.name.empty()) {
    const std::string face = XmlEscape(font.name);
    // Latin and East Asian characters choose their typeface separately, so the name is given for
    // both.
    out += "<a:latin typeface=\"" + face + "\"/><a:ea typeface=\"" + face + "\"/>";
  }
  out += "</a:" + std::string(element) + ">";
  return out;
}

}  // namespace

std::string XmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Working byte by byte does not harm UTF-8, as the bytes of a multi-byte character never equal
  // one of these five.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// Ends with kDrawingPartEnd itself, the tag that later insertions search for.
std::string EmptyDrawingPart() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">" +
         std::string(kDrawingPartEnd);
}

std::string TextBoxAnchor(const DrawingModel& box, int id) {
  const std::string number = std::to_string(id);
  std::string out = "<xdr:absoluteAnchor>" + Position(box);
  out += "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"" + number + "\" name=\"TextBox " + number +
         "\"/><xdr:cNvSpPr txBox=\"1\"/></xdr:nvSpPr>";
  out += "<xdr:spPr>" + Transform(box) +
         "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/><a:ln><a:noFill/></a:ln></xdr:spPr>";
  out += "<xdr:txBody><a:bodyPr vertOverflow=\"clip\" horzOverflow=\"clip\" vert=\"eaVert\" wrap=\"square\" "
         "rtlCol=\"0\" anchor=\"t\"/><a:lstStyle/>";
  std::string spacing;
  if (box.lineSpacing > 0.0) {
    // Exact line spacing, also in hundredths of a point and capped at 1584 points: 12.5 gives
    // 1250. Without a positive value the paragraph properties are omitted.
    const long hundredths = std::clamp(std::lround(box.lineSpacing * 100.0), 0L, 158400L);
    spacing = "<a:pPr><a:lnSpc><a:spcPts val=\"" + std::to_string(hundredths) + "\"/></a:lnSpc></a:pPr>";
  }
  // A text body must hold at least one paragraph, so a box without text gets an empty one.
  if (box.paragraphs.empty()) out += "<a:p>" + spacing + "</a:p>";
  for (const Paragraph& paragraph : box.paragraphs) {
    out += "<a:p>" + spacing;
    if (!paragraph.text.empty()) {
      out += "<a:r>" + RunProperties(paragraph.font, "rPr") + "<a:t>" + XmlEscape(paragraph.text) + "</a:t></a:r>";
    }
    // Written for blank paragraphs too, which have no run to carry the font and would otherwise
    // take a default line height.
    out += RunProperties(paragraph.font, "endParaRPr") + "</a:p>";
  }
  out += "</xdr:txBody></xdr:sp><xdr:clientData/></xdr:absoluteAnchor>";
  return out;
}

std::string PictureAnchor(const DrawingModel& picture, int id, std::string_view relId) {
  const std::string number = std::to_string(id);
  std::string out = "<xdr:absoluteAnchor>" + Position(picture);
  out += "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + number + "\" name=\"Picture " + number +
         "\"/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr>";
  // The r prefix is declared on the element itself, because the root that EmptyDrawingPart writes
  // does not declare it.
  out += "<xdr:blipFill><a:blip xmlns:r=\"" + std::string(kRelNamespace) + "\" r:embed=\"" + std::string(relId) +
         "\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>";
  out += "<xdr:spPr>" + Transform(picture) + "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr>";
  out += "</xdr:pic><xdr:clientData/></xdr:absoluteAnchor>";
  return out;
}

std::string EmptyRelationships() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
         std::string(kRelationshipsEnd);
}

// The three values go in as they are, without XmlEscape, so they must hold no markup characters.
std::string Relationship(std::string_view id, std::string_view type, std::string_view target) {
  return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + std::string(type) + "\" Target=\"" +
         std::string(target) + "\"/>";
}

}  // namespace sheetwright
