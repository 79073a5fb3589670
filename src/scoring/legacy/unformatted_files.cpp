/*
 * Saves the accumulated detector bins to binary files, either as sequential records for one
 * detector or as a stream of tagged records for one SPC group. savedet walks the detector entries
 * in order, carrying an entry number and an offset from 1 into the shared bin array; the two must
 * advance together, or later detectors are written from the wrong bins. savespc advances both
 * itself through its references, while saveres works on the spans it is handed. Both writers go
 * through unit_file, which fills a temporary file and has to be committed last.
 */
#include "scoring/legacy/unformatted_files.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "media/media_tables.hpp"
#include "recio/formatted_write.hpp"
#include "recio/list_directed.hpp"
#include "recio/units.hpp"
#include "run/beam_parameters.hpp"
#include "run/file_units.hpp"
#include "run/messages.hpp"
#include "run/particles.hpp"
#include "run/text_utils.hpp"
#include "scoring/legacy/beam_projectile.hpp"
#include "scoring/legacy/detector_slots.hpp"
#include "scoring/legacy/detector_tables.hpp"
#include "scoring/legacy/spc_grid.hpp"
#include "scoring/output/safe_save.hpp"

namespace kv {

namespace {

using recio::io_status;

constexpr int spc_text_length = 80;      // bytes of the SPC text records
constexpr int spc_name_length = 8;       // bytes of the projectile name
constexpr int32_t last_element_z = 100;  // element symbols stand for Z = 1 to 100

// One file written on unit 73 into the temporary file of a safe save, renamed when complete.
class unit_file {
 public:
  // The unit is opened on the temporary path, so save_ has to exist before the body runs. The unit
  // number is fixed: finish one unit_file before starting the next.
  unit_file(const std::string& path, recio::file_access access) : save_(path) {
    recio::open_options o;
    o.status = recio::file_status::replace;
    o.form = recio::file_form::unformatted;
    o.access = access;
    check(recio::open_unit(unit_detector_file, save_.temp_path(), o));
  }
  // A failed status drops the unit and the temporary file before the error is reported. The result
  // of std::remove is ignored, since closing with remove may already have deleted the file.
  void check(const io_status& st) {
    if (st.ok()) return;
    recio::close_unit(unit_detector_file, recio::close_mode::remove);
    std::remove(save_.temp_path().c_str());
    kv_error(ex::ioerr, "Could not save '%s': %s; the previous file is kept.\n",
             save_.path().c_str(), st.message.c_str());
  }
  void record(const recio::record_packer& p) { check(p.write(unit_detector_file)); }
  // One SPC record: tag, payload length and payload.
  void tagged(int32_t tag, const void* payload, std::size_t bytes) {
    // The length counts the payload without these 8 bytes: five edges under tag 17 give {17, 40}.
    // Being an int32_t, it limits a payload to less than 2 GiB.
    const int32_t head[2] = {tag, static_cast<int32_t>(bytes)};
    check(recio::write_stream(unit_detector_file, head, sizeof head));
    check(recio::write_stream(unit_detector_file, payload, bytes));
  }
  // The raw bytes of v are written, so its type fixes the record length: int64_t{0} gives 8 bytes
  // where a plain 0 would give 4.
  template <class T>
  void tagged_value(int32_t tag, const T& v) {
    tagged(tag, &v, sizeof v);
  }
  void tagged_text(int32_t tag, std::string_view text, std::size_t width) {
    // Longer text is cut at width, shorter text is filled with NULs: "H2O" at width 80 is 3
    // letters and 77 NULs.
    std::string field(width, '\0');
    std::copy_n(text.begin(), std::min(text.size(), width), field.begin());
    tagged(tag, field.data(), width);
  }
  void commit() {
    // Closing comes first so that an error reported by the close stops the save before the
    // previous file is replaced.
    check(recio::close_unit(unit_detector_file));
    save_.commit();
  }

