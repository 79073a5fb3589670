// Scoring of steps, points and the fragments of a history into the fixed-column detectors:
// particle selection, the value of each scoring type, the differential bin and the geometry.
#include <cmath>
#include <string>

#include "geometry/geometry_blocks.hpp"
#include "geometry/zone_queries.hpp"
#include "media/media_tables.hpp"
#include "media/straggling.hpp"
#include "media/table_lookups.hpp"
#include "recio/fortran.hpp"
#include "recio/list_directed.hpp"
#include "run/beam_parameters.hpp"
#include "run/constants.hpp"
#include "run/messages.hpp"
#include "run/particle_kinds.hpp"
#include "run/particles.hpp"
#include "run/text_utils.hpp"
#include "scoring/legacy/detector_slots.hpp"
#include "scoring/legacy/detector_tables.hpp"
#include "scoring/legacy/legacy_scoring.hpp"
#include "scoring/response/response_models.hpp"
#include "transport/particle_tree.hpp"
#include "transport/scoring_services.hpp"
#include "transport/tree/fragment_rows.hpp"

namespace kv {

namespace {

// Pions cross the bridge with energies per u; these turn them into energies per pion mass
// for the differential ENERGY axis (single-precision constants).
constexpr double charged_pion_factor = static_cast<double>(charged_pion_mass_per_u_single);
constexpr double neutral_pion_factor = static_cast<double>(neutral_pion_mass_per_u_single);

using recio::free_list;

// The shape on which scoring branches, without the differential prefix: MSH and DMSH are both msh.
enum class geo { msh, mshz, cyl, zone, plane, voxscore, trace, geomap, unknown };

struct detector_kind {
  geo g;
  bool differential;  // the keyword begins with D
  bool depth_window;  // DMSHZ and DCYLZ: the differential window also bounds Tmid
};

// DMSHZ gives mshz with both flags set, MSHZ gives mshz with neither. The last three keywords are
// matched whole, so a D in front of them gives unknown. An unknown keyword is no error here; it
// ends the run only once a particle would be scored in it.
detector_kind decode_kind(const geotyp_text& text) {
  const std::string_view k = field_text(text);
  const bool d = !k.empty() && k[0] == 'D';
  const std::string_view base = d ? k.substr(1) : k;
  detector_kind r{geo::unknown, d, d && (base == "MSHZ" || base == "CYLZ")};
  if (base == "MSH")
    r.g = geo::msh;
  else if (base == "MSHZ")
    r.g = geo::mshz;
  else if (base == "CYL")
    r.g = geo::cyl;
  else if (base == "ZONE")
    r.g = geo::zone;
  else if (base == "PLANE")
    r.g = geo::plane;
  else if (!d && k == "VOXSCORE")
    r.g = geo::voxscore;
  else if (!d && k == "TRACE")
    r.g = geo::trace;
  else if (!d && k == "GEOMAP")
    r.g = geo::geomap;
  return r;
}

// The kind of each detector, decoded again only when its keyword changes.
struct kind_cache_entry {
  geotyp_text text{};
  detector_kind kind{geo::unknown, false, false};
  bool filled = false;
};
// Indexed by detector number from 1, so entry 0 is unused.
kind_cache_entry kind_cache[max_detectors + 1];

// The stored text is compared on each call, so a keyword rewritten in the table, as setupspc does,
// takes effect at the next step. n must lie between 1 and max_detectors.
detector_kind kind_of(long n) {
  kind_cache_entry& c = kind_cache[n];
  const geotyp_text& text = detector_tables.geotyp(n);
  if (!c.filled || c.text != text) {
    c.text = text;
    c.kind = decode_kind(text);
    c.filled = true;
  }
  return c.kind;
}

// Decided by whether the kind has a row in the stopping tables, not by its charge number. Kinds
// outside the table count as uncharged, and the range test keeps them from being used as an index.
bool charged(int32_t jpart) {
  return jpart >= kind_neutron && jpart <= num_particle_kinds && particle_codes.lpartz(jpart) != -1;
}

// Charge and nucleon number of the particle itself: the light ions and the neutron by their
// kind, heavy ions from the transport's projectile words, the rest from the particle table.
traced_particle own_identity(int32_t jpart) {
  switch (jpart) {
    case kind_neutron:
      return {jpart, 0.0f, 1.0f};
    case kind_deuteron:
      return {jpart, 1.0f, 2.0f};
    case kind_triton:
      return {jpart, 1.0f, 3.0f};
    case kind_helium3:
      return {jpart, 2.0f, 3.0f};
    case kind_alpha:
      return {jpart, 2.0f, 4.0f};
    case kind_heavy_ion:
      // Correct only while projectile_az describes this ion. prepscr takes a copy at the start of
      // a step, and scoreline works with that copy.
      return {jpart, projectile_az.zproj, projectile_az.aproj};
    default:
      break;
  }
  if (jpart < kind_neutron || jpart > num_particle_kinds) return {jpart, 0.0f, 0.0f};
  return {jpart, static_cast<float>(kv_particle_z(jpart, 0)),
          static_cast<float>(kv_particle_a(jpart, 0))};
}

// A fragment handed over by the walk after a history: its own charge, nucleon number and
// weight, which the point scorer uses instead of those of the moving particle.
struct fragment_in_hand {
  // True only during the scorepoint call that scorefrag makes for a row.
  bool active = false;
  float z = 0.0f, a = 0.0f;
  double weight = 0.0;
};
fragment_in_hand fragment;

// The identity of the particle of the prepared step.
traced_particle moving{};

// The charge must match exactly; only the mass number has a wildcard.
bool heavy_ion_test(long n, const traced_particle& who) {
  const auto& t = detector_tables;
  return static_cast<float>(t.idet(idet_slot::z, n)) == who.z &&
         (static_cast<float>(t.idet(idet_slot::a, n)) == who.a ||
          t.idet(idet_slot::a, n) == any_mass_number);
}

// Particle selection of detector n; pion_rule lets DMSHZ and DCYLZ proton detectors take
// pions and antiprotons (steps only).
bool accepted(long n, const traced_particle& who, bool pion_rule) {
  const int32_t sel = detector_tables.idet(idet_slot::particle, n);
  if (sel == any_particle) return true;
  // Comes before the comparison of kinds, so a heavy-ion detector selects by charge and mass
  // number alone: set to charge 2 and any mass number, it takes helium-3 and alphas, and a heavy
  // ion of another charge is refused.
  if (sel == kind_heavy_ion) return heavy_ion_test(n, who);
  if (sel == who.jpart) return true;
  return pion_rule && sel == kind_proton &&
         (is_charged_pion(who.jpart) || who.jpart == kind_pi_zero || who.jpart == kind_antiproton);
}

det_view det_of(long n) { return {&detector_tables.det(det_slot::low_1, n), det_slots}; }
idet_view idet_of(long n) { return {&detector_tables.idet(idet_slot::bins_1, n), idet_slots}; }
det_view zgrid_of(long n) { return {&detector_tables.zgrid(1, n), max_depth_boundaries}; }
// offset counts from 1 over the accumulators of all detectors. The view points into the shared
// array, so what a scorer adds through it is stored at once.
bin_view bins_at(long offset, long count) {
  return {detector_bins.bin.data() + (offset - 1), count};
}
std::string file_of(long n) { return std::string(field_text(detector_tables.detfile(n))); }

// Ends the run when detector n's placeholders from offset lie beyond the accumulators.
void check_room(long n, long offset) {
  const auto& t = detector_tables;
  // end is one past the detector's last placeholder: offset 101 with 50 placeholders uses 101 to
  // 150, end is 151, and nplace must be at least 150.
  const long end = offset + t.idet(idet_slot::placeholders, n);
  if (t.nplace >= end - 1) return;
  kv_err(free_list()
             .t("Scoring array larger than memory allocated.")
             .t(" MEM = ")
             .i8(t.nplace)
             .t("N=")
             .i(end)
             .str(),
         ex::software);
}

// The differential bin (0-based) of x on detector n's axis, or -1 outside the window.
long differential_bin(long n, double x) {
  // Both ends of the window are included. With lo = 0, hi = 10 and five bins, x = 3 gives bin 1,
  // and x = 10 gives 5, which the last line folds into bin 4. A negative number of bins selects
  // logarithmic bins through log2bin.
  const auto& t = detector_tables;
  const double lo = t.det(det_slot::diff_low, n), hi = t.det(det_slot::diff_high, n);
  if (x < lo || x > hi) return -1;
  const int32_t m = t.idet(idet_slot::diff_bins, n);
  long k;
  if (m > 0) {
    k = fort::int_((x - lo) * m / (hi - lo));
  } else {
    k = log2bin(x, lo, hi, -m);
  }
  const long count = std::abs(m);
  return k >= count ? count - 1 : k;
}

// The quantities of one step that the detectors share, computed once before the loop over them. t
// at the start of the step and the loss de are per nucleon, so a * de is the total energy lost.
struct step_values {
  double a, de, t, len;
  double tmid, e;  // MeV per nucleon, MeV
  double rho;      // g/cm3 in medsc, 0 in vacuum
  traced_particle who;
};

// Evaluated at the energy in the middle of the step. The result is per unit density, so callers
// multiply by rho to get energy per length.
double stopping(const step_values& sv, int32_t medium) {
  const int32_t z = fort::int_(sv.who.z), a = fort::int_(sv.who.a);
  return kv_mdedx_wrap(sv.e, legacy_step.jpsc, medium, z, a);
}

// The values weighted by the stopping power of charged particles in matter (LET-weighted
// fluence, dose-weighted and track-weighted LET, Q); false skips the detector.
// type, medium and q (charged) are the detector's type and the step's medium and charge, as
// step_value has them.
bool let_value(int32_t type, long n, int32_t medium, bool q, const step_values& sv, double& value,
               int32_t& per_volume) {
  const auto& t = detector_tables;
  switch (type) {
    // A negative slot means the medium of the step; any other value fixes the medium whose
    // stopping power is used. The density in the value remains that of the step's medium.
    case score_type::letflu: {
      const int32_t m =
          t.idet(idet_slot::letflu_medium, n) < 0 ? medium : t.idet(idet_slot::letflu_medium, n);
      if (!q || sv.de == 0.0 || m == vacuum_medium) return false;
      value = stopping(sv, m) * sv.len * sv.rho;
      return true;
    }
    case score_type::dlet:
      if (!q || sv.de == 0.0 || medium == vacuum_medium) return false;
      // LET weighted by the energy lost in the step. That product is already a sum over energy, so
      // it is not divided by the bin volume.
      value = sv.a * sv.de * stopping(sv, medium) * sv.rho;
      per_volume = 0;
      return true;
    case score_type::tlet:
      if (!q || !(sv.de > 0.0) || medium == vacuum_medium) return false;
      value = stopping(sv, medium) * sv.len * sv.rho;
      return true;
    case score_type::q: {
      if (!q || !(sv.de > 0.0) || medium == vacuum_medium) return false;
      // The square of the charge over the energy per nucleon, weighted by the energy lost per
      // density. A zero density or energy gives 0 instead of a division by zero.
      const double z = sv.who.z, denominator = sv.rho * sv.tmid;
      value = denominator > 0.0 ? z * z / denominator * sv.de * sv.a : 0.0;
      per_volume = 0;
      return true;
    }
    default:
      return false;
  }
}

// Value and flags of detector n for a step; false skips the detector.
bool step_value(long n, const step_values& sv, double& value, int32_t& crossing,
                int32_t& per_volume) {
  const auto& t = detector_tables;
  const int32_t medium = legacy_step.medsc, jpart = legacy_step.jpsc;
  const bool q = charged(jpart);
  crossing = 0;
  per_volume = 1;
  const int32_t type = t.idet(idet_slot::type, n);
  switch (type) {
    case score_type::none:
    case score_type::zone:
    case score_type::medium:
    case score_type::rho:
      value = 0.0;
      per_volume = 0;
      return true;
    case score_type::energy:
      value = sv.a * sv.de;
      per_volume = 0;
      return true;
    case score_type::fluence:
      value = sv.len;
      return true;
    case score_type::crossflu:
      value = 1.0;
      crossing = 1;
      per_volume = 0;
      return true;
    case score_type::letflu:
    case score_type::dlet:
    case score_type::tlet:
    case score_type::q:
      return let_value(type, n, medium, q, sv, value, per_volume);
    case score_type::dose:
    case score_type::ddd:
      // Energy over density here and the division by volume in the geometry scorer together make
      // energy per mass. In vacuum the value is 0.
      value = sv.rho > 0.0 ? sv.a * sv.de / sv.rho : 0.0;
      return true;
    case score_type::avg_energy:
      value = sv.len * sv.tmid;
      return true;
    case score_type::avg_beta: {
      // g is one plus the kinetic energy over the rest mass, and the root gives the speed relative
      // to light. A kinetic energy equal to the rest mass gives g = 2 and 0.866, weighted by path
      // length.
      const double g = sv.e / rmass(jpart) + 1.0;
      value = sv.len * std::sqrt(1.0 - 1.0 / (g * g));
      return true;
    }
    // The entry of an SPC group takes no values itself; the members that setupspc writes after it
    // do the scoring.
    case score_type::spc:
      return false;
    case score_type::material:
      value = medium * sv.len;
      return true;
    case score_type::alanine:
      // The dose of the step times the relative efficiency at its middle energy per nucleon.
      value = sv.rho > 0.0 ? realanine(sv.tmid, jpart) * sv.a * sv.de / sv.rho : 0.0;
      return true;
    case score_type::counter:
      value = 1.0;
      per_volume = 0;
      return true;
    case score_type::pet:
      // Counts 1 where a positron emitter uses up its remaining energy in this step, and 0 for
      // every other step.
      value = sv.t - sv.de <= 0.0 && petiso(fort::int_(sv.who.a), fort::int_(sv.who.z)) ? 1.0 : 0.0;
      per_volume = 0;
      return true;
    // The energy lost times the energy lost per length, taken from the step itself and not from
    // the stopping tables: 2 MeV over 0.5 cm gives 2 * 4 = 8.
    case score_type::dletg:
      // A step of no length has no LET to weight.
      value = sv.len > 0.0 ? (sv.a * sv.de) * (sv.a * sv.de) / sv.len : 0.0;
      per_volume = 0;
      return true;
    case score_type::tletg:
      // Path length times energy lost per length, in which the length cancels.
      value = sv.a * sv.de;
      return true;
    case score_type::flu_char:
      if (!q) return false;
      value = sv.len;
      return true;
    case score_type::flu_neut:
      if (q) return false;
      value = sv.len;
      return true;
    case score_type::mevneq:
      if (jpart > kind_pi_zero) return false;  // the damage tables of n, p and the pions
      value = kv_niel_f(sv.e, jpart) * sv.len;
      return true;
    default:
      // Types above the last known one end the run, while other values without a case, such as -1,
      // are skipped silently.
      if (t.idet(idet_slot::type, n) > score_type::mevneq)
        kv_err("SCORELINE(): Score type unsupported.", ex::software);
      return false;
  }
}

// The differential variable of detector n for a step; false skips the detector.
bool step_differential(long n, const step_values& sv, double& x) {
  const auto& t = detector_tables;
  const auto& s = legacy_step;
  switch (t.idet(idet_slot::diff_variable, n)) {
    case diff_variable::energy:
      // Energies per nucleon go on the axis as they are; only pions are rescaled.
      x = sv.tmid;
      if (is_charged_pion(s.jpsc)) x *= charged_pion_factor;
      if (s.jpsc == kind_pi_zero) x *= neutral_pion_factor;
      return true;
    case diff_variable::let:
      if (!charged(s.jpsc) || sv.de == 0.0 || s.medsc == vacuum_medium) return false;
      x = stopping(sv, s.medsc) * sv.rho;
      return true;
    case diff_variable::angle: {
      double r, cta, sfa, cfa, ct, sf, cf, st;
      // The direction combined with that of the step is read from the upper-corner slots, where a
      // plane detector keeps its normal. The step's angles must already be in legacy_step, from
      // prepscr or the neutron branch of scoreline.
      decarsdp({t.det(det_slot::high_1, n), t.det(det_slot::high_2, n), t.det(det_slot::high_3, n)},
               r, cta, sfa, cfa);
      subrotdp(cta, sfa, cfa, s.cts, s.sfs, s.cfs, ct, sf, cf, st);
      x = static_cast<double>(fatan2(static_cast<float>(st), static_cast<float>(ct)));
      return true;
    }
    default:
      kv_err(free_list()
                 .t("Differential bin type ")
                 .i(t.idet(idet_slot::diff_variable, n))
                 .t(" unsupported")
                 .str(),
             ex::software);
  }
}

[[noreturn]] void unknown_step_geometry(long n) {
  const auto& t = detector_tables;
  kv_err(free_list()
             .t("UNKNOWN DETECTOR GEOMETRY ")
             .t(field_text(t.geotyp(n)))
             .t(" IN DETECTOR ")
             .i(n)
             .t(" STOPPING")
             .i(t.idet(idet_slot::type, n))
             .str(),
         ex::software);
}

}  // namespace

// Must run before scoreline. x0 stays at this start for the whole prepared step, while xe moves on
// with each scored piece; setting both here makes the first piece begin at x0. Medium, kind,
// identity and direction are kept for those later calls.
void prepscr(const int32_t& medium, const double& x, const double& y, const double& z,
             const int32_t& jpart) {
  auto& s = legacy_step;
  s.medsc = medium;
  s.jpsc = jpart;
  moving = own_identity(jpart);
  const auto& c = step_direction.cxs;
  double r;
  decarsdp({c(1), c(2), c(3)}, r, s.cts, s.sfs, s.cfs);
  s.xe(1) = s.x0(1) = x;
  s.xe(2) = s.x0(2) = y;
  s.xe(3) = s.x0(3) = z;
}

// Takes a direction given relative to the current flight direction and returns it in fixed axes as
// a unit vector.
void muldi3(const double& u, const double& v, const double& w, double& cx, double& cy, double& cz) {
  const auto& c = step_direction.cxs;
  double r, ct0, sf0, cf0, ct1, sf1, cf1, ct, sf, cf, st;
  decarsdp({c(1), c(2), c(3)}, r, ct0, sf0, cf0);
  kv_vect3 d{u, v, w};
  // A null vector has no direction to convert, so it stands for no deflection, and the result is
  // then the flight direction itself.
  if (u == 0.0 && v == 0.0 && w == 0.0) d = {0.0, 0.0, 1.0};
  decarsdp(d, r, ct1, sf1, cf1);
  subrotdp(ct0, sf0, cf0, ct1, sf1, cf1, ct, sf, cf, st);
  cx = st * cf;
  cy = st * sf;
  cz = ct;
}

// Fills the start and end of the piece and its shared values, then walks through the detectors.
// For each one it applies window, threshold and particle selection, computes the value, picks the
// differential bin and passes the weighted value to the scorer of its geometry. A detector that
// fails a test is left without touching its bins.
void scoreline(const double& a, const double& de, const double& t, const double& len,
               const double& disp, const double& u, const double& v, const double& w) {
  auto& s = legacy_step;
  const auto& tb = detector_tables;
  const int32_t nmed = gdatap.nmed;
  // The density at the current position relative to the tabulated one. A zone at 1.2 g/cm3 in a
  // medium tabulated at 1.0 gives 1.2, which scales the tabulated density further down.
  const float rhorel = nmed >= 1 && nmed <= max_media ? gzrhocurpos() / medium_tables.rhomed(nmed)
                                                      : 1.0f;  // vacuum, or outside every zone
  // Neutrons take position and direction straight from the geometry block and not from the
  // prepared step.
  if (s.jpsc == kind_neutron) {
    double r;
    for (long k = 1; k <= 3; ++k) {
      s.xs(k) = gdatap.x(k);
      s.xe(k) = gdatap.x(k) + disp * gdatap.cx(k);
    }
    decarsdp({gdatap.cx(1), gdatap.cx(2), gdatap.cx(3)}, r, s.cts, s.sfs, s.cfs);
    projectile_az.aproj = 1.0f;
    projectile_az.zproj = 0.0f;
  } else {
    double c[3];
    muldi3(u, v, w, c[0], c[1], c[2]);
    // Each piece starts where the last one ended, while disp is measured from x0. In straight
    // flight, calls with disp 0.3 and then 1.0 score the pieces 0 to 0.3 and 0.3 to 1.0.
    for (long k = 1; k <= 3; ++k) {
      s.xs(k) = s.xe(k);
      s.xe(k) = s.x0(k) + disp * c[k - 1];
    }
  }
  step_values sv{a, de, t, len, t - de / 2.0, 0.0, 0.0, {}};
  // With a = 12, t = 100 and de = 10, the middle energy is 95 per nucleon and e is 1140 MeV.
  sv.e = a > 1.0 ? sv.tmid * a : sv.tmid;
  if (is_light_ion(s.jpsc)) {
    const traced_particle ion = own_identity(s.jpsc);
    projectile_az.aproj = ion.a;
    projectile_az.zproj = ion.z;
  }
  // Outside the table of media rho keeps its 0, which the types that divide by density test for.
  if (s.medsc >= 1 && s.medsc <= max_media)
    sv.rho = static_cast<double>(rhorel * medium_tables.rhomed(s.medsc));
  sv.who = s.jpsc == kind_neutron ? own_identity(kind_neutron) : moving;
  const double weight = working_particle.wp(8);

  long offset = 1;
  for (long n = 1; n <= tb.ndet; ++n) {
    const detector_kind k = kind_of(n);
    if (k.g == geo::geomap) continue;  // maps are never scored and own no placeholders
    const long here = offset;
    // Has to advance before any of the tests below can skip the detector, or those after it would
    // score into the wrong bins. Detectors with 100 and 50 placeholders start at 1 and 101, and
    // the next one at 151. scorepoint must walk in the same way.
    offset += tb.idet(idet_slot::placeholders, n);
    if (k.depth_window &&
        (sv.tmid < tb.det(det_slot::diff_low, n) || sv.tmid > tb.det(det_slot::diff_high, n)))
      continue;
    // The threshold is compared with the energy per nucleon at the start of the step.
    if (tb.det(det_slot::threshold, n) > t) continue;
    if (!accepted(n, sv.who, k.depth_window)) continue;
    double value = 0.0;
    int32_t crossing = 0, per_volume = 0;
    if (!step_value(n, sv, value, crossing, per_volume)) continue;
    long at = here;
    if (k.differential) {
      double x = 0.0;
      if (!step_differential(n, sv, x)) continue;
      const long bin = differential_bin(n, x);
      if (bin < 0) continue;
      // Each differential bin owns a full set of spatial bins. With 1000 spatial bins,
      // differential bin 2 starts 2000 places after the detector's first.
      at += bin * tb.idet(idet_slot::spatial_bins, n);
    }
    if (k.g == geo::unknown) unknown_step_geometry(n);
    if (k.g == geo::trace) {
      // The trace gets its record before the weight is applied. In this mode the position passed
      // is replaced by the two ends of the piece.
      tracescr(t, de, static_cast<int32_t>(n), file_of(n), 1, s.x0(1), s.x0(2), s.x0(3), sv.who);
      continue;
    }
    if (tb.idet(idet_slot::spatial_bins, n) == 0) continue;  // owns no placeholders
    // Tests the detector's whole block from its beginning, so it holds for whichever differential
    // bin was chosen.
    check_room(n, here);
    value *= weight;
    const bin_view bins = bins_at(at, tb.idet(idet_slot::spatial_bins, n));
    switch (k.g) {
      case geo::msh:
        mshscrline(det_of(n), idet_of(n), bins, value, crossing, per_volume);
        break;
      case geo::mshz:
        mshscrline2(det_of(n), idet_of(n), bins, zgrid_of(n), value, crossing, per_volume);
        break;
      case geo::cyl:
        cylscrline(det_of(n), idet_of(n), bins, value, crossing, per_volume);
        break;
      case geo::zone:
        // Uses the current zone of the geometry block; a zone detector takes no volume flag.
        zonescrline(idet_of(n), bins, value, gdatap.nzonc);
        break;
      case geo::plane:
        planescrline(det_of(n), idet_of(n), bins, value);
        break;
      case geo::voxscore:
        voxscoreline(det_of(n), idet_of(n), bins, value, crossing, per_volume);
        break;
      default:
        break;
    }
  }
}

// Scores energy left at a single point. Only energy, dose, crossing, Q and none have a value here;
// detectors of other types, differential detectors and planes are passed over.
void scorepoint(const double& x, const double& y, const double& z, const double& e,
                const int32_t& jpart, const int32_t& zone) {
  const auto& s = legacy_step;
  const auto& tb = detector_tables;
  if (s.medsc == 0) return;  // no step has been prepared yet
  // Medium and density are those of the point's zone, for every type alike.
  // The zone queries take their words by non-const reference.
  double px = x, py = y, pz = z;
  int32_t in_zone = zone;
  const int32_t medium = gzmed(in_zone);
  const bool matter = medium != vacuum_medium && medium != 0;
  const double rho = matter ? static_cast<double>(gzrhoxyz(px, py, pz, in_zone)) : 0.0;
  traced_particle who = own_identity(jpart);
  double weight = working_particle.wp(8);
  // The identity from the particle kind alone does not give a fragment's own charge, mass and
  // weight, so those in hand replace it.
  if (fragment.active) {
    who.z = fragment.z;
    who.a = fragment.a;
    weight = fragment.weight;
  }
  // Never below 1, so that particles without a nucleon number can be divided by it.
  const double nucleons = who.a >= 1.0f ? static_cast<double>(who.a) : 1.0;

  long offset = 1;
  for (long n = 1; n <= tb.ndet; ++n) {
    const detector_kind k = kind_of(n);
    if (k.g == geo::geomap) continue;
    const long here = offset;
    offset += tb.idet(idet_slot::placeholders, n);
    // The threshold is per nucleon, e is the total energy. With mass number 12 and a threshold of
    // 0.1 it becomes 1.2, and a point of 5 MeV scores the 3.8 above it.
    const double thr = static_cast<double>(who.a) * tb.det(det_slot::threshold, n);
    if (thr > e) continue;
    double value = 0.0;
    int32_t per_volume = 0;
    switch (tb.idet(idet_slot::type, n)) {
      case score_type::energy:
        value = e - thr;
        break;
      case score_type::dose:
        // A dose: the energy per mass of the bin, as a step adds it.
        value = rho > 0.0 ? (e - thr) / rho : 0.0;
        per_volume = 1;
        break;
      case score_type::crossflu:
        value = 1.0;
        break;
      case score_type::q: {
        if (!charged(jpart) || !matter) continue;
        const double zz = who.z, denominator = rho * e / nucleons;
        value = denominator > 0.0 ? zz * zz / denominator * (e - thr) : 0.0;
        break;
      }
      case score_type::none:
        value = 0.0;
        break;
      default:
        continue;
    }
    if (k.differential) continue;
    if (!accepted(n, who, false)) continue;
    if (k.g == geo::trace) {
      // A particle that ends here leaves all it has, so its energy per nucleon is written both as
      // energy and as loss.
      tracescr(e / nucleons, e / nucleons, static_cast<int32_t>(n), file_of(n), 2, x, y, z, who);
      continue;
    }
    if (k.g == geo::plane) continue;
    if (k.g == geo::unknown) kv_err("UNKNOWN DETECTOR GEOMETRY. STOPPING", ex::software);
    if (tb.idet(idet_slot::spatial_bins, n) == 0) continue;
    check_room(n, here);
    value *= weight;
    const bin_view bins = bins_at(here, tb.idet(idet_slot::spatial_bins, n));
    switch (k.g) {
      case geo::cyl:
        cylscrpoint(det_of(n), idet_of(n), bins, x, y, z, value, per_volume);
        break;
      case geo::msh:
        mshscrpoint(det_of(n), idet_of(n), bins, x, y, z, value, per_volume);
        break;
      case geo::mshz:
        mshzscrpoint(det_of(n), idet_of(n), bins, zgrid_of(n), x, y, z, value);
        break;
      case geo::voxscore:
        voxscrpoint(det_of(n), idet_of(n), bins, x, y, z, value, per_volume);
        break;
      case geo::zone:
        // The zone is the one handed in with the point, not the current zone of the geometry
        // block.
        zonescrline(idet_of(n), bins, value, zone);
        break;
      default:
        break;
    }
  }
}

// Columns 1 to 3 of a row hold the position, 4 and 5 the mass number and charge, 7 the weight and
// 8 to 10 the momentum. Each fragment is scored as a point with its whole kinetic energy.
void scorefrag() {
  for_each_fragment_row([&](int32_t r) {
    const int32_t z = fort::int_(tree(5, r)), a = fort::int_(tree(4, r));
    // Leaves only this row; the walk goes on with the next one.
    if (z == 0 || a == 0) return;
    int32_t jpart = kv_particle_jpart_f(z, a);
    const double m = kv_isotope_mass_mev_f(z, a);
    double pos[3] = {tree(1, r), tree(2, r), tree(3, r)};
    const double p[3] = {tree(8, r), tree(9, r), tree(10, r)};
    const double pm = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    double dir[3] = {0.0, 0.0, 0.0};
    // A fragment at rest keeps a zero direction instead of being divided by zero.
    if (pm > 0.0)
      for (int k = 0; k < 3; ++k) dir[k] = p[k] / pm;
    int32_t zone = 0;
    gzone(pos[0], pos[1], pos[2], dir[0], dir[1], dir[2], zone);
    // The kinetic energy in single precision; the weight goes with the fragment.
    double e = static_cast<double>(static_cast<float>(std::sqrt(m * m + pm * pm) - m));
    // Set just before the call and switched off right after it, so that other calls of scorepoint
    // use the weight of the moving particle.
    fragment = {true, static_cast<float>(z), static_cast<float>(a), tree(7, r)};
    scorepoint(pos[0], pos[1], pos[2], e, jpart, zone);
    fragment.active = false;
  });
  // A trace file ends with a complete history, should the run be killed during the next one.
  flush_trace_file();
}

// The mass number comes first. (11, 6) is true and (12, 6) false, and charges without an entry are
// false.
bool petiso(const int32_t& a, const int32_t& z) {
  // Mass numbers of the positron emitters per charge, first and last (B to Ca).
  struct range {
    int32_t z, first, last;
  };
  static constexpr range emitters[] = {
      {5, 8, 8},    {6, 9, 11},   {7, 12, 13},  {8, 13, 15},  {9, 17, 18},  {10, 17, 19},
      {11, 19, 22}, {12, 20, 23}, {13, 23, 26}, {14, 25, 27}, {15, 28, 30}, {16, 29, 31},
      {17, 32, 34}, {18, 33, 35}, {19, 36, 38}, {20, 37, 39},
  };
  for (const range& r : emitters)
    if (r.z == z) return a >= r.first && a <= r.last;
  return false;
}

double realanine(const double& e, const int32_t& jpart) {
  // log10 of the efficiency as a polynomial in log10 of the energy per nucleon, per charge
  // (single-precision coefficients, constant term first).
  static constexpr float coefficients[6][7] = {
      {-0.11157f, 0.20489f, -0.17707f, 0.10375f, -0.041892f, 0.0099014f, -0.0009912f},
      {-0.3078f, 0.34219f, -0.13186f, 0.098529f, -0.1059f, 0.045992f, -0.0065743f},
      {-0.41578f, 0.3092f, -0.074314f, 0.14397f, -0.1506f, 0.055563f, -0.0069034f},
      {-0.45724f, 0.28374f, -0.15943f, 0.23361f, -0.13681f, 0.028907f, -0.0016492f},
      {-0.48919f, 0.27817f, -0.21775f, 0.27529f, -0.12609f, 0.017352f, 0.00025007f},
      {-0.51196f, 0.28205f, -0.25975f, 0.295f, -0.12248f, 0.015699f, 0.00019709f},
  };
  // Static, so the notice appears once per run, at the first call.
  static bool first_call = true;
  if (first_call) {
    first_call = false;
    kv_info(free_list()
                .t(" Congratulations! ")
                .t("You are using the Hansen & Olsen response ")
                .t("model for alanine detectors in ion beams.")
                .str());
    kv_info(" Please cite the publication of this response model with results obtained with it.");
  }
  int32_t c;
  switch (jpart) {
    case kind_proton:
    case kind_pi_minus:
    case kind_pi_plus:
    case kind_antiproton:
    case kind_k_minus:
    case kind_k_plus:
    case kind_deuteron:
    case kind_triton:
      c = 1;
      break;
    case kind_helium3:
    case kind_alpha:
      c = 2;
      break;
    case kind_heavy_ion:
      // Reads the charge from projectile_az, which has to describe the ion of the current step.
      c = fort::int_(projectile_az.zproj);
      break;
    default:
      return 1.0;
  }
  if (e <= 0.0) return 1.0;
  // The polynomial is used only between about 0.093 and 1000 MeV per nucleon; above that the
  // efficiency is 1, below it 0.3. These limits come before the charge test, so a slow ion of
  // charge above 6 also gets 0.3.
  const double l = std::log10(e);
  if (l >= 3.0) return 1.0;
  if (l <= -1.03) return static_cast<double>(0.3f);
  if (c > 6) return 1.0;
  // Together with the test above it keeps c - 1 within the six rows of coefficients.
  if (c <= 0) return 0.0;
  const float* k = coefficients[c - 1];
  // Summed from the highest power down. At 1 MeV per nucleon l is 0, so for charge 1 only the
  // constant -0.11157 is left and the efficiency is about 0.77.
  double p = 0.0;
  for (int i = 6; i >= 0; --i) p = p * l + static_cast<double>(k[i]);
  return std::pow(10.0, p);
}

}  // namespace kv
