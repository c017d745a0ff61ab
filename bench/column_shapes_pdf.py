#!/usr/bin/python3
"""Writes a PDF of unruled tables whose columns stand closer than the joins
of a line's runs, and of texts whose runs sit a word gap apart or closer, in
Helvetica at 10 points (one of the standard fonts: no font program).

Page 1: a statement whose right-aligned value dates end 0.15 sizes before
the descriptions, a league table of ordinals beside names and numbers,
labels ending in a digit beside two values a column apart, a paragraph of
prose under them, and a ruled grid whose cells hold texts set in double
spaces.
Page 2: a table whose totals row stands four blank lines below it; rows of
leader dots running into a value three spaces on; a league table whose
ordinal suffixes are drawn smaller and raised.
Page 3: three text columns 1.2 sizes apart under a header, the same words as
a justified paragraph; lines whose runs stand a word gap apart, a line kerned
inside its words, and lines drawn a character a run.
Page 4: text columns 1.2 sizes apart whose names end with the same word;
a left-aligned column whose widest text alone comes within 2 sizes of the
next; the carriers with a phone column 0.8 sizes after the widest address.
Page 5: costs whose values are right-aligned, of several widths, the total's
label 0.6 sizes before its value: once under the table, once four blank
lines below it.

Usage: column_shapes_pdf.py OUTPUT
"""
import sys

# Helvetica advances, in thousandths of the size, of the characters used:
# those the reader of this project holds for the font, but the euro sign's
# (the reader's fallback is narrower; no run is placed after one).
WIDTHS = {" ": 278, "/": 278, ".": 278, ",": 278, "-": 333, "*": 389, "\u2018": 222, "\u2019": 222,
          "\u201c": 333, "\u201d": 333, "\u20ac": 556}
WIDTHS.update({d: 556 for d in "0123456789"})
WIDTHS.update({c: 667 for c in "ABCDEFGHIJKLMNOPQRSTUVWXYZ"})
WIDTHS.update({"I": 278, "J": 500, "M": 833, "W": 944, "Q": 778, "O": 778, "C": 722, "D": 722, "H": 722, "N": 722,
               "U": 722, "R": 722, "G": 778, "L": 556, "F": 611, "T": 611, "Z": 611})
WIDTHS.update({c: 556 for c in "abdeghnopqu"})
WIDTHS.update({"c": 500, "f": 278, "i": 222, "j": 222, "k": 500, "l": 222, "m": 833, "r": 333, "s": 500, "t": 278,
               "v": 500, "w": 722, "x": 500, "y": 500, "z": 500})
SIZE = 10.0
# A raised ordinal suffix as spreadsheet printers set it: smaller, its
# baseline a third of the size up.
SUFFIX_SIZE = 6.5
SUFFIX_RISE = 3.3
# The WinAnsiEncoding codes of the characters outside ASCII.
WIN_ANSI = {"\u2018": 0o221, "\u2019": 0o222, "\u201c": 0o223, "\u201d": 0o224, "\u20ac": 0o200}


def width(text, size=SIZE):
    return sum(WIDTHS[c] for c in text) * size / 1000.0


def literal(text):
    out = ""
    for c in text:
        if c in WIN_ANSI:
            out += "\\%03o" % WIN_ANSI[c]
        elif c in "()\\":
            out += "\\" + c
        else:
            out += c
    return "(%s)" % out


def padded(text, field):
    """The text behind the spaces that set its right edge at field's."""
    return " " * round((field - width(text)) / width(" ")) + text


def show(x, y, text, size=SIZE):
    return "BT /F1 %g Tf %.3f %.3f Td %s Tj ET" % (size, x, y, literal(text))


def show_kerned(x, y, parts):
    """One TJ: strings and adjustments in thousandths of the size."""
    array = " ".join(literal(p) if isinstance(p, str) else "%d" % p for p in parts)
    return "BT /F1 %g Tf %.3f %.3f Td [%s] TJ ET" % (SIZE, x, y, array)


def show_ordinal(x, y, number, suffix):
    """The number, then its suffix smaller and raised; returns (operators, end)."""
    end = x + width(number)
    return [show(x, y, number), show(end, y + SUFFIX_RISE, suffix, SUFFIX_SIZE)], end + width(suffix, SUFFIX_SIZE)


def show_by_character(x, y, text):
    """Each character its own run at its advance; spaces are not drawn."""
    out = []
    for c in text:
        if c != " ":
            out.append(show(x, y, c))
        x += width(c)
    return out


