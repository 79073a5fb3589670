// Printouts of the beam model: the configuration, the default spot and its particle.
#include <cstdio>

#include "geometry/geometry_blocks.hpp"
#include "run/constants.hpp"
#include "run/messages.hpp"
#include "run/particles.hpp"
#include "transport/beam/beam_model.hpp"
#include "transport/particle_tree.hpp"

namespace kv {
namespace {

constexpr const char* dash_line = "-----------------------------------------------------";

// The cast to unsigned char turns a negative code into a large one, so a single comparison rejects
// both ends: -1 becomes 255, fails u < count and yields "UNKNOWN". count must not exceed the
// length of names, since nothing else bounds the index.
const char* name_of(int value, const char* const* names, int count) {
  const auto u = static_cast<unsigned char>(value);
  return u < count ? names[u] : "UNKNOWN";
}

// The stored code is the index into these tables, so their order must follow the codes: mode_names
// matches beam_mode and shape_names matches beam_shape. The callers pass the lengths as literals,
// so a new entry also needs its count raised there.
const char* const off_on[] = {"OFF", "ON"};
const char* const mscat_names[] = {"OFF", "GAUSSIAN", "MOLIERE"};
const char* const stragg_names[] = {"OFF", "GAUSSIAN", "VAVILOV"};
const char* const mode_names[] = {"SINGLE", "SOBP", "PHASESPACE"};
const char* const shape_names[] = {"PENCIL",   "CIRCULAR",  "SQUARE",   "ELLIPSE",
                                   "GAUSSIAN", "LORENZIAN", "ISOTROPIC"};

double degrees(double rad) { return 180.0 * rad * inv_pi; }

void _print_particle(const particle_record& p) {
  kv_message("\n\n");
  kv_message("Primary particle:\n");
  kv_message("%s\n", dash_line);
  kv_message("JPART       : %i\n", p.jpart);
  kv_message("ID          : %i\n", p.id);
  kv_message("Z           : %i\n", p.z);
  kv_message("A           : %i\n", p.a);
  kv_message("amass       : %-12.5f MeV/c**2\n", p.amass);
  kv_message("amu         : %-12.5f u\n", p.amu);
  kv_message("Generation  : %i\n", p.generation);
  // This is the particle record's own weight; the spot's weight is a separate field, printed
  // further down.
  kv_message("Stat.weight : %f\n", p.weight);
}

// s.particle is dereferenced unconditionally, so the spot must already have its particle; a
// default-constructed spot holds nullptr.
void _print_beam_spot(const beam_spot& s) {
  kv_message("\n");
  _print_particle(*s.particle);
  kv_message("\n");
  kv_message("%-18s : %.3f  %.3f  %.3f  cm\n", "Position", s.position[0], s.position[1],
             s.position[2]);
  kv_message("%-18s : %.3f  %.3f  cm\n", "Size or sigma", s.size[0], s.size[1]);
  // Stored in rad and scaled to mrad. The sign is kept because a negative value selects the flat
  // distribution: -0.005 rad prints as -5.000.
  kv_message("%-18s : %.3f  %.3f  mrad\n", "Divergence", s.divergence[0] * 1000.0,
             s.divergence[1] * 1000.0);
  kv_message("%-18s : %.3f  cm\n", "Focus", s.focus);
  kv_message("\n");
  kv_message("%-18s : %.3f  MeV or MeV/n\n", "TMax0", s.t);
  kv_message("%-18s : %.3f  MeV or MeV/n\n", "TSigma0", s.dt);
  kv_message("%-18s : %i\n", "TSigma type", s.spread_type);
  // Only a TCUT0 line moves the bounds from their defaults, so other printouts are unchanged.
  if (s.tcut[0] != 0.0 || s.tcut[1] != default_tcut_high)
    kv_message("%-18s : %.3f  %.3f  %s\n", "TCut0", s.tcut[0], s.tcut[1],
               s.dt_is_momentum ? "MeV/c (momentum)" : "MeV (total kinetic energy)");
  kv_message("%-18s : %.3f  deg\n", "Theta", degrees(s.theta));
  kv_message("%-18s : %.3f  deg\n", "Phi", degrees(s.phi));
  kv_message("\n");
  kv_message("%-18s : %.3f\n", "Stat.Weight", s.weight);
  kv_message("%-18s : %i\n", "Spot ID", s.spot_id);
  kv_message("%-18s : %i\n", "Layer ID", s.layer_id);
  kv_message("%-16s : %s\n", "Shape", name_of(s.shape, shape_names, 7));
}
}  // namespace

// Reads the workspace without changing it. Mode codes go through name_of, so an unexpected value
// prints as UNKNOWN instead of stopping the run.
void _print_beam_config(const beam_workspace& wb) {
  kv_message("\n\n");
  kv_message("Beam configuration:\n");
  kv_message("%s\n", dash_line);
  kv_message("%-40s : %li\n", "Requested number of primaries NSTAT", static_cast<long>(wb.nstat));
  // Zero means no periodic saving and is shown as OFF rather than as a number.
  if (wb.nsave != 0)
    kv_message("%-40s : %li\n", "Save every NSAVE number of particles",
               static_cast<long>(wb.nsave));
  else
    kv_message("%-40s : %-s\n", "Save every NSAVE number of particles", "OFF");
  kv_message("%-40s : %i\n", "Random number seed RNDSEED", wb.rndseed);
  // A negative value here means that no offset was given; the default prints as -1.
  kv_message("%-40s : %i\n", "Random number seed offset", wb.seed_offset);
  kv_message("\n");
  kv_message("%-18s : %f\n", "DeltaE/E", static_cast<double>(wb.deltae));
  kv_message("%-18s : %f MeV or MeV/n\n", "OLN", static_cast<double>(wb.neutrlcut));
  kv_message("%-18s : %f MeV or MeV/n\n", "DeltaE min", static_cast<double>(wb.demin));
  kv_message("\n");
  // Codes 0 and 1 read the same for scattering and straggling but 2 does not: MOLIERE here,
  // VAVILOV on the next line. Each therefore needs its own table.
  kv_message("%-18s : %s\n", "Scatter mode", name_of(wb.mscat, mscat_names, 3));
  kv_message("%-18s : %s\n", "Straggl mode", name_of(wb.stragg, stragg_names, 3));
  kv_message("%-18s : %s\n", "Nuclear reactions", name_of(wb.nucre, off_on, 2));
  kv_message("%-18s : %s\n", "Apcorr mode", name_of(wb.apcorr, off_on, 2));
  kv_message("%-18s : %s\n", "Beam mode", name_of(wb.beam_mode, mode_names, 3));
  kv_message("%-18s : %s\n", "Make LN", name_of(wb.makeln, off_on, 2));
  kv_message("%-18s : %s\n", "Fast neutrons", name_of(wb.neutrfast, off_on, 2));
  // Needs a non-null beam_spot0. With a spot list this still shows the default spot, not the
  // listed spots that the sampler draws from.
  _print_beam_spot(*wb.beam_spot0);
}

// Indices start at 1 and include the upper bound, matching the accessors. After _beam_put_primary,
// WP(7) is the energy per nucleon and IWP(1) the particle's jpart.
void _print_working_particle() {
  for (long i = 1; i <= tree_real_words; ++i)
    std::printf("WP(%li) = %f\n", i, static_cast<double>(working_particle.wp(i)));
  for (long i = 1; i <= tree_int_words; ++i)
    std::printf("IWP(%li) = %i\n", i, working_particle.iwp(i));
}

// The direction appears here as the vector that _beam_put_primary derives from the angles, whereas
// WP(4) to WP(6) hold the angle terms ct, sf and cf themselves.
void _print_track_state() {
  std::printf("gdatap_x: %f %f %f\n", gdatap.x(1), gdatap.x(2), gdatap.x(3));
  std::printf("gdatap_cx: %f %f %f\n", gdatap.cx(1), gdatap.cx(2), gdatap.cx(3));
}

}  // namespace kv
