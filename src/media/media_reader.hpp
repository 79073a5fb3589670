// Reader of the media file mat.dat into the media tables, with the CT tissue media on request.
#pragma once

#include <cstdint>

namespace kv {

constexpr int unit_media = 22;  // mat.dat is read from this unit

// inmacr2 (media_setup.hpp) reads the file; these are its steps after the last card.
void readvoxmed();
void medium_summary_of(const int32_t& m);
void media_report();

}  // namespace kv
