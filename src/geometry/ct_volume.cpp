#include "geometry/ct_volume.hpp"

#include <sys/stat.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "geometry/neighbour_blocks.hpp"
#include "run/messages.hpp"
#include "run/paths.hpp"

namespace kv {

namespace {

// Upper Hounsfield bounds of the 24 tissue classes.
constexpr float class_upper[ct_classes] = {-950, -120, -83,  -53,  -23,  7,    18,   80,
                                           120,  200,  300,  400,  500,  600,  700,  800,
                                           900,  1000, 1100, 1200, 1300, 1400, 1500, 1600};

void set_text(char (&field)[ct_text_length], const std::string& value) {
  std::memset(field, ' ', ct_text_length);
  std::memcpy(field, value.data(), std::min<size_t>(value.size(), ct_text_length));
}

std::string trim(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  const auto b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

struct header_line {
  const std::string& file;
  long line;
  std::string value;  // rest of the line after the key's length

  [[noreturn]] void bad(const char* what, int status = ex::dataerr) const {
    kv_error(status, "CT header %s, line %ld: %s '%s'\n", file.c_str(), line, what,
             trim(value).c_str());
  }
  std::string word() const {
    std::string v = trim(value);
    if (!v.empty() && (v[0] == '\'' || v[0] == '"')) {
      const auto end = v.find(v[0], 1);
      return v.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    return v.substr(0, v.find_first_of(" \t,"));
  }
  int32_t integer() const {
    const std::string w = word();
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(w.c_str(), &end, 10);
    if (w.empty() || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX)
      bad("value is not an integer");
    return static_cast<int32_t>(v);
  }
  double real() const {
    std::string w = word();
    for (auto& ch : w)
      if (ch == 'd' || ch == 'D') ch = 'E';
    char* end = nullptr;
    const double v = std::strtod(w.c_str(), &end);
    if (w.empty() || *end != '\0') bad("value is not a number");
    return v;
  }
};

// A device or a pipe may never end: both CT files must be regular files.
void must_be_regular(const std::string& name) {
  struct stat st;
  if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    kv_error(ex::ioerr, "CT file %s is not a regular file\n", name.c_str());
}

// Reads one header line without its newline, keeping at most its first 1024 characters; false
// at the end of the file.
bool header_line_text(std::istream& in, std::string& text) {
  constexpr std::size_t kept = 1024;
  text.clear();
  bool any = false;
  for (int c; (c = in.get()) != std::char_traits<char>::eof();) {
    any = true;
    if (c == '\n') return true;
    if (text.size() < kept) text.push_back(static_cast<char>(c));
  }
  return any;
}

// The voxel size must be a positive finite length.
double voxel_size(const header_line& v) {
  const double x = v.real();
  if (!(x > 0.0 && std::isfinite(x))) v.bad("voxel size is not a positive number");
  return x;
}

// byte_order names: "aix" stores the most significant byte first, "vms" (and "x86") the least.
bool known_byte_order(const std::string& w) { return w == "aix" || w == "vms" || w == "x86"; }

void read_header(const std::string& name) {
  must_be_regular(name);
  kv_refuse_byte_order_mark(name.c_str());
  std::ifstream in(name);
  if (!in) kv_cannot_open(name.c_str(), errno, ex::ioerr);
  auto& h = ct_header;
  std::string text;
  long line = 0;
  int keys = 0;  // lines that set a header value
  while (header_line_text(in, text)) {
    ++line;
    const auto a = text.find_first_not_of(" \t\r");
    if (a == std::string::npos) continue;
    const std::string key = text.substr(a, text.find_first_of(" \t\r", a) - a);
    if (key.size() >= 1023) continue;
    const header_line v{name, line, text.substr(std::min(key.size(), text.size()))};
    if (key == "byte_order") {
      if (!known_byte_order(v.word())) v.bad("byte_order is not aix, vms or x86", ex::config);
      set_text(h.ctbtorder, v.word());
    } else if (key == "data_type")
      set_text(h.ctdttype, v.word());
    else if (key == "patient_name")
      set_text(h.ctbtname, v.word());
    else if (key == "primary_view")
      set_text(h.ctprimview, v.word());
    else if (key == "pixel_size")
      h.ctpxsize = voxel_size(v);
    else if (key == "slice_distance")
      h.ctsldist = voxel_size(v);
    else if (key == "num_bytes")
      h.ctnbytes = v.integer();
    else if (key == "slice_dimension")
      h.ctsldim = v.integer();
    else if (key == "slice_number")
      h.ctslnr = v.integer();
    else if (key == "xoffset")
      h.ctxoff = v.integer();
    else if (key == "dimx")
      h.ctdimx = v.integer();
    else if (key == "yoffset")
      h.ctyoff = v.integer();
    else if (key == "dimy")
      h.ctdimy = v.integer();
    else if (key == "zoffset")
      h.ctzoff = v.integer();
    else if (key == "dimz")
      h.ctdimz = v.integer();
    else
      continue;  // created_by, creation_info, modality, version, z_table and unknown keys
    ++keys;
  }
  // Without this check an empty header would be reported by its first default value.
  if (keys == 0)
    kv_error(ex::dataerr,
             "CT header %s holds none of the header keys (num_bytes, dimx, ...): it is empty or "
             "holds only comments.\n",
             name.c_str());
}

// Refuses header values the tracking cannot work with.
void check_header(const std::string& name) {
  const auto& h = ct_header;
  if (h.ctnbytes != 2)
    kv_error(ex::dataerr, "CT header %s: num_bytes %d is not supported (only 2)\n", name.c_str(),
             h.ctnbytes);
  if (h.ctdimx < 1 || h.ctdimy < 1 || h.ctdimz < 1)
    kv_error(ex::dataerr, "CT header %s: dimensions %d %d %d must all be positive\n", name.c_str(),
             h.ctdimx, h.ctdimy, h.ctdimz);
  if (!(h.ctpxsize > 0.0) || !(h.ctsldist > 0.0))
    kv_error(ex::dataerr, "CT header %s: pixel_size %g and slice_distance %g must be positive\n",
             name.c_str(), h.ctpxsize, h.ctsldist);
  // Each side of the cube must be a finite length: an infinite one leaves the voxel walls at
  // infinity and the tracking never reaches the next one.
  const double extent[3] = {h.ctdimx * h.ctpxsize, h.ctdimy * h.ctpxsize, h.ctdimz * h.ctsldist};
  for (int a = 0; a < 3; ++a)
    if (!std::isfinite(extent[a]))
      kv_error(ex::dataerr,
               "CT header %s: the cube's extent along %c, %d voxels of %g mm, is not finite\n",
               name.c_str(), "xyz"[a],
               a == 0   ? h.ctdimx
               : a == 1 ? h.ctdimy
                        : h.ctdimz,
               a == 2 ? h.ctsldist : h.ctpxsize);
  const long planes = static_cast<long>(h.ctdimx) + h.ctdimy + h.ctdimz + 3;
  if (planes > ct_plane_limit)
    kv_error(ex::config, "CT header %s: %ld voxel planes exceed the limit of %d\n", name.c_str(),
             planes, ct_plane_limit);
}

// Cube values of 10000 or more name a medium: 10001-10100 the user media, 11000 the vacuum.
bool valid_hu(int h) { return h < 10000 || (h >= 10001 && h <= 10100) || h == 11000; }

}  // namespace

int16_t hu2idx(int16_t& h) {
  if (h >= 10000) return static_cast<int16_t>(h - 10000);
  const int c = h < -1000 ? -1000 : (h > 1600 ? 1600 : h);
  const float hc = static_cast<float>(c);
  for (int i = 0; i < ct_classes; ++i)
    if (class_upper[i] >= hc) return static_cast<int16_t>(i + 1);
  return ct_classes;
}

float hu2wepl(int16_t& h) {
  const float x = static_cast<float>(h);
  if (h < -49) return (x * 0.001075f + 1.05f) * 1000.0f;
  return (x * 0.0004597f + 1.019f) * 1000.0f;
}

float hu2rho(int16_t& h) {
  if (h >= 10000) {
    if (h >= 10001 && h <= 10100) return geo_links::medium_density(h - 10000);
    return 0.0f;  // 11000 is the vacuum; other values are refused when the cube is read
  }
  const float x = static_cast<float>(h);
  if (h < -1000) return std::bit_cast<float>(0x3A9E9800u);
  if (h > 1600) return 1.9642f;
  if (h < -97) return x * 0.0010297f + 1.03091f;
  if (h <= 14) return x * std::bit_cast<float>(0x3A6A1838u) + 1.018f;
  if (h <= 23) return 1.03f;
  if (h <= 100) return x * 0.001169f + 1.003f;
  return x * 0.000592f + 1.017f;
}

void ctread(const char* name, int32_t& len) {
  auto& h = ct_header;
  h.ctloaded = 0;
  std::string base(name, static_cast<size_t>(std::max<int32_t>(len, 0)));
  base = base.substr(0, base.find_last_not_of(' ') + 1);
  const std::string hed = base + ".hed";
  kv_console("  Loading CT cube requested by VOX card...\n");
  // Checked before anything opens it: opening a pipe would wait for a writer.
  must_be_regular(hed);
  kv_file_must_exist(hed.c_str());
  kv_console("  Parsing %s\n", hed.c_str());
  read_header(hed);
  check_header(hed);

  const std::string ctx = base + ".ctx";
  kv_console("  Reading %s\n", ctx.c_str());
  must_be_regular(ctx);
  std::FILE* f = std::fopen(ctx.c_str(), "rb");
  if (f == nullptr) kv_cannot_open(ctx.c_str(), errno, ex::ioerr);
  const size_t n = static_cast<size_t>(h.ctdimx) * h.ctdimy * h.ctdimz;
  // The cube's size is checked before anything is allocated: a header alone could otherwise ask
  // for gigabytes.
  struct stat st;
  const size_t want = 2 * n;
  const size_t have = fstat(fileno(f), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
  if (have < want) {
    std::fclose(f);
    kv_error(ex::ioerr, "CT cube %s holds %zu bytes, but the header %s asks for %zu\n", ctx.c_str(),
             have, hed.c_str(), want);
  }
  if (have > want)
    kv_warning(
        "CT cube %s holds %zu bytes, more than the %zu of its header; the rest is not read\n",
        ctx.c_str(), have, want);
  std::vector<unsigned char> raw;
  try {
    raw.resize(2 * n);
    ct_arrays.cthu.resize(n);
    ct_arrays.ctwepl.resize(n);
    ct_arrays.ctidx.resize(n);
  } catch (const std::bad_alloc&) {
    std::fclose(f);
    kv_error_malloc("ctread() CT arrays");
  }
  const size_t got = std::fread(raw.data(), 1, raw.size(), f);
  std::fclose(f);
  if (got != raw.size())
    kv_error(ex::ioerr, "Could not read CT cube %s: %zu of %zu bytes present\n", ctx.c_str(), got,
             raw.size());
  const bool msb_first = std::string(h.ctbtorder, ct_text_length).find_last_not_of(' ') == 2 &&
                         std::strncmp(h.ctbtorder, "aix", 3) == 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned b0 = raw[2 * i], b1 = raw[2 * i + 1];
    int16_t hu = static_cast<int16_t>(msb_first ? (b0 << 8) | b1 : (b1 << 8) | b0);
    if (!valid_hu(hu))
      kv_error(ex::dataerr, "CT cube %s: voxel %zu holds the value %d, which names no medium\n",
               ctx.c_str(), i + 1, static_cast<int>(hu));
    ct_arrays.cthu[i] = hu;
    ct_arrays.ctwepl[i] = hu2wepl(hu);
    ct_arrays.ctidx[i] = hu2idx(hu);
  }
  h.ctloaded = 1;
}

}  // namespace kv
