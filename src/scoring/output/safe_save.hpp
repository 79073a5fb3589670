// Saving a file safely: written to a temporary file beside it, then renamed over the old one.
#pragma once

#include <cstdio>
#include <string>

namespace kv {

// One file being saved. The content goes to a temporary file in the destination's directory;
// commit() renames it over the destination, so that the previous file stays whole until the new
// one is complete. Any failure removes the temporary file and ends the run with status 74 naming
// the destination; a save that is never committed leaves no temporary file behind.
class safe_save {
 public:
  explicit safe_save(std::string path);
  ~safe_save();
  safe_save(const safe_save&) = delete;
  safe_save& operator=(const safe_save&) = delete;

  std::FILE* file() const { return file_; }
  const std::string& path() const { return path_; }
  const std::string& temp_path() const { return temp_path_; }
  // Flushes, closes and renames the temporary file over the destination.
  void commit();

 private:
  [[noreturn]] void fail(const char* what);
  std::string path_;
  std::string temp_path_;
  std::FILE* file_ = nullptr;
};

// A temporary scratch file in the directory of path, removed when the record ends.
class scratch_file {
 public:
  explicit scratch_file(const std::string& path);
  ~scratch_file();
  scratch_file(const scratch_file&) = delete;
  scratch_file& operator=(const scratch_file&) = delete;
  std::FILE* file() const { return file_; }

 private:
  std::string temp_path_;
  std::FILE* file_ = nullptr;
};

// Directory part of a path with its trailing "/" ("./" when the path has none).
std::string kv_directory_of(const std::string& path);

// The temporary file of a save of path, named after it and this process: "dir/.name.tmp.PID"
// (a kill leaves a file that says whose it is, and a later run can remove it).
std::string kv_temporary_path(const std::string& path);

// Removes the temporaries of path that processes no longer running left behind.
void kv_remove_stale_temporaries(const std::string& path);

// At set-up: removes the stale temporaries of path and makes sure that its temporary file can
// be created, so that a missing or read-only folder ends the run (status 74) before any history
// instead of at the first save; where names the file and line that gave the name.
void kv_check_output_creatable(const std::string& path, const std::string& where);

// Whether two paths name one file: the same file when both exist, else the same normalised
// absolute path ("./x.bdo" and "x.bdo" are one).
bool kv_same_file(const std::string& a, const std::string& b);

}  // namespace kv
