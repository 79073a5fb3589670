// Saving a file safely: written to a temporary file beside it, then renamed over the old one.
#include "scoring/output/safe_save.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "run/messages.hpp"

namespace kv {

namespace {

// mkstemp creates files readable by the owner only; saved results get the permissions an
// ordinary new file would get under the process's umask.
mode_t new_file_mode() {
  static const mode_t mode = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

// Creates and opens a temporary file in dir; returns null (errno set) on failure.
std::FILE* open_temporary(const std::string& dir, std::string& temp_path) {
  temp_path = dir + "temp_XXXXXX";
  const int fd = mkstemp(temp_path.data());
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "wb+");
  if (!f) {
    close(fd);
    std::remove(temp_path.c_str());
  }
  return f;
}

}  // namespace

std::string kv_directory_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

safe_save::safe_save(std::string path) : path_(std::move(path)) {
  file_ = open_temporary(kv_directory_of(path_), temp_path_);
  if (!file_) {
    temp_path_.clear();
    fail("cannot create a temporary file beside it");
  }
}

safe_save::~safe_save() {
  if (file_) std::fclose(file_);
  if (!temp_path_.empty()) std::remove(temp_path_.c_str());
}

void safe_save::fail(const char* what) {
  const int err = errno;
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temp_path_.empty()) std::remove(temp_path_.c_str());
  temp_path_.clear();
  kv_error(ex::ioerr, "Could not save '%s': %s (%s); the previous file is kept.\n", path_.c_str(),
           what, std::strerror(err));
}

void safe_save::commit() {
  if (std::fflush(file_) != 0 || std::ferror(file_)) fail("write failed");
  fchmod(fileno(file_), new_file_mode());
  if (fsync(fileno(file_)) != 0 && errno != EINVAL) fail("write failed");
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (closed != 0) fail("write failed");
  if (std::rename(temp_path_.c_str(), path_.c_str()) != 0) fail("rename failed");
  temp_path_.clear();
}

scratch_file::scratch_file(const std::string& path) {
  file_ = open_temporary(kv_directory_of(path), temp_path_);
  if (!file_) kv_error(ex::ioerr, "save_estimator(): failed to make temporary file.\n");
}

scratch_file::~scratch_file() {
  if (file_) std::fclose(file_);
  std::remove(temp_path_.c_str());
}

}  // namespace kv
