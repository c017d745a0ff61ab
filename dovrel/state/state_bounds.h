#pragma once
// Every limit of the state layer in one place: what each bounds and why.
// The page's work bounds are here; state/content_budget.h counts against
// them and sets the document's from the file's size.

#include <cstddef>
#include <cstdint>

// Bounds on one page's work: a page that spends one of them ends within
// seconds with what it has made. The corpus's largest page (measured over
// every page of tests/corpus, the hostile files aside) runs 93,171
// operators, enters 2 forms, interprets 1,202,334 content bytes and makes
// 37,213 items: each bound lies 25 times or more above it.
constexpr int64_t kPageOperatorBudget = 10000000;
constexpr int64_t kPageFormBudget = 50000;
constexpr int64_t kPageContentByteBudget = int64_t{256} << 20;
constexpr int64_t kPageItemBudget = 1000000;
// Text runs one page keeps: a page that shows more ends its text objects
// with what it has, and its caller is told. A run costs about 700 bytes
// through the whole conversion in release (the ruled 10,000 x 100 table of
// one-point rows peaks at 405 MB kept to 400,000 runs, at 740 MB kept to
// the 989,890 its item bound leaves), so a page of a million values cannot be kept within
// 512 MB; 400,000 keeps such a page near 400 MB, and lies ten times above
// the corpus's largest page (37,213 items).
constexpr int64_t kPageTextRunBudget = 400000;

// The document's bounds: one page's budget, and as much again for each
// 1,000 bytes of the file as the rates below allow. Measured over the whole
// conversion of every file of tests/corpus (the hostile files aside), the
// most any file needs per 1,000 of its bytes is 761 operators, 2 forms,
// 9,820 content bytes and 304 items (the operators, bytes and items of an
// LZW file of robustness/, the forms of a damaged one). tabula-java/schools.pdf
// repeated to 10,000 pages (2,203,427 bytes, each page sharing its content
// with 1,999 others: 2,000 times the work of its 5 pages) needs 524
// operators, no form, 129,292 content bytes and 4,507 items per 1,000
// bytes. The rates lie 75 times or more above both; a form tree drawn on a
// thousand pages of 175 bytes each spends its document's forms in two
// pages.
constexpr int64_t kOperatorsPerKiloByte = 100000;
constexpr int64_t kFormsPerKiloByte = 250;
constexpr int64_t kContentBytesPerKiloByte = 10000000;
constexpr int64_t kItemsPerKiloByte = 1000000;

// Deepest q nesting kept as real states. Deeper saves are only counted (so
// the matching restores stay in step) and share the deepest state.
constexpr int32_t kMaxGraphicsStateDepth = 1024;

// Most clipping paths one state lists; later ones still clip through the
// state's current-clip fields but are not listed on new items.
constexpr int32_t kMaxClipsPerState = 4096;

// Most cm, q and Q items one page records; beyond it the page ends with 5000.
constexpr int32_t kMaxPageMatrixItems = 1000000;

// Most clip indices one page lists over all its items; beyond it the page ends with 5000.
constexpr int64_t kMaxPageClipRefs = 16000000;
