// Terms that the step and the point scorers share: the medium and density with which a page
// scores, after its Settings, and the velocity and effective charge of the particle.
#pragma once

#include <cmath>
#include <cstdint>

#include "geometry/zone_queries.hpp"
#include "media/media_tables.hpp"
#include "run/particles.hpp"
#include "scoring/keyword/score_records.hpp"
#include "scoring/response/response_models.hpp"

namespace kv {

constexpr double score_min_density = 1e-9;  // g/cm3, below this an event counts as in vacuum

// The density at (x, y, z) in the zone of the given medium (g/cm3); 0 in vacuum.
inline double density_at(double x, double y, double z, int32_t zone, int32_t medium) {
  return medium != vacuum_medium ? static_cast<double>(gzrhoxyz(x, y, z, zone)) : 0.0;
}

// The medium and density of the page's Settings (density_from), or the event's own.
inline void page_medium(const score_settings& s, int32_t own_medium, double own_rho,
                        int32_t& medium, double& rho) {
  switch (s.density_source) {
    case density_from::medium:
      medium = s.medium;
      rho = s.medium_density;
      break;
    case density_from::given_density:
      medium = own_medium;
      rho = s.density;
      break;
    case density_from::given_density_and_medium:
      medium = s.medium;
      rho = s.density;
      break;
    default:
      medium = own_medium;
      rho = own_rho;
  }
}

// The factor that turns an energy deposit in the event's own medium into one in the page's
// medium (the ratio of their stopping powers at energy e); 1 when the page keeps the own medium,
// 0 when either density counts as vacuum or the particle has no charge or energy.
inline double stopping_ratio(const score_settings& s, double e, int32_t own_medium, double own_rho,
                             int32_t medium, double rho, const particle_record& particle) {
  if (s.density_source != density_from::medium &&
      s.density_source != density_from::given_density_and_medium)
    return 1.0;
  double r = 0.0;
  if (rho >= score_min_density && particle.z != 0 && own_rho >= score_min_density && e > 0.0) {
    const double own = _particle_mdedx(e, own_medium, particle);
    if (own > 0.0) r = _particle_mdedx(e, medium, particle) / own;
  }
  return r;
}

// beta^2 of a particle of mass m (MeV) at kinetic energy e (MeV); 1 for no mass.
inline double beta_squared(double e, double m) {
  if (m <= 0.0) return 1.0;
  const double g = e / m + 1.0;
  return 1.0 - 1.0 / (g * g);
}

// The square of the effective charge of charge z at velocity beta (Barkas' form).
inline double zeff_squared(int32_t z, double beta) {
  const double az = std::fabs(static_cast<double>(z));
  const double zeff = z * (1.0 - std::exp(-125.0 * beta * std::pow(az, -2.0 / 3.0)));
  return zeff * zeff;
}

}  // namespace kv