def page_one():
    out = []
    y = 760.0
    # A statement: value date right-aligned at 110, description 1.5 after.
    out.append(show(110 - width("Value date"), y, "Value date"))
    out.append(show(111.5, y, "Description"))
    for day, what in [("01", "CARD PAYMENT SHOP"), ("02", "TRANSFER RENT"), ("03", "CARD PAYMENT FUEL"),
                      ("05", "DIRECT DEBIT GAS"), ("09", "CASH WITHDRAWAL"), ("12", "CARD PAYMENT BOOKS")]:
        y -= 14
        date = "%s/11/2026" % day
        out.append(show(110 - width(date), y, date))
        out.append(show(111.5, y, what))
    # A league table: position, name 1.5 sizes on, played, best place, share.
    y -= 40
    for place, name, best, share in [("1st", "Arsenal", "8th", "12.5"), ("2nd", "Leeds United", "3rd", "9.5"),
                                     ("3rd", "Hull", "11th", "7.5"), ("4th", "Fulham", "2nd", "6.5")]:
        y -= 14
        out.append(show(50, y, place))
        out.append(show(50 + width("4th") + 15, y, name))
        out.append(show(200, y, "38"))
        out.append(show(230, y, best))
        out.append(show(230 + width(best) + 8, y, share))
    # Labels ending in a digit, values a column apart.
    y -= 40
    for label, a, b in [("Student 1", "4.5", "3.5"), ("Week 1", "2.5", "1.5"), ("Q1", "7.5", "6.5")]:
        y -= 14
        out.append(show(50, y, label))
        out.append(show(150, y, a))
        out.append(show(250, y, b))
    # Prose: its word gaps fall nowhere in line.
    y -= 40
    for line in ["The 3rd season of the league ran from", "August to May, with twenty clubs and",
                 "a final table settled on the 21st day."]:
        y -= 14
        out.append(show(50, y, line))
    # A ruled grid: each cell's text one run, its parts set two spaces apart.
    y -= 40
    edges = [50, 200, 320, 440]
    rows = [("Phone", "Amount", "Lot"), ("555  0123  4567", "10,000  (1)", "12  500"),
            ("555  0199  2100", "8,250  (2)", "7  300")]
    top = y + 12
    bottom = top - 16 * len(rows)
    lines = ["0.5 w"]
    for x in edges:
        lines.append("%g %g m %g %g l S" % (x, top, x, bottom))
    for k in range(len(rows) + 1):
        lines.append("%g %g m %g %g l S" % (edges[0], top - 16 * k, edges[-1], top - 16 * k))
    out.append(" ".join(lines))
    for row in rows:
        for x, text in zip(edges, row):
            out.append(show(x + 4, y, text))
        y -= 16
    return "\n".join(out)


def page_two():
    out = []
    y = 760.0
    # Costs and their total four blank lines below: labels at 50, values
    # right-aligned. The total stands 1.2 sizes after its label: apart by
    # the join of a value beside words, and no row near enough to judge.
    total_label = "Total for the year"
    value_column = 50 + width(total_label) + 12 + width("12,550")
    out.append(show(50, y, "Cost"))
    out.append(show(value_column - width("Budget"), y, "Budget"))
    out.append(show(240 - width("Spent"), y, "Spent"))
    for label, budget, spent in [("Office supplies", "1,200", "1,150.40"), ("Travel", "3,500", "3,212.75"),
                                 ("Training", "2,000", "1,980.00"), ("Maintenance", "1,750", "1,602.10"),
                                 ("Software", "4,100", "4,095.25")]:
        y -= 14
        out.append(show(50, y, label))
        out.append(show(value_column - width(budget), y, budget))
        out.append(show(240 - width(spent), y, spent))
    y -= 14 * 5
    out.append(show(50, y, total_label))
    out.append(show(value_column - width("12,550"), y, "12,550"))
    out.append(show(240 - width("12,040.50"), y, "12,040.50"))
    # Leader dots from each label, three spaces, the first value in the same
    # run padded to its right edge; the second value a run of its own.
    y -= 40
    for label, first, second in [("0.99", "1,360", "1,440"), ("0.95", "272", "288"), ("0.90", "136", "144"),
                                 ("0.85", "90", "96"), ("0.80", "68", "72")]:
        y -= 14
        out.append(show(50, y, label + " " + "." * 16 + "   " + padded(first, width("1,360"))))
        out.append(show(190 - width(second), y, second))
    # A league table whose ordinals are drawn as printers of spreadsheets
    # draw them: the suffix smaller and raised; names 1.5 sizes on, the
    # share 0.8 sizes after the best place.
    y -= 40
    for place, suffix, name, best, best_suffix, share in [
            ("1", "st", "Arsenal", "8", "th", "12.5"), ("2", "nd", "Leeds United", "3", "rd", "9.5"),
            ("3", "rd", "Hull", "11", "th", "7.5"), ("21", "st", "Fulham", "2", "nd", "6.5")]:
        y -= 14
        ops, _ = show_ordinal(50, y, place, suffix)
        out += ops
        out.append(show(50 + width("21") + width("st", SUFFIX_SIZE) + 15, y, name))
        out.append(show(200, y, "38"))
        ops, end = show_ordinal(230, y, best, best_suffix)
        out += ops
        out.append(show(end + 8, y, share))
    return "\n".join(out)


