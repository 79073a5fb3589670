// The CT volume: Hounsfield conversions, the cube in both byte orders, refused cubes, and the
// first voxel wall of the CT tracers.
#include "geometry/ct_volume.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/ct_tracking.hpp"
#include "geometry/geometry_blocks.hpp"
#include "geometry/grid_tracers.hpp"
#include "support/test_support.hpp"

namespace {

using kvtest::temp_dir;

// The rows sit on both sides of class edges, such as -950 and -949, and where the density formula
// changes: 14 still follows a line while 15 gets a constant, though both are class 7. At 3000 the
// density is that of 1600, 0.9472 + 1.017 = 1.9642, so the line does not go on rising.
TEST(CtVolume, HounsfieldClassesDensitiesAndStoppingPowers) {
  struct row {
    int16_t h;
    int16_t cls;
    float rho;
  } rows[] = {
      {-1001, 1, std::bit_cast<float>(0x3A9E9800u)},  // below the table: air
      {-1000, 1, -1000.0f * 0.0010297f + 1.03091f},
      {-950, 1, -950.0f * 0.0010297f + 1.03091f},
      {-949, 2, -949.0f * 0.0010297f + 1.03091f},
      {-97, 3, -97.0f * std::bit_cast<float>(0x3A6A1838u) + 1.018f},
      {14, 7, 14.0f * std::bit_cast<float>(0x3A6A1838u) + 1.018f},
      {15, 7, 1.03f},
      {24, 8, 24.0f * 0.001169f + 1.003f},
      {101, 9, 101.0f * 0.000592f + 1.017f},
      {1600, 24, 1600.0f * 0.000592f + 1.017f},
      {3000, 24, 1.9642f},
      {11000, 1000, 0.0f},  // the vacuum
  };
  for (auto r : rows) {
    SCOPED_TRACE(r.h);
    EXPECT_EQ(kv::hu2idx(r.h), r.cls);
    // The floats are compared exactly, so evaluating the same line in double precision or with
    // rounded coefficients can make this fail.
    EXPECT_EQ(kv::hu2rho(r.h), r.rho);
  }
  // The two stopping-power lines meet between -50 and -49.
  int16_t h = -50;
  EXPECT_FLOAT_EQ(kv::hu2wepl(h), 996.25f);
  h = -49;
  EXPECT_FLOAT_EQ(kv::hu2wepl(h), 996.4747f);
  h = 10005;  // names user medium 5
  EXPECT_EQ(kv::hu2idx(h), 5);
}

// Six values for the 3 x 2 x 1 cube of the header below. They include negative numbers and one
// value that names a medium, so sign and byte order both show: -1001 is stored as the bytes FC 17
// or 17 FC.
const int16_t cube_values[6] = {-1001, -300, 0, 1200, 3000, 10005};

std::string cube_bytes(bool msb_first) {
  std::string out;
  for (int16_t h : cube_values) {
    // The shift and mask work on the unsigned bit pattern, which keeps negative values free of
    // sign extension.
    const auto u = static_cast<uint16_t>(h);
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xff);
    out += msb_first ? hi : lo;
    out += msb_first ? lo : hi;
  }
  return out;
}

std::string header(const std::string& extra = "") {
  return "version 1.4\ncreated_by test\n\ndimx 3\ndimy 2\ndimz 1\npixel_size 2.5\n"
         "slice_distance 4\nnum_bytes 2\n" +
         extra;
}

// Reads the volume "ct" of d into a header block as it stands at program start.
void read_ct(const temp_dir& d) {
  kv::ct_header = {};
  const std::string name = (d / "ct").string();
  int32_t len = static_cast<int32_t>(name.size());
  // The name goes in without an extension; the reader finds both ct.hed and ct.ctx from it.
  kv::ctread(name.c_str(), len);
}