 private:
  safe_save save_;
};

double per_primary(double v, int32_t primaries) {
  // No primaries, nothing to normalise to: the spectra are written as zeros.
  return primaries > 0 ? v / primaries : 0.0;
}

// The projectile name of the SPC file: A as "(I2.1,A2)" with the element symbol, trailing
// blanks as NULs.
std::string projectile_name(int32_t z, int32_t a) {
  // A charge outside the element range keeps the blank symbol, which is stripped below and leaves
  // the mass number alone.
  std::string symbol = "  ";
  if (z >= 1 && z <= last_element_z) {
    const element_symbol& s = element_table.symb(z);
    symbol.assign(s.data(), 2);
  }
  // The mass is right-aligned in two columns, so mass 4 with symbol He gives " 4He" and the
  // leading blank stays. The blanks stripped from the end become NULs when tagged_text pads the
  // field.
  std::string name = recio::format("(I2.1,A2)", a, symbol);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// Records 13 to 20 of species detector m at depth step d; data are the detector's values.
void spcbin(unit_file& out, long m, int32_t d, const double* data, int32_t primaries,
            bool first_species) {
  auto& t = detector_tables;
  // The sign of diff_bins selects the bin spacing further down; its magnitude is the number of
  // bins.
  const int32_t ne = std::abs(t.idet(idet_slot::diff_bins, m));
  const double emin = t.det(det_slot::diff_low, m), emax = t.det(det_slot::diff_high, m);
  const int64_t spatial = t.idet(idet_slot::spatial_bins, m);
  // Depth runs fastest in the data: with 100 spatial bins, e = 2 and d = 3 read data[102].
  auto value = [&](int32_t e) { return data[(e - 1) * spatial + d - 1]; };

  const int32_t z = t.idet(idet_slot::z, m), a = iz2a(z);
  recio::record_packer za;
  za.put(static_cast<double>(z)).put(static_cast<double>(a)).put(z).put(a);
  out.tagged(13, za.bytes().data(), za.bytes().size());
  double total = 0.0;
  for (int32_t e = 1; e <= ne; ++e) total += value(e);
  out.tagged_value(14, per_primary(total, primaries));
  out.tagged_value(15, int64_t{0});
  out.tagged_value(16, static_cast<int64_t>(ne));

  // ne bins need ne + 1 edges. A positive diff_bins spaces them evenly, so 0 to 100 in 4 bins
  // gives 0, 25, 50, 75, 100; otherwise bin2log places them.
  std::vector<double> edges(static_cast<std::size_t>(ne) + 1);
  for (int32_t i = 0; i <= ne; ++i)
    edges[i] = t.idet(idet_slot::diff_bins, m) < 1 ? bin2log(i, emin, emax, ne)
                                                   : emin + i * (emax - emin) / ne;
  // Later species write a 0 under tag 18 instead of edges, so the first species' edges are the
  // only ones in a depth step.
  if (first_species)
    out.tagged(17, edges.data(), edges.size() * sizeof(double));
  else
    out.tagged_value(18, int64_t{0});

  // The spectrum is divided by the bin width, the running sum is not. Values 10 and 30 from 100
  // primaries in bins 25 wide give a spectrum of 0.004, 0.012 and running sums 0, 0.1, 0.4; the
  // last agrees with record 14.
  std::vector<double> spectrum(static_cast<std::size_t>(ne)), running(edges.size(), 0.0);
  for (int32_t e = 1; e <= ne; ++e) {
    spectrum[e - 1] = per_primary(value(e), primaries) / (edges[e] - edges[e - 1]);
    running[e] = running[e - 1] + per_primary(value(e), primaries);
  }
  out.tagged(19, spectrum.data(), spectrum.size() * sizeof(double));
  out.tagged(20, running.data(), running.size() * sizeof(double));
}

std::string spc_date() {
  char text[64] = {};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
  return text;
}

}  // namespace

int32_t iz2a(const int32_t& z) {
  if (z < 1 || z >= static_cast<int32_t>(isotope_max_z)) return 0;
  return static_cast<int32_t>(kv_isotope_default(static_cast<unsigned>(z)).a);
}

double getpeak(std::span<const double> det, std::span<const int32_t> idet,
               std::span<const double> curve) {
  // Index 0 stands when the curve is empty or holds no comparable value, which yields the centre
  // of the first bin.
  std::size_t best = 0;
  double top = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < curve.size(); ++i)
    if (curve[i] > top) {  // false for a value that is not a number
      top = curve[i];
      best = i;
    }
  // The half bin moves from the upper edge to the centre: best = 4 with 100 bins from 0 to 10
  // gives 4.5 * 0.1 = 0.45.
  return det[index_of(det_slot::low_3)] +
         (static_cast<double>(best + 1) - 0.5) *
             (det[index_of(det_slot::high_3)] - det[index_of(det_slot::low_3)]) /
             idet[index_of(idet_slot::bins_3)];
}

void saveres(std::span<const double> det, std::span<const int32_t> idet,
             std::span<const double> data, std::span<const char> filename, const int32_t& primaries,
             std::span<const char> geotyp) {
  const std::string path(field_text(filename));
  kv_info(recio::free_list().t("  Saving detector file: ").t(path).str());
  // The first factor is widened so the product is formed in std::size_t; diff_bins may be
  // negative, hence the abs.
  const std::size_t count = static_cast<std::size_t>(idet[index_of(idet_slot::bins_1)]) *
                            idet[index_of(idet_slot::bins_2)] * idet[index_of(idet_slot::bins_3)] *
                            std::abs(idet[index_of(idet_slot::diff_bins)]);
  // This comes before unit_file is constructed, so a size mismatch is reported before any file is
  // opened.
  if (data.size() < count)
    kv_error(ex::software, "saveres: %zu values for the %zu bins of '%s'\n", data.size(), count,
             path.c_str());
  unit_file out(path, recio::file_access::sequential);
  const std::string_view kind(geotyp.data(), std::min<std::size_t>(geotyp.size(), geotyp_length));
  out.record(recio::record_packer().put_text(kind, geotyp_length));
  out.record(recio::record_packer().put(primaries));
  // These two records exist for this kind only, so a reader must look at the first record to know
  // where the detector columns begin.
  if (field_text(geotyp) == "VOXSCORE") {
    out.record(recio::record_packer().put(beam_parameters.target_dose));
    out.record(recio::record_packer().put(beam_parameters.dose_particles));
  }
  recio::record_packer d, i, v;
  for (std::size_t s = 0; s < 8; ++s) d.put(det[s]);
  for (std::size_t s = 0; s < 11; ++s) i.put(idet[s]);
  // Values go out as stored, not divided by primaries; that count has its own record above.
  for (std::size_t k = 0; k < count; ++k) v.put(data[k]);
  out.record(d);
  out.record(i);
  out.record(v);
  out.commit();
}

void savespc(int32_t& n, int64_t& offset, const int32_t& primaries) {
  auto& t = detector_tables;
  auto& bin = detector_bins.bin;
  const std::string path(field_text(t.detfile(n)));
  kv_info(recio::free_list().t("  Saving SPC file: ").t(path).str());
  unit_file out(path, recio::file_access::stream);
  out.tagged_text(1, "SPCI", spc_text_length);
  out.tagged_text(2, "19980704", spc_text_length);
  out.tagged_text(3, spc_date(), spc_text_length);
  out.tagged_text(4, "H2O", spc_text_length);
  const beam_projectile beam = beam_projectile_now();
  out.tagged_text(5, projectile_name(beam.z, iz2a(beam.z)), spc_name_length);
  out.tagged_value(6, beam.energy_per_nucleon);

  // A group is its entry, the depth-dose curve and then h species: entered with n = 4 and h = 3,
  // the curve is 5, the species are 6 to 8, and n leaves as 9.
  const long dd = n + 1;  // the depth-dose curve
  const int32_t nz_dose = t.idet(idet_slot::bins_3, dd);
  const std::span<const double> curve(bin.data() + (offset - 1), static_cast<std::size_t>(nz_dose));
  out.tagged_value(7, getpeak(det_column(dd), idet_column(dd), curve));
  out.tagged_value(8, 1.0);
  offset += nz_dose;
  n += 2;

  // From here n is the first species and offset its first bin. Without species the file ends after
  // a zero step count.
  const int32_t h = spc_species();
  const int32_t steps = h > 0 ? t.idet(idet_slot::bins_3, n) : 0;
  out.tagged_value(9, static_cast<int64_t>(steps));
  // The bins are stored species by species but the file runs depth by depth, so each species'
  // start is kept: sizes of 600 give 0, 600, 1200.
  std::vector<int64_t> first(static_cast<std::size_t>(h), 0);  // data of each species in bin
  for (int32_t s = 1; s < h; ++s)
    first[s] = first[s - 1] + t.idet(idet_slot::placeholders, n + s - 1);
  for (int32_t d = 1; d <= steps; ++d) {
    out.tagged_value(10, t.zgrid(d, n));
    out.tagged_value(11, 1.0);
    out.tagged_value(12, static_cast<int64_t>(h));
    for (int32_t s = 0; s < h; ++s)
      spcbin(out, n + s, d, bin.data() + (offset - 1 + first[s]), primaries, s == 0);
  }
  // The first species' size is taken h times, so the species of a group must have equal bin
  // counts. This must precede the change of n, which still indexes that species.
  if (h > 0)
    offset += static_cast<int64_t>(std::abs(t.idet(idet_slot::diff_bins, n))) *
              t.idet(idet_slot::bins_3, n) * h;
  n += h;
  out.commit();
}

void savedet(const int32_t& primaries) {
  auto& t = detector_tables;
  auto& b = detector_bins;
  std::fill(b.bin2.begin(), b.bin2.end(), 0.0);
  int64_t offset = 1;
  for (int32_t n = 1; n <= t.ndet;) {
    const int32_t type = t.idet(idet_slot::type, n);
    if (type == score_type::spc) {
      savespc(n, offset, primaries);
    } else if (geotyp_is(n, "GEOMAP")) {
      // No bins are skipped for this kind, so offset stays put.
      ++n;
    } else if (type == score_type::none) {
      // Nothing is written, but the entry's bins still have to be stepped over.
      offset += t.idet(idet_slot::placeholders, n);
      ++n;
    } else if (auxiliary_type(type) >= 0) {
      // The g sums of entry n are followed by the g divisors of entry n + 1: with offset 101 and g
      // = 50, the first quotient is bin[100] / bin[150]. A zero divisor gives 0. The result goes
      // to bin2, leaving the accumulated bins unchanged.
      const int32_t g = t.idet(idet_slot::placeholders, n);
      for (int32_t i = 1; i <= g; ++i) {
        const double r = b.bin[offset + g + i - 2];
        b.bin2[i - 1] = r != 0.0 ? b.bin[offset + i - 2] / r : 0.0;
      }
      saveres(det_column(n), idet_column(n), std::span<const double>(b.bin2.data(), g),
              t.detfile(n), primaries, t.geotyp(n));
      offset += t.idet(idet_slot::placeholders, n) + t.idet(idet_slot::placeholders, n + 1);
      n += 2;
    } else {
      saveres(
          det_column(n), idet_column(n),
          std::span<const double>(b.bin.data() + (offset - 1), t.idet(idet_slot::placeholders, n)),
          t.detfile(n), primaries, t.geotyp(n));
      offset += t.idet(idet_slot::placeholders, n);
      ++n;
    }
  }
  // The log tells after which history and by which writer the detectors were saved.
  kv_log("   Saved detectors after primary " + std::to_string(primaries) + " (savedet)");
}

}  // namespace kv
