/*
 * Runs programs for the tests, captures what they print, and handles scratch directories and
 * whole-file reads and writes. A run forks a child whose stdout and stderr go to two capture
 * files; waiting polls the child until it ends or is killed at the timeout, then reads both files
 * into the result. in_child takes another path: it forks without exec and passes one string back
 * through a pipe.
 */
#include "support/test_support.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kvtest {

temp_dir::temp_dir(const std::string& tag) {
  std::string templ = (fs::temp_directory_path() / (tag + "-XXXXXX")).string();
  // mkdtemp overwrites the six X characters in place, so it needs a writable buffer ending in a
  // null byte.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

temp_dir::~temp_dir() {
  // With an error_code, remove_all reports failures there instead of throwing a filesystem error
  // out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void temp_dir::copy_fixture(const std::string& relative, const std::string& as) const {
  fs::path src = test_data(relative);
  fs::path dst = path_ / (as.empty() ? src.filename().string() : as);
  fs::copy(src, dst, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void temp_dir::write(const std::string& name, const std::string& text) const {
  write_file(path_ / name, text);
}

std::string temp_dir::read(const std::string& name) const { return read_file(path_ / name); }

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  if (!out) throw std::runtime_error("cannot write " + p.string());
  out << text;
}

fs::path test_data(const std::string& relative) { return fs::path(KV_TEST_DATA) / relative; }

std::string korvesta_path() { return KV_KORVESTA; }

namespace {

pid_t start(const std::string& exe, const std::vector<std::string>& args, const fs::path& cwd,
            const fs::path& out, const fs::path& err) {
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // From here to execv the child leaves only through _exit, which skips the exit handlers and
    // stdio buffers inherited from the test process.
    if (chdir(cwd.c_str()) != 0) _exit(127);
    FILE* o = std::freopen(out.c_str(), "w", stdout);
    FILE* e = std::freopen(err.c_str(), "w", stderr);
    if (!o || !e) _exit(127);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// Polls every 2 ms and returns the exit status, 128 plus the signal number (SIGKILL, 9, gives
// 137), or -2 after a timeout.
int wait_for(pid_t pid, double timeout_seconds) {
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(timeout_seconds));
  int st = 0;
  for (;;) {
    pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Blocks until the killed child is reaped, so that no zombie remains.
      waitpid(pid, &st, 0);
      return -2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(st)) return WEXITSTATUS(st);
  if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
  return -1;
}

fs::path capture_file(const char* what) {
  // The process id and a random number keep capture names of concurrent runs apart. The files lie
  // outside the run's directory unless that is the temporary directory itself, so a test can list
  // what the program left.
  static std::mt19937_64 rng{std::random_device{}()};
  return fs::temp_directory_path() /
         ("kvcap-" + std::to_string(getpid()) + "-" + std::to_string(rng()) + "." + what);
}

}  // namespace

run_result run_program(const std::string& exe, const std::vector<std::string>& args,
                       const fs::path& cwd, double timeout_seconds) {
  spawned p(exe, args, cwd);
  return p.wait(timeout_seconds);
}

run_result run_korvesta(const std::vector<std::string>& args, const fs::path& cwd,
                        double timeout_seconds) {
  return run_program(korvesta_path(), args, cwd, timeout_seconds);
}

spawned::spawned(const std::string& exe, const std::vector<std::string>& args, const fs::path& cwd)
    : out_(capture_file("out")), err_(capture_file("err")) {
  pid_ = start(exe, args, cwd, out_, err_);
}

spawned::~spawned() {
  if (!waited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    int st;
    waitpid(pid_, &st, 0);
  }
  std::error_code ec;
  fs::remove(out_, ec);
  fs::remove(err_, ec);
}

void spawned::signal(int sig) const { kill(pid_, sig); }

run_result spawned::wait(double timeout_seconds) {
  run_result r;
  r.status = wait_for(pid_, timeout_seconds);
  // The pid is reaped now and may be reused by the system, so the destructor must not signal it.
  waited_ = true;
  r.out = read_file(out_);
  r.err = read_file(err_);
  return r;
}

std::string in_child(const std::function<std::string()>& f) {
  int fd[2];
  if (pipe(fd) != 0) return "pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    ::close(fd[0]);
    // f works on the child's copy of memory: global state it sets up never reaches the parent, and
    // only the returned string does.
    const std::string out = f();
    if (write(fd[1], out.data(), out.size()) < 0) _exit(3);
    ::close(fd[1]);
    _exit(0);
  }
  ::close(fd[1]);
  std::string out;
  char buf[4096];
  // Reading ends only once every write end is closed, hence the parent's close above. Draining
  // before waitpid matters too: a child with more output than the pipe holds would otherwise block
  // forever.
  for (ssize_t n; (n = read(fd[0], buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
  ::close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128);
  return out;
}

}  // namespace kvtest
