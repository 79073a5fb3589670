// varnok2fluka: converts a korvesta geometry file into an input deck for FLUKA ("output.inp").
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fluka_deck.hpp"

namespace {

void print_usage() {
  std::printf("This is varnok2fluka v.%s\n", kv::converter_version);
  std::printf("Please report problems with it to the korvesta project.\n");
  std::printf("\n");
  std::printf("Please specify input filename as argument, e.g.:\n\n");
  std::printf("  varnok2fluka pasin.dat\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    print_usage();
    return 0;
  }
  const char* name = argv[1];
  // A device or a pipe may never end; it is opened without waiting for a writer and refused.
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A file that is there but cannot be opened gets the system's reason (no permission, a
    // symlink loop, ...).
    if (errno == ENOENT)
      std::fprintf(stderr, "ERROR: could not find file %s\n", name);
    else
      std::fprintf(stderr, "ERROR: could not open file %s: %s\n", name, std::strerror(errno));
    return kv::exit_no_file;
  }
  struct stat in_stat {};
  if (fstat(fd, &in_stat) != 0 || !S_ISREG(in_stat.st_mode)) {
    std::fprintf(stderr, "ERROR: %s is not a regular file\n", name);
    close(fd);
    return kv::exit_io_error;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* in = fdopen(fd, "r");
  if (in == nullptr) {
    std::fprintf(stderr, "ERROR: could not find file %s\n", name);
    close(fd);
    return kv::exit_no_file;
  }
  // The three bytes of a UTF-8 byte-order mark would be copied into the title card as text.
  unsigned char head[3] = {};
  if (std::fread(head, 1, 3, in) == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
    std::fprintf(stderr,
                 "ERROR: %s line 1 starts with a UTF-8 byte-order mark (bytes EF BB BF): save "
                 "the file without it\n",
                 name);
    std::fclose(in);
    return kv::exit_bad_input;
  }
  std::rewind(in);
  // Opening the deck truncates it: refuse a geometry file that is the deck itself, which would
  // otherwise be destroyed before it is read.
  struct stat out_stat {};
  if (stat("output.inp", &out_stat) == 0 && in_stat.st_dev == out_stat.st_dev &&
      in_stat.st_ino == out_stat.st_ino) {
    std::fprintf(stderr, "ERROR: input file %s is the output file output.inp\n", name);
    std::fclose(in);
    return kv::exit_no_file;
  }
  std::FILE* out = std::fopen("output.inp", "w");
  if (out == nullptr) {
    std::fprintf(stderr, "ERROR: could not open output file\n");
    std::fclose(in);
    return kv::exit_no_file;
  }
  int status = kv::write_fluka_deck(in, name, out);
  std::fclose(in);
  const bool write_failed = std::ferror(out) != 0;
  if (std::fclose(out) != 0 || write_failed) {
    std::fprintf(stderr, "ERROR: could not write output file\n");
    if (status == 0) status = kv::exit_io_error;
  }
  return status;
}
