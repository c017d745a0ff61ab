#pragma once
// Marked content and what the document hides: the BMC/BDC ... EMC nesting
// of the stream being interpreted, and whether what it draws now lies in a
// section whose optional content (/OC /name BDC) the default configuration
// turns off. Hidden content is interpreted as any other (its graphics
// state, clips and text positions stand) but not delivered.

#include <cstdint>
#include <string_view>

struct ContentContextTD;

// The nesting of one stream. The depth is a count, so a stream of opened
// sections costs no memory; only the outermost section that hides is
// remembered, since every section inside it is hidden with it.
struct MarkedContentTD {
  int64_t depth = 0;
  int64_t hiddenFrom = -1;     // depth of the outermost open section that hides; -1 for none
  bool hiddenOutside = false;  // the stream runs inside hidden content (a form drawn there)

  bool Hidden() const { return hiddenOutside || hiddenFrom >= 0; }
  // BMC, or BDC: hides tells whether its optional content is off.
  void Begin(bool hides);
  // EMC; one that closes nothing is passed over.
  void End();
};

// A stream's own nesting while it runs: it starts empty, hidden when the
// stream is drawn from hidden content, and the caller's nesting comes back
// when it ends (a section a form opens ends with the form).
class MarkedContentScope {
 public:
  explicit MarkedContentScope(MarkedContentTD& marked);
  ~MarkedContentScope();
  MarkedContentScope(const MarkedContentScope&) = delete;
  MarkedContentScope& operator=(const MarkedContentScope&) = delete;

 private:
  MarkedContentTD& marked_;
  MarkedContentTD saved_;
};

// Whether a BDC whose tag is /OC and whose property list is the resource
// `name` (in the Properties of the Resources in force) hides its content:
// a name that leads to no group or membership dictionary hides nothing.
[[nodiscard]] bool OptionalSectionHides(ContentContextTD* ctx, std::string_view name);
