// Helpers shared by the test drivers: scratch working directories and whole-program runs.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kvtest {

// geo.dat of a CT cube at the origin inside a vacuum box of 100 cm, the cube named by the card
// after VOX: zone 1 the cube's media, zone 2 the vacuum around it.
inline std::string ct_box_geo_named(const std::string& name_card) {
  return "    0    0          ct\n"
         "  RPP    1     -50.0      50.0     -50.0      50.0     -50.0      50.0\n"
         "  VOX    1       0.0       0.0       0.0       0.0       0.0       2.0\n" +
         name_card +
         "  END\n"
         "  Z1     1     +2\n"
         "  Z2     1     +1     -2\n"
         "  END\n"
         "    1    1\n"
         "    1 1000\n";
}

// The same with the cube named "ct".
inline const std::string ct_box_geo = ct_box_geo_named("   ct\n");

namespace fs = std::filesystem;

// A fresh, empty directory under the system's temporary directory, removed by the destructor.
class temp_dir {
 public:
  explicit temp_dir(const std::string& tag = "kv");
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  // Copies files or folders of tests/data/ (relative names) into the directory.
  void copy_fixture(const std::string& relative, const std::string& as = "") const;
  void write(const std::string& name, const std::string& text) const;
  std::string read(const std::string& name) const;

 private:
  fs::path path_;
};

std::string read_file(const fs::path& p);
void write_file(const fs::path& p, const std::string& text);
fs::path test_data(const std::string& relative);

struct run_result {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs a program with the arguments in the directory cwd and waits for it.
run_result run_program(const std::string& exe, const std::vector<std::string>& args,
                       const fs::path& cwd, double timeout_seconds = 120.0);

// Runs korvesta (the build's binary) with the arguments in cwd.
run_result run_korvesta(const std::vector<std::string>& args, const fs::path& cwd,
                        double timeout_seconds = 120.0);

// A program started in the background, for tests that signal it while it runs.
class spawned {
 public:
  spawned(const std::string& exe, const std::vector<std::string>& args, const fs::path& cwd);
  ~spawned();
  pid_t pid() const { return pid_; }
  void signal(int sig) const;
  run_result wait(double timeout_seconds = 120.0);

 private:
  pid_t pid_ = -1;
  fs::path out_, err_;
  bool waited_ = false;
};

std::string korvesta_path();

// Runs f in a child process (the set-up of a run happens once per process) and returns what it
// wrote; a child that does not end with status 0 gives "exit <status>" (128 after a signal).
std::string in_child(const std::function<std::string()>& f);

}  // namespace kvtest
