// The CT volume: header and cube reader, Hounsfield-unit conversions.
#pragma once

#include <cstdint>
#include <vector>

namespace kv {

constexpr int ct_text_length = 128;
constexpr int ct_classes = 24;
constexpr int ct_plane_limit = 20000;  // planes of the three axes the CT tracers can hold

struct ct_header_block {
  char ctprimview[ct_text_length];  // primary_view
  char ctdttype[ct_text_length];    // data_type
  char ctbtorder[ct_text_length];   // byte_order; "aix" = most significant byte first
  char ctbtname[ct_text_length];    // patient_name
  double ctpxsize;                  // mm, voxel size in x and y
  double ctsldist;                  // mm, voxel size in z
  int32_t ctnbytes;                 // bytes per voxel
  int32_t ctsldim;
  int32_t ctslnr;
  int32_t ctxoff;
  int32_t ctdimx;  // voxels along x
  int32_t ctyoff;
  int32_t ctdimy;  // voxels along y
  int32_t ctzoff;
  int32_t ctdimz;    // voxels along z
  int32_t ctloaded;  // 1 once the cube is read and converted
};
inline ct_header_block ct_header;

// Per-voxel arrays of the cube, x fastest; voxel number n (from 1) is element n - 1.
struct ct_arrays_block {
  std::vector<float> ctwepl;   // relative stopping power times 1000
  std::vector<int16_t> cthu;   // Hounsfield value as read
  std::vector<int16_t> ctidx;  // tissue class 1-24, or the medium number for values >= 10000
};
inline ct_arrays_block ct_arrays;

// Reads name.hed and name.ctx (name holds the directory already); ends the run on any fault.
void ctread(const char* name, int32_t& len);

int16_t hu2idx(int16_t& h);
float hu2wepl(int16_t& h);
float hu2rho(int16_t& h);

}  // namespace kv
