// zlib compression of a finished output file into one zlib stream.
#include "scoring/output/compress.hpp"

#include <zlib.h>

#include "run/messages.hpp"

namespace kv {

namespace {
constexpr int chunk_size = 16384;  // bytes read and written per deflate call
constexpr int compression_level = 1;
}  // namespace

// Runs deflate over the source in blocks of 16384 bytes; the inner loop empties the output buffer
// for one block before the next is read, and both streams stay open for the caller.
int kv_file_compress(std::FILE* source, std::FILE* dest) {
  z_stream stream{};
  const int init = deflateInit(&stream, compression_level);
  if (init != Z_OK) return init;
  unsigned char in[chunk_size];
  unsigned char out[chunk_size];
  int flush = Z_NO_FLUSH;
  do {
    stream.avail_in = static_cast<uInt>(std::fread(in, 1, chunk_size, source));
    if (std::ferror(source)) {
      deflateEnd(&stream);
      kv_error(ex::software, "kv_file_compress: deflateEnd error #1");
    }
    // End of file shows only on a read that comes up short, so a source of exactly 16384 bytes
    // takes two passes: a full one with Z_NO_FLUSH, then an empty one with Z_FINISH that writes
    // the stream's end.
    flush = std::feof(source) ? Z_FINISH : Z_NO_FLUSH;
    stream.next_in = in;
    do {
      stream.avail_out = chunk_size;
      stream.next_out = out;
      if (deflate(&stream, flush) == Z_STREAM_ERROR)
        kv_error(ex::software,
                 "ret != Z_STREAM_ERROR. Possibly an invalid compression level is supplied?");
      const size_t have = chunk_size - stream.avail_out;
      if (std::fwrite(out, 1, have, dest) != have || std::ferror(dest)) {
        deflateEnd(&stream);
        kv_error(ex::software, "kv_file_compress: deflateEnd error #2");
      }
    } while (stream.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&stream);
  return 1;
}

}  // namespace kv
