#pragma once
// Symbol dictionaries (T.88 7.4.2, 6.5): new symbols in height classes,
// arithmetic or Huffman coded, refined or aggregated from known symbols, or
// cut from a collective bitmap; then the exported ones.

#include <cstdint>
#include <vector>

#include "decode/jbig2/data_view.h"
#include "decode/jbig2/huffman_table.h"
#include "decode/jbig2/text_region.h"

namespace jbig2 {

// The exported symbols of a symbol dictionary segment. inputSymbols: the
// referred dictionaries' exported symbols in order; customTables: the
// referred tables segments' tables; budget: bytes the new symbols may take.
CJbig2SymbolList ReadSymbolDictionary(CJbig2DataView& data, const CJbig2SymbolList& inputSymbols,
                                      const std::vector<const CJbig2HuffmanTable*>& customTables, int64_t budget);

}  // namespace jbig2
