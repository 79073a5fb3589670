// Whole histories in a water phantom: stopping depths, straggling, reproducibility, the error
// rules of the step loop and the density rule of a charged step.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "media/range_tables.hpp"
#include "media/straggling.hpp"
#include "media/table_lookups.hpp"
#include "phantom_run.hpp"
#include "run/beam_parameters.hpp"
#include "transport/cutoffs.hpp"
#include "transport/particle_tree.hpp"
#include "transport/step/step_loop.hpp"
#include "transport/tree/history.hpp"

namespace {

// Runs f in a child process (the set-up of a run happens once per process) and returns what it
// wrote; a child that does not end with status 0 gives "exit <status>".
std::string in_child(const std::function<std::string()>& f) {
  int fd[2];
  if (pipe(fd) != 0) return "pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    ::close(fd[0]);
    const std::string out = f();
    if (write(fd[1], out.data(), out.size()) < 0) _exit(3);
    ::close(fd[1]);
    _exit(0);
  }
  ::close(fd[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fd[0], buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
  ::close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128);
  return out;
}

// Depth (cm) below the phantom surface at which the primary of the last history ended.
double primary_end_depth() { return kv::tree(3, 3); }

TEST(StepLoop, ProbeDepths) {
  const std::string out = in_child([] {
    phantom::set_up(phantom::pencil_beam("JPART0 2\n", 150.0, 0, 0));
    std::string r;
    for (int32_t n = 1; n <= 2; ++n) {
      kv::gentre(n);
      r += std::to_string(primary_end_depth()) + " " + std::to_string(kv::itree(7, 3)) + " " +
           std::to_string(kv::tree(7, 3)) + " " +
           std::to_string(kv::kv_range_wrap(150.0, 2, 1, 1, 1)) + "\n";
    }
    return r;
  });
  std::printf("%s", out.c_str());
}

}  // namespace