TEST(CtVolume, CubeLoadsInBothByteOrders) {
  for (bool msb : {false, true}) {
    SCOPED_TRACE(msb ? "most significant byte first" : "least significant byte first");
    temp_dir d("ct");
    d.write("ct.hed", header(msb ? "byte_order aix\n" : "byte_order x86\n"));
    d.write("ct.ctx", cube_bytes(msb));
    read_ct(d);
    ASSERT_EQ(kv::ct_header.ctloaded, 1);
    EXPECT_EQ(kv::ct_header.ctdimx * kv::ct_header.ctdimy * kv::ct_header.ctdimz, 6);
    EXPECT_DOUBLE_EQ(kv::ct_header.ctpxsize, 2.5);
    // Checked with ASSERT because the loop indexes six voxels without a bounds check.
    ASSERT_EQ(kv::ct_arrays.cthu.size(), 6u);
    for (int i = 0; i < 6; ++i) {
      int16_t h = cube_values[i];
      // Voxels keep the order of the file, and class and stopping power are filled in for the same
      // index.
      EXPECT_EQ(kv::ct_arrays.cthu[i], h) << i;
      EXPECT_EQ(kv::ct_arrays.ctidx[i], kv::hu2idx(h)) << i;
      EXPECT_EQ(kv::ct_arrays.ctwepl[i], kv::hu2wepl(h)) << i;
    }
  }
}

// Each case spoils one thing in a volume that would otherwise load. The last voxel 75 27 is 0x2775
// = 10101 with the low byte first, the order used when the header names none. The huge header asks
// for 600^3 * 2 = 432000000 bytes. The extent case doubles the cube to 24 bytes to match dimz 2,
// so its size is right and only 2 * 1e308 overflows.
TEST(CtVolume, RefusedVolumes) {
  struct refused {
    const char* name;
    std::string hed;  // empty: no header file
    std::string ctx;
    int status;
    const char* text;
  } cases[] = {
      {"no header", "", cube_bytes(false), 74, "File not found .*ct.hed"},
      {"no cube", header(), "", 74, "File not found .*ct.ctx"},
      {"short cube", header(), cube_bytes(false).substr(0, 7), 74, "ct.ctx"},
      {"medium beyond the media", header(), std::string(10, '\0') + std::string("\x75\x27", 2), 65,
       "10101"},
      {"too many planes", header("dimz 19996\n"), cube_bytes(false), 78, "exceed the limit"},
      {"four-byte voxels", header("num_bytes 4\n"), cube_bytes(false), 65, "num_bytes 4"},
      {"unreadable number", header("dimx three\n"), cube_bytes(false), 65, "line 10"},
      {"short cube names both sizes", header(), cube_bytes(false).substr(0, 7), 74,
       "CT cube .*ct.ctx holds 7 bytes, but the header .*ct.hed asks for 12"},
      {"huge header, empty cube", header("dimx 600\ndimy 600\ndimz 600\n"), std::string(1, '\0'),
       74, "holds 1 bytes, but the header .*ct.hed asks for 432000000"},
      {"infinite pixel size", header("pixel_size inf\n"), cube_bytes(false), 65,
       "ct.hed, line 10: voxel size is not a positive number 'inf'"},
      {"negative slice distance", header("slice_distance -0.3\n"), cube_bytes(false), 65,
       "ct.hed, line 10: voxel size is not a positive number '-0.3'"},
      {"unknown byte order", header("byte_order sun\n"), cube_bytes(false), 78,
       "ct.hed, line 10: byte_order is not aix, vms or x86 'sun'"},
      {"extent beyond the largest double", header("dimz 2\nslice_distance 1e308\n"),
       cube_bytes(false) + cube_bytes(false), 65,
       "ct.hed: the cube's extent along z, 2 voxels of 1e\\+308 mm, is not finite"},
  };
  for (const refused& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir d("ct");
    if (!c.hed.empty()) d.write("ct.hed", c.hed);
    if (!c.ctx.empty()) d.write("ct.ctx", c.ctx);
    // The read runs in a child process, so its exit does not end the test run. The text is a
    // regular expression searched for in the error output, which is why the plus sign in 1e+308 is
    // escaped.
    EXPECT_EXIT(read_ct(d), testing::ExitedWithCode(c.status), c.text);
  }
}

