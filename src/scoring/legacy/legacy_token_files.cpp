/*
 * Writes the accumulated sums of the fixed-column detectors, and maps computed from the geometry,
 * as files of a header followed by one page. Saving walks the detector table by number and picks a
 * path by type, while a map is sampled from the zones on request. Apart from SPC groups, both
 * routes end in _save_detector_file, which takes either a caller's array or the detector's own
 * stretch of the shared bin array. Those stretches lie back to back, so _detector_data,
 * _detector_length and the saving loop must agree on which detectors own storage.
 */
#include "scoring/legacy/legacy_token_files.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#include "geometry/ct_volume.hpp"
#include "geometry/geometry_blocks.hpp"
#include "geometry/zone_queries.hpp"
#include "run/beam_parameters.hpp"
#include "run/history_blocks.hpp"
#include "run/messages.hpp"
#include "scoring/legacy/detector_slots.hpp"
#include "scoring/legacy/detector_tables.hpp"
#include "scoring/legacy/unformatted_files.hpp"
#include "scoring/output/safe_save.hpp"
#include "scoring/output/token_file.hpp"
#include "transport/beam_source.hpp"

namespace kv {

namespace {

constexpr int64_t format_revision = 1;
constexpr uint64_t source_values_tag = 0xCB01;  // first of the 14 source values
constexpr uint64_t page_kind_tag = 0xDD00;
constexpr uint64_t page_bins_tag = 0xDD01;
constexpr uint64_t page_idet_tag =
    0xDD02;  // idet(idet_slot::particle) to idet(idet_slot::spatial_bins): 0xDD02 to 0xDD0B
constexpr uint64_t page_start_tag = 0xDD0C;
constexpr uint64_t page_stop_tag = 0xDD0D;
constexpr uint64_t page_det_tag =
    0xDD0E;  // det(det_slot::diff_low) to det(det_slot::threshold): 0xDD0E to 0xDD11

void put_f(std::FILE* f, uint64_t tag, double v) { wf(f, tag, &v, 1); }
void put_i(std::FILE* f, uint64_t tag, int64_t v) { wi(f, tag, &v, 1); }

// GEOMAP is told by the geometry name; the type slot of such a detector still says which quantity
// is mapped.
bool is_geomap(int32_t n) { return geotyp_is(n, "GEOMAP"); }

std::string kind_text(int32_t n) { return std::string(field_text(detector_tables.geotyp(n))); }

// The for statement has no increment because a step may cover more than one detector, so each
// branch must see that n moves on.
void save_legacy_detectors() {
  auto& t = detector_tables;
  for (int32_t n = 1; n <= t.ndet;) {
    const int32_t type = t.idet(idet_slot::type, n);
    if (type == score_type::spc) {
      // The group of an SPC is written as its SPC file.
      int64_t offset = _detector_data(n) + 1;
      // The offset counts from 1, whereas _detector_data counts from 0. There is no ++n on this
      // path: the loop relies on savespc to move n past the group.
      savespc(n, offset, primary_counts.iprim);
      continue;
    }
    if (is_geomap(n) || type == score_type::none) {
      ++n;
      continue;
    }
    if (type < 0) {
      kv_console_err("Invalid detector\n");
      ++n;
      continue;
    }
    // An auxiliary type takes two neighbouring detectors: n holds the numerators and n + 1 the
    // denominators. One file of ratios is written under n, and n += 2 keeps the denominators from
    // being saved by themselves.
    if (auxiliary_type(type) >= 0) {
      const int64_t len = _detector_length(n);
      const double* p = detector_bins.bin.data() + _detector_data(n);
      const double* r = detector_bins.bin.data() + _detector_data(n + 1);
      std::vector<double> ratio(static_cast<std::size_t>(len));
      // Bins with a zero denominator become 0 instead of infinity or NaN; sums 6 and 3 give 2.
      for (int64_t j = 0; j < len; ++j) ratio[j] = r[j] != 0.0 ? p[j] / r[j] : 0.0;
      _save_detector_file(n, ratio.data());
      n += 2;
      continue;
    }
    _save_detector_file(n, nullptr);
    ++n;
  }
}

void save_geomap(int32_t n) {
  auto& t = detector_tables;
  // The map has one value per spatial bin and no room for a differential axis, so exactly one
  // differential bin is required.
  if (t.idet(idet_slot::diff_bins, n) != 1) {
    kv_console_err("GEOMAP may not be differential: %i\n", t.idet(idet_slot::diff_bins, n));
    kv_exit_f(ex::config);
  }
  const int32_t nb[3] = {t.idet(idet_slot::bins_1, n), t.idet(idet_slot::bins_2, n),
                         t.idet(idet_slot::bins_3, n)};
  double w[3];
  for (long a = 0; a < 3; ++a) w[a] = (t.det(a + 4, n) - t.det(a + 1, n)) / nb[a];
  std::vector<double> map(static_cast<std::size_t>(nb[0]) * nb[1] * nb[2], 0.0);
  const int32_t type = t.idet(idet_slot::type, n);
  double u = 0.0, v = 0.0, dir = 1.0;
  std::size_t at = 0;
  // The first axis runs fastest, matching the element order of the mesh scorers: i + n1 (j - 1) +
  // n1 n2 (k - 1), less one here.
  for (int32_t iz = 0; iz < nb[2]; ++iz)
    for (int32_t iy = 0; iy < nb[1]; ++iy)
      for (int32_t ix = 0; ix < nb[0]; ++ix, ++at) {
        // Each bin is sampled at its centre only: with a low edge of -1 and a width of 0.5, the
        // first x is -0.75. A zone boundary inside a bin is therefore not resolved.
        double x = t.det(det_slot::low_1, n) + (ix + 0.5) * w[0];
        double y = t.det(det_slot::low_2, n) + (iy + 0.5) * w[1];
        double z = t.det(det_slot::low_3, n) + (iz + 0.5) * w[2];
        int32_t zone = 0;
        gzone(x, y, z, u, v, dir, zone);
        // Points without a valid zone keep the 0 the map was filled with.
        if (zone < 1) continue;
        if (type == score_type::zone) map[at] = zone;
        if (type == score_type::medium) map[at] = gzmedxyz(x, y, z, zone);
        if (type == score_type::rho) map[at] = gzrhoxyz(x, y, z, zone);
      }
  // The map is passed explicitly because a GEOMAP detector has no values in the shared bin array.
  _save_detector_file(n, map.data());
}

}  // namespace

// Sums the placeholders of the detectors before n, passing over those without storage. With 10
// placeholders, a GEOMAP and then 5 placeholders, detector 4 starts at 15.
int64_t _detector_data(int32_t n) {
  auto& t = detector_tables;
  int64_t at = 0;
  for (int32_t m = 1; m < n; ++m)
    if (!is_geomap(m) && t.idet(idet_slot::type, m) != score_type::none)
      at += t.idet(idet_slot::placeholders, m);
  return at;
}

// The first bin count is widened before multiplying, so the product of a large map is formed in 64
// bits.
int64_t _detector_length(int32_t n) {
  auto& t = detector_tables;
  if (is_geomap(n))
    return static_cast<int64_t>(t.idet(idet_slot::bins_1, n)) * t.idet(idet_slot::bins_2, n) *
           t.idet(idet_slot::bins_3, n);
  return t.idet(idet_slot::type, n) != score_type::none ? t.idet(idet_slot::placeholders, n) : 0;
}

void _save_legacy_header(std::FILE* f, int32_t n) {
  const auto& b = beam_parameters;
  write_token_file_start(f);
  write_token_identity(f, format_revision);
  put_f(f, tag::deltae, b.deltae);
  put_f(f, tag::demin, b.demin);
  put_f(f, tag::neutrlcut, b.neutrlcut);
  put_f(f, tag::target_dose, b.target_dose);
  put_i(f, tag::stragg, b.stragg);
  put_i(f, tag::mscat, b.mscat);
  const int32_t words[] = {b.nucre,  b.emtrans, b.beam_word11, b.neutrfast, b.beam_word13,
                           b.apcorr, b.ioffset, b.bmodmc,      b.bmodtrans, b.bmod_zone};
  // Tags follow the position in words, counting up from tag::nucre; inserting or reordering an
  // entry changes the tag of those after it.
  for (uint64_t k = 0; k < std::size(words); ++k) put_i(f, tag::nucre + k, words[k]);
  put_i(f, tag::dose_particles, b.dose_particles);
  put_i(f, tag::source_jpart, beam_source.jpartsrc);
  for (long k = 1; k <= 14; ++k)
    put_f(f, source_values_tag + static_cast<uint64_t>(k - 1), beam_source.srcvals(k));
  put_i(f, tag::primaries_simulated, history_counters.numtre);
  // The CT tokens are present only when a CT is loaded, so a reader must accept a header without
  // them.
  if (ct_header.ctloaded != 0) {
    const auto& c = geo_ct_placement;
    const double angles[2] = {c.cang, c.gang};
    const double iso[3] = {c.icntx, c.icnty, c.icntz};
    const double len[3] = {c.ctlenx, c.ctleny, c.ctlenz};
    wf(f, tag::ct_angles, angles, 2);
    wf(f, tag::ct_isocentre, iso, 3);
    wf(f, tag::ct_lengths, len, 3);
  }
  write_token_string(f, tag::est_name, kind_text(n).c_str());
}

// A null data pointer selects the detector's own sums, which are checked against the size of bin.
// A caller's array is not checked and must hold _detector_length(n) values.
void _save_page(std::FILE* f, int32_t n, const double* data) {
  auto& t = detector_tables;
  const int64_t len = _detector_length(n);
  if (!data) {
    if (static_cast<std::size_t>(_detector_data(n) + len) > detector_bins.bin.size()) {
      kv_console_err("error: _save_page(): no data found in this detector %i\n", n);
      return;
    }
    data = detector_bins.bin.data() + _detector_data(n);
  }
  write_token_string(f, page_kind_tag, kind_text(n).c_str());
  // Three values are read from one address, which relies on the three bin counts being adjacent in
  // the column; the low and high limits below are read likewise.
  write_token_int(f, page_bins_tag, &t.idet(idet_slot::bins_1, n), 3);
  // Slot 4 gets 0xDD02 and slot 13 gets 0xDD0B. A further slot would collide with page_start_tag,
  // so the tags must be rearranged before idet_slots grows.
  for (long s = 4; s <= idet_slots; ++s)
    put_i(f, page_idet_tag + static_cast<uint64_t>(s - 4), t.idet(s, n));
  wf(f, page_start_tag, &t.det(det_slot::low_1, n), 3);
  wf(f, page_stop_tag, &t.det(det_slot::high_1, n), 3);
  for (long s = 7; s <= det_slots; ++s)
    put_f(f, page_det_tag + static_cast<uint64_t>(s - 7), t.det(s, n));
  wf(f, tag::page_data, data, static_cast<uint64_t>(len));
}

void _save_detector_file(int32_t n, const double* data) {
  const std::string path(field_text(detector_tables.detfile(n)));
  kv_console("   Saving detector file: %s\n", path.c_str());
  safe_save out(path);
  _save_legacy_header(out.file(), n);
  put_i(out.file(), tag::est_pages_legacy, 1);
  _save_page(out.file(), n, data);
  // The commit comes last, after the header, page count and page have been written.
  out.commit();
}

int32_t kv_legacy_save_f() {
  save_legacy_detectors();
  // The log tells after which history and by which writer the detectors were saved.
  kv_log("   Saved detectors after primary " + std::to_string(primary_counts.iprim) +
         " (kv_legacy_save_f)");
  return 1;
}

void savegeomap2(const int32_t& n) {
  if (n < 1) kv_err("Bad detector in savegeomap2.", ex::software);
  save_geomap(n);
}

void _write_int_token_repeated(std::FILE* f, uint64_t tag, int32_t value, uint64_t count) {
  const std::vector<int64_t> values(count, value);
  wi(f, tag, values.data(), count);
}

// Widening keeps the single-precision rounding: 0.1f is written as about 0.100000001, not as the
// double 0.1.
void _write_float_token_repeated(std::FILE* f, uint64_t tag, float value, uint64_t count) {
  const std::vector<double> values(count, static_cast<double>(value));
  wf(f, tag, values.data(), count);
}

}  // namespace kv
