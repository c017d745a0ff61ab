#!/usr/bin/python3
"""Writes standard_font_metrics.cpp: the built-in metrics of the fourteen
standard fonts, taken from the metric-compatible URW base-35 AFM files that
Debian's fonts-urw-base35 package installs.

Run from anywhere:  /usr/bin/python3 make_standard_font_metrics.py [afm-folder]
The output lands beside this script.
"""

import os
import sys

AFM_DIR = "/usr/share/fonts/type1/urw-base35"

# Standard name, URW file, weight word, italic angle, fixed pitch.
FONTS = [
    ("Courier", "NimbusMonoPS-Regular", "Medium", 0.0, 1),
    ("Courier-Bold", "NimbusMonoPS-Bold", "Bold", 0.0, 1),
    ("Courier-BoldOblique", "NimbusMonoPS-BoldItalic", "Bold", -12.0, 1),
    ("Courier-Oblique", "NimbusMonoPS-Italic", "Medium", -12.0, 1),
    ("Helvetica", "NimbusSans-Regular", "Medium", 0.0, 0),
    ("Helvetica-Bold", "NimbusSans-Bold", "Bold", 0.0, 0),
    ("Helvetica-BoldOblique", "NimbusSans-BoldItalic", "Bold", -12.0, 0),
    ("Helvetica-Oblique", "NimbusSans-Italic", "Medium", -12.0, 0),
    ("Times-Roman", "NimbusRoman-Regular", "Roman", 0.0, 0),
    ("Times-Bold", "NimbusRoman-Bold", "Bold", 0.0, 0),
    ("Times-Italic", "NimbusRoman-Italic", "Medium", -15.5, 0),
    ("Times-BoldItalic", "NimbusRoman-BoldItalic", "Bold", -15.0, 0),
    ("Symbol", "StandardSymbolsPS", "Medium", 0.0, 0),
    ("ZapfDingbats", "D050000L", "Medium", 0.0, 0),
]

# Glyph names of WinAnsiEncoding, codes 32..255. Euro, Zcaron and zcaron are
# left out on purpose: those codes and the unused ones carry the bullet width.
WINANSI = {}
_ascii = ("space exclam quotedbl numbersign dollar percent ampersand quotesingle "
          "parenleft parenright asterisk plus comma hyphen period slash zero one two "
          "three four five six seven eight nine colon semicolon less equal greater "
          "question at A B C D E F G H I J K L M N O P Q R S T U V W X Y Z bracketleft "
          "backslash bracketright asciicircum underscore grave a b c d e f g h i j k l m "
          "n o p q r s t u v w x y z braceleft bar braceright asciitilde").split()
for i, name in enumerate(_ascii):
    WINANSI[32 + i] = name
_high = {
    130: "quotesinglbase", 131: "florin", 132: "quotedblbase", 133: "ellipsis",
    134: "dagger", 135: "daggerdbl", 136: "circumflex", 137: "perthousand",
    138: "Scaron", 139: "guilsinglleft", 140: "OE", 145: "quoteleft",
    146: "quoteright", 147: "quotedblleft", 148: "quotedblright", 149: "bullet",
    150: "endash", 151: "emdash", 152: "tilde", 153: "trademark", 154: "scaron",
    155: "guilsinglright", 156: "oe", 159: "Ydieresis", 160: "space",
}
WINANSI.update(_high)
_latin1 = ("exclamdown cent sterling currency yen brokenbar section dieresis copyright "
           "ordfeminine guillemotleft logicalnot hyphen registered macron degree plusminus "
           "twosuperior threesuperior acute mu paragraph periodcentered cedilla onesuperior "
           "ordmasculine guillemotright onequarter onehalf threequarters questiondown Agrave "
           "Aacute Acircumflex Atilde Adieresis Aring AE Ccedilla Egrave Eacute Ecircumflex "
           "Edieresis Igrave Iacute Icircumflex Idieresis Eth Ntilde Ograve Oacute Ocircumflex "
           "Otilde Odieresis multiply Oslash Ugrave Uacute Ucircumflex Udieresis Yacute Thorn "
           "germandbls agrave aacute acircumflex atilde adieresis aring ae ccedilla egrave "
           "eacute ecircumflex edieresis igrave iacute icircumflex idieresis eth ntilde ograve "
           "oacute ocircumflex otilde odieresis divide oslash ugrave uacute ucircumflex "
           "udieresis yacute thorn ydieresis").split()
