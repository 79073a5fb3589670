// Decides whether the detectors file is in the keyword form or the fixed-column form.
#pragma once

#include <cstdint>

#include "run/keyword_reader.hpp"

namespace kv {

// Keyword form or fixed-column form of the detectors file at path (1 keyword, 0 fixed-column).
int kv_score_is_new_format(const char* path);

// Counts the section keys Geometry, Output, Filter, Settings and Quantity (any case, wherever
// they stand) of an open file and leaves it rewound. Returns 1 for the keyword form (a Geometry
// key, with Output and Quantity keys), 0 for the fixed-column form (none of Geometry, Output,
// Quantity); any other mixture ends the run with status 78.
int _count_sections(input_file& kvf, uint64_t& ngeo, uint64_t& nest, uint64_t& nfil, uint64_t& nset,
                    uint64_t& npag);

}  // namespace kv