// A CT grid of 4 x 1 x 1 voxels of 1 cm, without a geometry around it.
void unit_grid() {
  kv::ct_header = {};
  kv::ct_header.ctdimx = 4;
  kv::ct_header.ctdimy = 1;
  kv::ct_header.ctdimz = 1;
  // The header sizes are in mm and the lengths below in cm, so the two must agree: 4 voxels * 10
  // mm = 4 cm.
  kv::ct_header.ctpxsize = 10;
  kv::ct_header.ctsldist = 10;
  kv::geo_ct_placement.ctlenx = 4;
  kv::geo_ct_placement.ctleny = 1;
  kv::geo_ct_placement.ctlenz = 1;
}

// Both CT tracers give the distance to the first voxel wall of this trace only: a trace that
// finds no wall never reports the wall of the trace before it.
TEST(CtVolume, FirstVoxelWallOfEachTrace) {
  unit_grid();
  kv::mesh_tracer tracer{};
  // Describes the same 4 x 1 x 1 cm grid a second time for the second tracer; the start corner
  // stays at 0 from the empty braces. Both descriptions must match or the shared expectations
  // fail.
  kv::score_geometry vox{};
  vox.type = kv::score_geo::voxel;
  vox.stop[0] = 4, vox.stop[1] = 1, vox.stop[2] = 1;
  vox.nbin[0] = 4, vox.nbin[1] = 1, vox.nbin[2] = 1;
  vox.uniform = 1;
  vox.tracer = &tracer;
  kv::_msh_tracer_setup(vox);
  // The global now points at a local variable and has to be reset before the test returns.
  kv::voxel_record = &vox;
  // In the second trace the top is reached after 0.5 / 0.8 = 0.625 cm, before the x wall at 0.5 /
  // 0.6 = 0.83 cm. The misses come right after a hit at 1.0 cm, so a distance left over from that
  // trace would show.
  struct trace {
    double p[3], u[3];
    int32_t hit;
    double dist;
  } traces[] = {
      {{0.25, 0.5, 0.5}, {1, 0, 0}, 1, 0.75},           // along an axis
      {{1.5, 0.5, 0.5}, {-0.6, 0, 0.8}, 1, 0.5 / 0.8},  // leaves through the top
      {{3.0, 0.5, 0.5}, {1, 0, 0}, 1, 1.0},             // the wall is 1 cm on
      {{4.0 - 5e-11, 0.5, 0.5}, {1, 0, 0}, 0, 0.0},     // too close to the far face
      {{5.0, 0.5, 0.5}, {1, 0, 0}, 0, 0.0},             // beyond the grid
      {{0.5, 0.5, 0.5}, {std::sqrt(0.5), std::sqrt(0.5), 0}, 1, std::sqrt(0.5)},
  };
  for (const trace& t : traces) {
    SCOPED_TRACE(t.p[0]);
    double x = t.p[0], y = t.p[1], z = t.p[2], u = t.u[0], v = t.u[1], w = t.u[2];
    // Starts at a value that is never expected, so the tracer has to set it on a miss too; dj
    // below does the same.
    int32_t hit = -1;
    const double d = kv::siddongmc(x, y, z, u, v, w, hit);
    EXPECT_EQ(hit, t.hit);
    EXPECT_NEAR(d, t.dist, 1e-6);
    double dj = -1;
    const int32_t hj = kv::kv_voxel_trace(x, y, z, u, v, w, dj);
    // The second tracer counts as a hit only with a nonzero return and a positive distance
    // together.
    EXPECT_EQ(hj != 0 && dj > 0, t.hit == 1);
    EXPECT_NEAR(dj, t.dist, 1e-6);
  }
  kv::voxel_record = nullptr;
  // The local tracer is not on the heap, so its contents are moved to a malloc block before being
  // released. The copy is shallow: both share what the setup allocated, and the local one must not
  // be used or released afterwards.
  auto* owned = static_cast<kv::mesh_tracer*>(std::malloc(sizeof(kv::mesh_tracer)));
  *owned = tracer;
  kv::_msh_tracer_free(owned);
}

}  // namespace
