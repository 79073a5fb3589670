// Working directory and file paths of a run, and small path operations.
#pragma once

#include <string>

namespace kv {

struct options;

constexpr int max_seed_offset = 9999;

// Every file name the run reads or writes by default; built once by kv_getpaths and kept until
// the process ends.
struct paths {
  std::string workdir;   // ends in "/"
  std::string beam;      // -b value, else workdir + "beam.dat"
  std::string geo;       // -g value, else workdir + "geo.dat"
  std::string mat;       // -m value, else workdir + "mat.dat"
  std::string detect;    // -d value, else workdir + "detect.dat"
  std::string neutron;   // workdir + "for028"
  std::string for017;    // workdir + "for017", with "_" and the seed offset when one is given
  std::string log;       // workdir + "korvesta.log", the seed offset inserted before ".log"
  char coffset[5] = {};  // seed offset as four digits, empty without -N
  char endian = 0;       // "<"
};

// Checks that the working directory can be opened (status 74 otherwise) and that the seed
// offset is at most 9999 (status 78), then builds the paths record.
paths* kv_getpaths(const options& opt);

void kv_paths_print(const paths& p);

// When the path has at least 5 characters, its 4th character from the end is "." and the text
// is not empty, inserts "_" and the text before that dot and returns the new length plus one;
// otherwise leaves the path alone and returns 0.
int kv_path_insert_before_suffix(std::string& path, const char* text);

// dest := dir + "/" + file; returns its size in bytes including the NUL.
int kv_relative_path_to_file(std::string& dest, const char* dir, const char* file);

// Returns when the file exists and can be read; otherwise ends the run (status 74) with
// "File not found %s", or for a file that exists, "Cannot open %s: <reason>".
void kv_file_must_exist(const char* path);

// Ends the run with the status: "File not found PATH" when err is ENOENT, else
// "Cannot open PATH: <the system's text of err>" (a symlink loop, no permission, ...).
[[noreturn]] void kv_cannot_open(const char* path, int err, int status);

// Ends the run (65) when the file begins with a UTF-8 byte-order mark, naming the file and the
// mark; returns for every other file, also one that cannot be opened (its reader says why).
void kv_refuse_byte_order_mark(const char* path);

// The text with each control character written as \xNN.
std::string kv_printable(const char* text);

// Ends the run (65) when a file name read from line `line` of `file` holds a control
// character, naming both and the name with its control characters written as \xNN.
void kv_refuse_control_characters(const char* name, const char* file, long line);

// 1 when the text is strictly longer than the end and ends with it.
int kv_str_ends_with(const char* text, const char* end);

}  // namespace kv