for i, name in enumerate(_latin1):
    WINANSI[161 + i] = name
BULLET_CODES = (127, 128, 129, 141, 142, 143, 144, 157, 158)


def read_afm(path):
    header, by_code, by_name = {}, {}, {}
    with open(path, encoding="latin-1") as f:
        in_metrics = False
        for line in f:
            line = line.strip()
            if line.startswith("StartCharMetrics"):
                in_metrics = True
                continue
            if line.startswith("EndCharMetrics"):
                in_metrics = False
                continue
            if in_metrics:
                fields = {}
                for part in line.split(";"):
                    words = part.split()
                    if len(words) >= 2:
                        fields[words[0]] = words[1]
                code, width, name = int(fields["C"]), int(float(fields["WX"])), fields.get("N", "")
                if code >= 0:
                    by_code[code] = width
                by_name.setdefault(name, width)
            else:
                words = line.split(None, 1)
                if len(words) == 2:
                    header[words[0]] = words[1]
    return header, by_code, by_name


def widths_for(standard, header, by_code, by_name):
    widths = [0] * 256
    if standard in ("Symbol", "ZapfDingbats"):
        for code, width in by_code.items():
            if code < 256:
                widths[code] = width
        return widths
    for code, name in WINANSI.items():
        widths[code] = by_name[name]
    for code in BULLET_CODES:
        widths[code] = by_name["bullet"]
    widths[173] = by_name["hyphen"]
    if standard.startswith("Courier"):
        widths[32:256] = [600] * 224
    return widths


def main():
    afm_dir = sys.argv[1] if len(sys.argv) > 1 else AFM_DIR
    out = []
    out.append("// Generated by make_standard_font_metrics.py from the AFM files of Debian's")
    out.append("// fonts-urw-base35 package (URW's metric-compatible clones of the standard")
    out.append("// 14 fonts: Nimbus Mono PS for Courier, Nimbus Sans for Helvetica, Nimbus")
    out.append("// Roman for Times, Standard Symbols PS for Symbol, D050000L for ZapfDingbats).")
    out.append("// Widths are in 1/1000 of the text size. Do not edit; run the script again.")
    out.append("")
    out.append('#include "text/standard_fonts.h"')
    out.append("")
    out.append("const StandardFontTD kStandardFonts[kStandardFontCount] = {")
    for standard, urw, weight, angle, fixed in FONTS:
        header, by_code, by_name = read_afm(os.path.join(afm_dir, urw + ".afm"))
        symbolic = standard in ("Symbol", "ZapfDingbats")
        bbox = [int(v) for v in header["FontBBox"].split()]
        if symbolic:
            cap, asc, desc, stem = 700, 800, -200, 75
        else:
            cap = int(float(header.get("CapHeight", "0")))
            asc = int(float(header.get("Ascender", "0")))
            desc = int(float(header.get("Descender", "0")))
            stem = int(float(header.get("StdVW", "0")))
        scheme = "FontSpecific" if symbolic else "AdobeStandardEncoding"
        builtin = "PDFDocEncoding" if symbolic else "WinAnsiEncoding"
        widths = widths_for(standard, header, by_code, by_name)
        out.append("    {\"%s\", \"%s\", \"%s\", \"%s\", %sf, %d, {%d, %d, %d, %d}, %d, %d, %d, %d, 0,"
                   % (standard, scheme, weight, builtin, repr(angle), fixed, *bbox, cap, asc, desc, stem))
        out.append("     {")
        for row in range(0, 256, 16):
            out.append("      " + ", ".join(str(w) for w in widths[row:row + 16]) + ",")
        out.append("     }},")
    out.append("};")
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "standard_font_metrics.cpp")
    with open(target, "w", encoding="ascii") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
