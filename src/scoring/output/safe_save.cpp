// Saving a file safely: written to a temporary file beside it, then renamed over the old one.
#include "scoring/output/safe_save.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "run/messages.hpp"

namespace kv {

namespace {

constexpr const char* scratch_suffix = ".raw";  // the uncompressed scratch copy of a .bdz

// Temporary files are created readable by the owner only; saved results get the permissions an
// ordinary new file would get under the process's umask.
mode_t new_file_mode() {
  static const mode_t mode = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

// Creates and opens the temporary file of path (see kv_temporary_path) with the suffix; returns
// null (errno set) on failure.
std::FILE* open_temporary(const std::string& path, const char* suffix, std::string& temp_path) {
  temp_path = kv_temporary_path(path) + suffix;
  constexpr int flags = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC;
  int fd = ::open(temp_path.c_str(), flags, 0600);
  // A file of this name is a leftover of a killed process that had this process's id.
  if (fd < 0 && errno == EEXIST && std::remove(temp_path.c_str()) == 0)
    fd = ::open(temp_path.c_str(), flags, 0600);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "wb+");
  if (!f) {
    const int err = errno;
    close(fd);
    std::remove(temp_path.c_str());
    errno = err;
  }
  return f;
}

// The file name part of a path as temporary names hold it: cut so that "." + it + ".tmp." + a
// process id of up to 10 digits + ".raw" fits the 255 bytes of a file name, as the name did.
std::string base_of(const std::string& path) {
  constexpr std::size_t longest = 255 - 1 - 5 - 10 - 4;
  const auto slash = path.rfind('/');
  return (slash == std::string::npos ? path : path.substr(slash + 1)).substr(0, longest);
}

// Whether a process with this id runs (or may run: one of another user counts as running).
bool process_alive(long pid) {
  if (pid <= 0 || pid > INT32_MAX) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

std::string kv_directory_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string kv_temporary_path(const std::string& path) {
  return kv_directory_of(path) + "." + base_of(path) + ".tmp." + std::to_string(getpid());
}

void kv_remove_stale_temporaries(const std::string& path) {
  const std::string dir = kv_directory_of(path);
  const std::string prefix = "." + base_of(path) + ".tmp.";
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // The process id, then nothing or the scratch suffix.
    const char* id = name.c_str() + prefix.size();
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(id, &end, 10);
    if (end == id || errno != 0 || (*end != '\0' && std::strcmp(end, scratch_suffix) != 0))
      continue;
    if (process_alive(pid)) continue;
    if (std::remove((dir + name).c_str()) == 0)
      kv_message("Removed '%s%s', left by an earlier run that did not end.\n", dir.c_str(),
                 name.c_str());
  }
  closedir(d);
}

void kv_check_output_creatable(const std::string& path, const std::string& where) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    kv_error(ex::ioerr, "%s: the output file '%s' is a directory.\n", where.c_str(), path.c_str());
  kv_remove_stale_temporaries(path);
  std::string temp;
  std::FILE* f = open_temporary(path, "", temp);
  if (!f)
    kv_error(ex::ioerr,
             "%s: the output file '%s' could not be saved: cannot create '%s' beside it (%s).\n",
             where.c_str(), path.c_str(), temp.c_str(), std::strerror(errno));
  std::fclose(f);
  std::remove(temp.c_str());
}

namespace {

// The path made absolute and normal, with the links of its existing part resolved.
std::filesystem::path resolved(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path a = std::filesystem::absolute(path, ec);
  if (ec) return std::filesystem::path(path).lexically_normal();
  const std::filesystem::path c = std::filesystem::weakly_canonical(a, ec);
  return ec ? a.lexically_normal() : c;
}

}  // namespace

bool kv_same_file(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return resolved(a) == resolved(b);
}

safe_save::safe_save(std::string path) : path_(std::move(path)) {
  file_ = open_temporary(path_, "", temp_path_);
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
  file_ = open_temporary(path, scratch_suffix, temp_path_);
  if (!file_) kv_error(ex::ioerr, "save_estimator(): failed to make temporary file.\n");
}

scratch_file::~scratch_file() {
  if (file_) std::fclose(file_);
  std::remove(temp_path_.c_str());
}

}  // namespace kv