CARRIERS = [("AAL", "AMERICAN AIRLINES INC", "7100 TERMINAL DRIVE"), ("SCX", "SUN COUNTRY AIRLINES", "2005 CARGO RD"),
            ("FFT", "FRONTIER AIRLINES LLC", "4545 AIRPORT WAY"), ("AAY", "ALLEGIANT AIR", "1201 N TOWN CENTER DR"),
            ("RPA", "REPUBLIC AIRWAYS PLC", "8909 PURDUE RD"), ("HAL", "HAWAIIAN AIRLINES LTD", "3375 KOAPAKA ST"),
            ("JBU", "JETBLUE AIRWAYS CORP", "2701 QUEENS PLAZA N"),
            ("GTI", "ATLAS AIR WORLDWIDE", "2000 WESTCHESTER AVE")]
# The paragraph's lines, their words spread to one right edge.
JUSTIFIED = ["AMERICAN AIRLINES INC AND SUN COUNTRY AIRLINES", "FLY FROM 7100 TERMINAL DRIVE AND 2005 CARGO RD",
             "WITH JETBLUE AIRWAYS CORP AND ALLEGIANT AIR FROM", "1201 N TOWN CENTER DR AND 4545 AIRPORT WAY TO",
             "HAWAIIAN AIRLINES LTD FLIES FROM 3375 KOAPAKA ST."]


def page_three():
    out = []
    y = 760.0
    # Three left-aligned columns, each 1.2 sizes after the widest text of
    # the column before it: all but one row within 2 sizes.
    columns = [50.0]
    for k in range(2):
        columns.append(columns[-1] + max(width(row[k]) for row in CARRIERS) + 12)
    for x, text in zip(columns, ["Code", "Carrier", "Address"]):
        out.append(show(x, y, text))
    for row in CARRIERS:
        y -= 14
        for x, text in zip(columns, row):
            out.append(show(x, y, text))
    # The same words as prose, a run a word, justified between 50 and the
    # widest line plus 12: each line's word gaps alike, 0.45 to 0.8 sizes,
    # some in line with gaps of other lines by chance.
    y -= 40
    right = 50 + max(width(line) for line in JUSTIFIED) + 12
    for line in JUSTIFIED:
        y -= 14
        words = line.split()
        gap = (right - 50 - sum(width(w) for w in words)) / (len(words) - 1)
        x = 50.0
        for word in words:
            out.append(show(x, y, word))
            x += width(word) + gap
    # Runs a word gap apart: 0.15 to 0.3 sizes, quotes and the euro sign at
    # their edges.
    y -= 40
    for runs, gap in [(["copy with", "\u2018*.\u2019", "and the rest"], 0.2),
                      (["the files\u201d", "means any"], 0.25),
                      (["this section", "\u201cEntitled", "Notes\u201d"], 0.3),
                      (["priced in", "\u20ac or pounds"], 0.15)]:
        y -= 14
        x = 50.0
        for run in runs:
            out.append(show(x, y, run))
            x += width(run) + gap * SIZE
    # Kerning inside words (in thousandths of the size, either way) is no gap.
    y -= 14
    out.append(show_kerned(50, y, ["W", 60, "ords ", "k", -40, "erned ", "T", 80, "o", -30, "day"]))
    # A character a run, and a date whose ordinal suffix is raised.
    y -= 14
    out += show_by_character(50, y, "Drawn one by one")
    y -= 14
    out += show_by_character(50, y, "closing on 23")
    x = 50 + width("closing on 23")
    for c in "rd":
        out.append(show(x, y + SUFFIX_RISE, c, SUFFIX_SIZE))
        x += width(c, SUFFIX_SIZE)
    out += show_by_character(x + width(" "), y, "July")
    return "\n".join(out)


