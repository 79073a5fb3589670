/*
 * Expands an SPC detector into a run of consecutive detectors with their depth boundaries, and
 * samples the geometry for map detectors. The expansion copies the card's columns, then writes a
 * depth-dose member and one fragment member per charge into the columns that follow, handing each
 * finished column to idetmem with the running total nplace. Fragment members get either boundaries
 * scaled by the particle range, which is interpolated from the range table when no depth parameter
 * is given, or uniform ones. The map is separate from this: it works on the columns passed to it,
 * looks up the geometry at each cell centre and hands the result to saveres.
 */
#include "scoring/legacy/spc_grid.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "geometry/zone_queries.hpp"
#include "media/media_tables.hpp"
#include "media/range_tables.hpp"
#include "media/table_lookups.hpp"
#include "recio/list_directed.hpp"
#include "run/messages.hpp"
#include "run/particle_kinds.hpp"
#include "scoring/legacy/beam_projectile.hpp"
#include "scoring/legacy/detector_slots.hpp"
#include "scoring/legacy/detector_tables.hpp"
#include "scoring/legacy/unformatted_files.hpp"
#include "transport/beam_source.hpp"

namespace kv {

namespace {

using recio::free_list;

// Depths of the SPC grid in units of the range: dense around the Bragg peak, up to twice the
// range.
constexpr double grid_fractions[spc_grid_fractions] = {
    0.05,   0.10,  0.15,   0.20,  0.25,  0.30,  0.35,  0.40,  0.45,  0.50,  0.55,  0.60,
    0.65,   0.70,  0.75,   0.80,  0.81,  0.82,  0.83,  0.84,  0.85,  0.86,  0.87,  0.88,
    0.89,   0.90,  0.91,   0.92,  0.93,  0.94,  0.95,  0.955, 0.96,  0.965, 0.97,  0.975,
    0.98,   0.985, 0.99,   0.991, 0.992, 0.993, 0.994, 0.995, 0.996, 0.997, 0.998, 0.999,
    0.9995, 1.0,   1.0005, 1.001, 1.002, 1.003, 1.004, 1.005, 1.006, 1.007, 1.008, 1.009,
    1.010,  1.012, 1.014,  1.016, 1.018, 1.020, 1.025, 1.03,  1.04,  1.05,  1.06,  1.07,
    1.08,   1.09,  1.10,   1.2,   1.5,   1.999, 2.0};

constexpr int32_t depth_dose_type = score_type::energy;
// In the step scoring this type counts 1 per crossing and is not divided by a volume.
constexpr int32_t fragment_type = score_type::crossflu;

// Uniform boundaries of a fragment detector's own depth bins, so that its SPC depths are those
// the mesh scorer bins by.
void uniform_grid(long m, const std::string& where) {
  auto& t = detector_tables;
  const int32_t nz = t.idet(idet_slot::bins_3, m);
  // nz bins need nz + 1 boundaries, so the test is on the number of boundaries while the message
  // speaks of bins.
  if (nz + 1 > max_depth_boundaries)
    kv_err("In " + where + ": an SPC detector has at most " +
               std::to_string(max_depth_boundaries - 1) + " depth bins, not " + std::to_string(nz),
           ex::config);
  const double z0 = t.det(det_slot::low_3, m),
               dz = (t.det(det_slot::high_3, m) - t.det(det_slot::low_3, m)) / nz;
  // Each boundary is computed from z0 rather than from the one before, so rounding does not build
  // up. Five bins from 0 to 10 give the six boundaries 0, 2, 4, 6, 8 and 10.
  for (int32_t i = 0; i <= nz; ++i) t.zgrid(i + 1, m) = z0 + i * dz;
}

}  // namespace

// Overwrites the columns after n, one for the depth dose and one per charge. With n = 4 and
// spc_species() = 6, the entry stays at 4, the depth dose goes to 5 and the fragments to 6 to 11,
// and n is left at 11.
void setupspc(int32_t& n, const double& r, const std::string& where) {
  auto& t = detector_tables;
  if (t.det(det_slot::low_3, n) != 0.0) kv_err("DMSHZ/DCYLZ must start in Zmin=0.0", ex::config);
  double copy[det_slots];
  for (long s = 0; s < det_slots; ++s) copy[s] = t.det(s + 1, n);
  const geotyp_text kind = t.geotyp(n);
  const detfile_text file = t.detfile(n);
  const std::string k(field_text(kind));
  int32_t templ[idet_slots];
  // Members have a single bin in the first two directions and resolve depth only; the other slots
  // come from the card.
  templ[0] = templ[1] = 1;
  for (long s = 3; s <= idet_slots; ++s) templ[s - 1] = t.idet(s, n);
  // Must come after the template is taken: the entry is left without bins, while the members still
  // receive the card's values.
  for (long s : {1, 2, 3, 9, 12, 13}) t.idet(s, n) = 0;

  // Writes the whole column of m, so anything that differs from the card has to be set after this
  // call. The keyword field is blanked first because g may be shorter than it.
  auto fill = [&](long m, std::string_view g) {
    for (long s = 1; s <= idet_slots; ++s) t.idet(s, m) = templ[s - 1];
    for (long s = 1; s <= det_slots; ++s) t.det(s, m) = copy[s - 1];
    std::fill(t.geotyp(m).begin(), t.geotyp(m).end(), ' ');
    std::copy(g.begin(), g.end(), t.geotyp(m).begin());
    // The group is written as one SPC file; its members carry the SPC's name.
    t.detfile(m) = file;
  };

  // The depth-dose member takes the plain keyword, without the leading D, and so has no
  // differential axis. It keeps the card's own number of depth bins.
  ++n;
  if (k == "DMSHZ" || k == "DMSH")
    fill(n, "MSH");
  else if (k == "DCYLZ" || k == "DCYL")
    fill(n, "CYL");
  else
    kv_err(free_list()
               .t("SETUPSPC() called, ")
               .t("but estimator is neither DMSHZ or DCYLZ:")
               .t(k)
               .str(),
           ex::software);
  t.idet(idet_slot::particle, n) = any_particle;
  t.idet(idet_slot::type, n) = depth_dose_type;
  t.idet(idet_slot::diff_bins, n) = 1;
  idetmem(idet_column(n), t.nplace);

  const int32_t h = spc_species();
  for (int32_t z = 1; z <= h; ++z) {
    ++n;
    if (k == "DMSHZ" || k == "DMSH")
      fill(n, k);
    else if (k == "DCYL")
      fill(n, "DCYL");
    else if (k == "DCYLZ")
      kv_err("DCYLZ is not supported. Use DMSHZ instead.", ex::unavailable);
    else
      kv_err(free_list().t("Unexpected estimator in SPCSETUP()").t(k).str(), ex::software);
    // With this selection the step scoring compares charge and mass number instead of the particle
    // kind, so alphas are also counted, under charge 2. The wildcard mass number below sums the
    // isotopes of a charge.
    t.idet(idet_slot::particle, n) = kind_heavy_ion;
    t.idet(idet_slot::type, n) = fragment_type;
    t.idet(idet_slot::z, n) = z;
    t.idet(idet_slot::a, n) = any_mass_number;
    if (k == "DMSHZ") {
      double range = r;
      // The negated test treats a NaN like a missing depth parameter.
      if (!(range > 0.0)) {
        // Without a depth parameter the grid is scaled by the range of the beam particle.
        const beam_projectile b = beam_projectile_now();
        // The kind is checked before it is used as an index; a row below 1 means that there is no
        // range table to read.
        const int32_t row = b.jpart >= kind_neutron && b.jpart <= num_particle_kinds
                                ? particle_codes.lpartz(b.jpart)
                                : -1;
        if (row < 1)
          kv_err("In " + where +
                     ": the SPC detector needs its depth parameter (the range in cm) in "
                     "columns 41-50 of its differential card.",
                 ex::config);
        range = rion(row, b.energy_per_nucleon);
      }
      std::span<double> zg(&t.zgrid(1, n), max_depth_boundaries);
      // tripgrid also rewrites the number of depth bins and the upper depth in this column, so it
      // has to run before idetmem.
      tripgrid(zg, det_column(n), idet_column(n), range);
    } else {
      uniform_grid(n, where);
    }
    idetmem(idet_column(n), t.nplace);
  }
}

// A positive r is used as it is; otherwise the range comes from the source particle and its
// energy. The zgrid span must hold 80 values.
void tripgrid(std::span<double> zgrid, std::span<double> det, std::span<int32_t> idet,
              const double& r) {
  double range = r;
  if (!(range > 0.0)) {
    const int32_t j = beam_source.jpartsrc;
    const int32_t row =
        j >= kind_neutron && j <= num_particle_kinds ? particle_codes.lpartz(j) : -1;
    if (row < 1)
      kv_err("SPC depth grid: no depth parameter and no source particle with a range table",
             ex::config);
    range = rion(row, static_cast<double>(beam_source.srcvals(8)));
  }
  const double z0 = det[index_of(det_slot::low_3)];
  zgrid[0] = z0;
  // For z0 = 0 and a range of 20 cm the boundaries run 0, 1, 2 and so on up to 40 cm.
  for (int i = 0; i < spc_grid_fractions; ++i) zgrid[i + 1] = z0 + range * grid_fractions[i];
  idet[index_of(idet_slot::bins_3)] = spc_depth_steps;
  // Keeps the upper depth equal to boundary number bins_3, where the point scorer's search ends.
  det[index_of(det_slot::high_3)] = zgrid[spc_depth_steps - 1];
}

double rion(const int32_t& row, const double& e) {
  const double* x = ranmac.tr.data();
  const double* y = &ranmac.ranmac(1, row, 1);
  const int32_t n = ranmac.ntr;
  int32_t lo = 0, hi = 0;
  searchdp(e, x, n, lo, hi);
  // Normally the nodes are lo, lo + 1 and lo + 2. In the last interval they move down one so that
  // the third stays in the table: with n = 100 and hi = 100 they are 98, 99 and 100.
  const int32_t i = hi >= n ? n - 2 : lo;  // first of the three nodes, from 1
  const double x1 = x[i - 1], x2 = x[i], x3 = x[i + 1];
  // The parabola through the three nodes in Lagrange form: at e = x1 the last two terms vanish and
  // the first gives y[i - 1]. The table needs at least three distinct energies.
  return y[i - 1] * (e - x2) * (e - x3) / ((x1 - x2) * (x1 - x3)) +
         y[i] * (e - x1) * (e - x3) / ((x2 - x1) * (x2 - x3)) +
         y[i + 1] * (e - x1) * (e - x2) / ((x3 - x1) * (x3 - x2));
}

void geomap(std::span<double> det, std::span<int32_t> idet, std::span<const char> dettyp,
            std::span<const char> detfile, std::span<const char> geotyp) {
  const int32_t nx = idet[index_of(idet_slot::bins_1)], ny = idet[index_of(idet_slot::bins_2)],
                nz = idet[index_of(idet_slot::bins_3)];
  // The product starts in size_t so that large maps do not overflow 32 bits; abs is needed because
  // the number of differential bins may be negative.
  const std::size_t count =
      static_cast<std::size_t>(nx) * ny * nz * std::abs(idet[index_of(idet_slot::diff_bins)]);
  std::vector<double> map;
  try {
    map.assign(count, 0.0);
  } catch (const std::bad_alloc&) {
    kv_error(ex::unavailable, "Error allocating %lu bytes", count * sizeof(double));
  }
  const std::string_view type = field_text(dettyp);
  // An unrecognised keyword gives -1, which matches none of the tests in the loop, so the map
  // stays zero.
  idet[index_of(idet_slot::type)] = type == "ZONE"     ? score_type::zone
                                    : type == "MEDIUM" ? score_type::medium
                                    : type == "RHO"    ? score_type::rho
                                                       : -1;
  const double w[3] = {(det[index_of(det_slot::high_1)] - det[index_of(det_slot::low_1)]) / nx,
                       (det[index_of(det_slot::high_2)] - det[index_of(det_slot::low_2)]) / ny,
                       (det[index_of(det_slot::high_3)] - det[index_of(det_slot::low_3)]) / nz};
  double u = 0.0, v = 0.0, dir = 1.0;
  for (int32_t k = 1; k <= nz; ++k)
    for (int32_t j = 1; j <= ny; ++j)
      for (int32_t i = 1; i <= nx; ++i) {
        // Only the centre of a cell is looked up: five cells from 0 to 10 are sampled at 1, 3, 5,
        // 7 and 9. Finer structure inside a cell does not show in the map.
        double x = det[index_of(det_slot::low_1)] + (i - 0.5) * w[0],
               y = det[index_of(det_slot::low_2)] + (j - 0.5) * w[1],
               z = det[index_of(det_slot::low_3)] + (k - 0.5) * w[2];
        int32_t zone = 0;
        gzone(x, y, z, u, v, dir, zone);
        // A centre that lies in no zone keeps the zero from the allocation.
        if (zone <= 0) continue;
        double value = 0.0;
        if (idet[index_of(idet_slot::type)] == score_type::zone) value = zone;
        if (idet[index_of(idet_slot::type)] == score_type::medium) value = gzmedxyz(x, y, z, zone);
        if (idet[index_of(idet_slot::type)] == score_type::rho) value = gzrhoxyz(x, y, z, zone);
        map[(i - 1) + static_cast<std::size_t>(nx) *
                          ((j - 1) + static_cast<std::size_t>(ny) * (k - 1))] = value;
      }
  const int32_t none = 0;
  saveres(det, idet, map, detfile, none, geotyp);
}

}  // namespace kv
