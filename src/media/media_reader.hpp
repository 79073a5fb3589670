// Reader of the media file mat.dat into the media tables, with the CT tissue media on request.
#pragma once

#include <cstdint>

namespace kv {

// inmacr2 (media_setup.hpp) reads the file; these are its steps after the last card.
void readvoxmed();
void medium_summary_of(const int32_t& m);
void media_report();

}  // namespace kv