def columns_after_widest(rows, gaps):
    """Left edges of columns each set the gap after the widest text before it."""
    columns = [50.0]
    for k, gap in enumerate(gaps):
        columns.append(columns[-1] + max(width(row[k]) for row in rows) + gap)
    return columns


def show_rows(y, rows, columns):
    out = []
    for row in rows:
        for x, text in zip(columns, row):
            out.append(show(x, y, text))
        y -= 14
    return out, y


CARRIERS_INC = [("Code", "Carrier", "Address"), ("AAL", "AMERICAN AIRLINES INC", "7100 TERMINAL DRIVE"),
                ("ASA", "ALASKA AIRLINES INC", "19300 PACIFIC HWY S"), ("FFT", "FRONTIER AIRLINES INC", "4545 AIRPORT WAY"),
                ("AAY", "ALLEGIANT AIR", "1201 N TOWN CENTER DR"), ("RPA", "REPUBLIC AIRWAYS INC", "8909 PURDUE RD"),
                ("HAL", "HAWAIIAN AIRLINES INC", "3375 KOAPAKA ST"), ("JBU", "JETBLUE AIRWAYS CORP", "2701 QUEENS PLAZA N")]
CARRIERS_WIDEST = [("Carrier", "Address"), ("ALLEGIANT AIR", "1201 N TOWN CENTER DR"),
                   ("AMERICAN AIRLINES INC", "7100 TERMINAL DRIVE"), ("ALASKA AIRLINES", "19300 PACIFIC HWY S"),
                   ("DELTA AIR LINES", "1030 DELTA BLVD"), ("FRONTIER AIRLINES", "4545 AIRPORT WAY"),
                   ("JETBLUE AIRWAYS", "2701 QUEENS PLAZA N")]
PHONES = ["Phone", "817-963-1234", "612-726-5000", "720-374-4200", "702-505-8888", "317-484-6000", "808-835-3700",
          "718-286-7900", "914-701-8000"]


def page_four():
    y = 760.0
    # Names ending in INC, each 1.2 sizes after the widest of its column.
    out, y = show_rows(y, CARRIERS_INC, columns_after_widest(CARRIERS_INC, [12, 12]))
    # Only the widest carrier comes within 2 sizes of the address.
    y -= 40
    ops, y = show_rows(y, CARRIERS_WIDEST, columns_after_widest(CARRIERS_WIDEST, [12]))
    out += ops
    # The carriers of page 3 with a phone 0.8 sizes after the widest address.
    y -= 40
    rows = [row + (phone,) for row, phone in zip([("Code", "Carrier", "Address")] + CARRIERS, PHONES)]
    ops, y = show_rows(y, rows, columns_after_widest(rows, [12, 12, 8]))
    out += ops
    return "\n".join(out)


COSTS = [("Office supplies", "950", "912.40"), ("Travel", "3,500", "3,212.75"), ("Training", "600", "580.00"),
         ("Maintenance", "1,750", "1,602.10"), ("Software", "5,750", "5,733.25")]


def page_five():
    out = []
    y = 760.0
    # Values right-aligned, the total's label 0.6 sizes before its value:
    # under the table, then four blank lines below it.
    total_label = "Total for the year"
    budget_end = 50 + width(total_label) + 6 + width("12,550")
    for blank in (0, 4):
        out.append(show(50, y, "Cost"))
        out.append(show(budget_end - width("Budget"), y, "Budget"))
        out.append(show(240 - width("Spent"), y, "Spent"))
        for label, budget, spent in COSTS + [(total_label, "12,550", "12,040.50")]:
            y -= 14
            if label == total_label:
                y -= 14 * blank
            out.append(show(50, y, label))
            out.append(show(budget_end - width(budget), y, budget))
            out.append(show(240 - width(spent), y, spent))
        y -= 40
    return "\n".join(out)


def pdf(streams):
    pages = len(streams)
    kids = " ".join("%d 0 R" % (4 + 2 * k) for k in range(pages))
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, pages),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    ]
    for k, stream in enumerate(streams):
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                       "/Resources << /Font << /F1 3 0 R >> >> >>" % (5 + 2 * k))
        objects.append("<< /Length %d >>\nstream\n%s\nendstream" % (len(stream), stream))
    out = "%PDF-1.4\n"
    offsets = []
    for n, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += "%d 0 obj\n%s\nendobj\n" % (n, body)
    xref = len(out)
    out += "xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += "".join("%010d 00000 n \n" % o for o in offsets)
    out += "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out.encode("latin-1")


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(pdf([page_one(), page_two(), page_three(), page_four(), page_five()]))
