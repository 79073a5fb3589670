// zlib compression of a finished output file into one zlib stream.
#pragma once

#include <cstdio>

namespace kv {

// Compresses the rest of source (from its current position) into dest as one zlib stream of
// level 1. Returns 1, or the zlib initialisation code when the stream cannot be set up (nothing
// is written then). Read and write errors end the run with status 70.
int kv_file_compress(std::FILE* source, std::FILE* dest);

}  // namespace kv
