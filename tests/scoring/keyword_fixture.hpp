// Reads a detectors file written by a test into a scorer workspace, and finishes it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "run/options.hpp"
#include "run/paths.hpp"
#include "scoring/keyword/keyword_detectors.hpp"
#include "support/test_support.hpp"

namespace kvtest {

struct keyword_run {
  temp_dir dir{"kwdet"};
  kv::paths p;
  kv::options o;
  kv::workspace_scorer* ws = nullptr;
  std::string out, err;  // console of the set-up

  keyword_run() {
    p.workdir = dir.path().string() + "/";
    p.detect = p.workdir + "detect.dat";
  }
  ~keyword_run() { kv::kv_score_workspace_free(ws); }

  // Writes detect.dat, reads it and, when asked, runs the finalizer.
  kv::workspace_scorer& load(const std::string& text, bool finalize = true) {
    dir.write("detect.dat", text);
    kv::kv_score_workspace_init(ws);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    kv::kv_score_setup(p, o, *ws);
    if (finalize) kv::kv_score_setup_finalize(*ws);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return *ws;
  }

  kv::score_geometry& geo(const char* name) const {
    for (uint64_t i = 0; i < ws->ngeometries; ++i)
      if (ws->geometries[i]->name && std::string(ws->geometries[i]->name) == name)
        return *ws->geometries[i];
    ADD_FAILURE() << "no geometry " << name;
    std::abort();
  }
};

// The unit text of a page or a geometry, joined with sep.
inline std::string units(const int32_t (&u)[3], const char* sep) {
  char* s = kv::_make_dunit(u[0], u[1], u[2], sep);
  std::string r = s;
  std::free(s);
  return r;
}

}  // namespace kvtest
