/*
 * Builds the names of a run's input and output files from the parsed options, and holds checks
 * that callers make on files and file names. kv_getpaths first makes sure that the working
 * directory opens, then turns the seed offset into text, and only then builds the paths, because
 * the scratch, neutron and log names carry that text. Failures are not returned to the caller:
 * they go to the error calls, which are relied on to end the run.
 */
#include "run/paths.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "run/messages.hpp"
#include "run/options.hpp"

namespace kv {
namespace {

// Runs before the log exists: the error goes to the console only.
void check_workdir(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d) {
    closedir(d);
    return;
  }
  // Saved at once, because the stat call below can overwrite errno and the message needs the
  // reason that opendir gave.
  int err = errno;
  struct stat st {};
  if (err == ENOENT || (stat(dir.c_str(), &st) != 0 && errno == ENOENT)) {
    kv_console_err("%s Working directory %s doesn't exist.\n", "*** Error: ", dir.c_str());
  } else {
    kv_console_err("%s While opening %s: %s\n", "*** Error: ", dir.c_str(), std::strerror(err));
  }
  kv_exit_f(ex::ioerr);
}

std::string with_offset(std::string name, const char* coffset) {
  if (coffset[0] != '\0') name = name + "_" + coffset;
  return name;
}

// A name from the command line is taken as written, without the working directory or the seed
// offset. A default name is appended to workdir, which must already end in "/": "./" and "geo.dat"
// give "./geo.dat".
std::string _set_path(const std::string& workdir, const char* option_value,
                      const char* default_name, const char* seed_offset_text) {
  if (option_value) {
    try {
      return std::string(option_value);
    } catch (const std::bad_alloc&) {
      kv_error_malloc("_set_path() *dest opt=*");
    }
  }
  std::string dest;
  try {
    dest = workdir + default_name;
  } catch (const std::bad_alloc&) {
    kv_error_malloc("_set_paths() *dest opt=NULL");
  }
  if (seed_offset_text) kv_path_insert_before_suffix(dest, seed_offset_text);
  return dest;
}
}  // namespace

paths* kv_getpaths(const options& opt) {
  paths* p = new (std::nothrow) paths{};
  if (!p) kv_error_malloc("kv_getpaths() *p");

  check_workdir(opt.wdir);

  if (opt.ioffset > max_seed_offset)
    kv_error(ex::config, "RNDSEED offset can be no more than %i.\n", max_seed_offset);
  // Offset 42 becomes "0042" and offset 0 becomes "0000"; a negative offset leaves coffset empty,
  // so the names stay without one.
  if (opt.ioffset >= 0) std::snprintf(p->coffset, sizeof p->coffset, "%0*u", 4, opt.ioffset);

  p->workdir = _set_path(opt.wdir, nullptr, "", nullptr);
  p->beam = _set_path(opt.wdir, opt.fname_beam, "beam.dat", nullptr);
  p->geo = _set_path(opt.wdir, opt.fname_geo, "geo.dat", nullptr);
  p->mat = _set_path(opt.wdir, opt.fname_mat, "mat.dat", nullptr);
  p->detect = _set_path(opt.wdir, opt.fname_det, "detect.dat", nullptr);
  // Two runs in one directory with different offsets must not share (and delete) one scratch
  // file, nor write into one neutron-source listing: both carry the offset as well, after the
  // name since they have no suffix to insert it before.
  p->for017 = with_offset(_set_path(opt.wdir, nullptr, "for017", p->coffset), p->coffset);
  p->neutron = with_offset(_set_path(opt.wdir, nullptr, "for028", p->coffset), p->coffset);
  p->log = _set_path(opt.wdir, nullptr, "korvesta.log", p->coffset);
  p->endian = '<';
  return p;
}

void kv_paths_print(const paths& p) {
  std::printf("workdir  : '%s'\n", p.workdir.c_str());
  std::printf("beam     : '%s'\n", p.beam.c_str());
  std::printf("geo      : '%s'\n", p.geo.c_str());
  std::printf("mat      : '%s'\n", p.mat.c_str());
  std::printf("detect   : '%s'\n", p.detect.c_str());
  std::printf("neutron  : '%s'\n", p.neutron.c_str());
  std::printf("for017   : '%s'\n", p.for017.c_str());
  std::printf("log      : '%s'\n", p.log.c_str());
  std::printf("coffset  : '%s'\n", p.coffset);
  std::printf("endian symbol : '%c'\n", p.endian);
  std::fflush(stdout);
}

// Works only when the fourth character from the end is a dot: "korvesta.log" with "0042" becomes
// "korvesta_0042.log" and returns 18, the new length plus one for the terminating NUL. A path such
// as "./for017", or an empty text, changes nothing and returns 0.
int kv_path_insert_before_suffix(std::string& path, const char* text) {
  std::size_t n = path.size();
  if (n < 5 || path[n - 4] != '.' || !text || text[0] == '\0') return 0;
  try {
    path = path.substr(0, n - 4) + "_" + text + path.substr(n - 4);
  } catch (const std::bad_alloc&) {
    kv_error_malloc("kv_path_insert_before_suffix()");
  }
  return static_cast<int>(path.size()) + 1;
}

int kv_relative_path_to_file(std::string& dest, const char* dir, const char* file) {
  try {
    dest = std::string(dir) + "/" + file;
  } catch (const std::bad_alloc&) {
    kv_error_malloc("kv_relative_path_to_file() *dest");
  }
  return static_cast<int>(dest.size()) + 1;
}

// The caller passes the error number because errno may change before the message is built. The
// first kv_error must not return, or the second message would follow it.
void kv_cannot_open(const char* path, int err, int status) {
  if (err == ENOENT) kv_error(status, "File not found %s\n", path);
  kv_error(status, "Cannot open %s: %s\n", path, std::strerror(err));
}

void kv_file_must_exist(const char* path) {
  // Readable, not only present: a symlink loop or a file without read permission is named with
  // its reason here instead of failing later as a file that is not there.
  if (access(path, R_OK) != 0) kv_cannot_open(path, errno, ex::ioerr);
}

void kv_refuse_byte_order_mark(const char* path) {
  // Non-blocking: the check must not wait on a pipe; the readers refuse those themselves.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK);
  // Not reported here, since this check is about content only; kv_file_must_exist names unreadable
  // files.
  if (fd < 0) return;
  unsigned char head[3] = {};
  const ssize_t got = ::read(fd, head, sizeof head);
  ::close(fd);
  // Fewer than three bytes, as from a very short file or an empty pipe, cannot be the mark.
  if (got == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF)
    kv_error(ex::dataerr,
             "File %s line 1 starts with a UTF-8 byte-order mark (bytes EF BB BF), which the "
             "reader would take as text: save the file without it.\n",
             path);
}

std::string kv_printable(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    // Where char is signed, bytes from 0x80 up would be negative without the cast and count as
    // control characters. With it they pass unchanged, so UTF-8 names stay readable, while a tab
    // becomes \x09.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", c);
      out += code;
    } else {
      out += *p;
    }
  }
  return out;
}

void kv_refuse_control_characters(const char* name, const char* file, long line) {
  for (const char* p = name; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F)
      kv_error(ex::dataerr, "in %s line %ld: the file name '%s' holds a control character.\n", file,
               line, kv_printable(name).c_str());
  }
}

// The ending must be shorter than the text: "a.dat" ends with ".dat", but ".dat" alone gives 0.
// Testing the lengths first keeps text + n - m inside the string.
int kv_str_ends_with(const char* text, const char* end) {
  std::size_t n = std::strlen(text), m = std::strlen(end);
  return n > m && std::strcmp(text + n - m, end) == 0 ? 1 : 0;
}

}  // namespace kv
