// Coalescence of free cascade nucleons into d, t, He-3 and alpha, and two geometric helpers.
#include "reaction/coalescence.hpp"

#include <cmath>
#include <string>

#include "hadron/print_unit.hpp"
#include "media/media_tables.hpp"
#include "reaction/cascade.hpp"
#include "reaction/projectile_target.hpp"
#include "recio/formatted_write.hpp"
#include "run/constants.hpp"
#include "run/interaction_scalars.hpp"
#include "run/secondary_particle_table.hpp"

namespace kv {

namespace {

constexpr double deuteron_momentum = sp(0.09f);  // GeV/c, largest CM momentum of a pair
constexpr double triton_momentum = sp(0.108f);   // GeV/c, of each member of a three-cluster
constexpr double alpha_momentum = sp(0.115f);    // GeV/c, of each member of an alpha
constexpr int max_deuterons = 200;
constexpr int max_clusters = 50;

bool is_free_nucleon(int32_t e) {
  const int32_t id = idpme_block.idpme(e);
  return id == 1120 || id == 1220;
}

// True when each of the n entries has a momentum of at most pmax in their common CM frame.
bool bound(const int32_t* ind, int n, double pmax) {
  const auto& pme = memorx.pme;
  double e = 0, p[3] = {0, 0, 0};
  for (int k = 0; k < n; ++k) {
    const int32_t i = ind[k];
    e += pme(8, i) + pme(9, i);
    for (int a = 0; a < 3; ++a) p[a] += pme(4 + a, i);
  }
  const double v[3] = {p[0] / e, p[1] / e, p[2] / e};
  for (int k = 0; k < n; ++k) {
    const int32_t i = ind[k];
    const double pi[3] = {pme(4, i), pme(5, i), pme(6, i)};
    moving_frame_momentum out;
    cinemc(pi, v, nucleon_mass_rounded_gev_widened, out);
    if (std::sqrt((2.0 * nucleon_mass_rounded_gev_widened + out.t) * out.t) > pmax) return false;
  }
  return true;
}

int charge(const int32_t* ind, int n) {
  int q = 0;
  for (int k = 0; k < n; ++k) q += memorx.ime(1, ind[k]);
  return q;
}

void log_count(const char* format_text, int count) {
  unit_print(16, recio::format(format_text, count));
}

struct cluster {
  int32_t m[4];
  int n;
};

}  // namespace

void cinemc(const double* p, const double* v, const double& m, moving_frame_momentum& out) {
  const double v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  const double d = std::fabs(1.0 - v2);
  const double g = d == 0.0 ? 1.0 : 1.0 / std::sqrt(d);
  const double e = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + m * m);
  const double pv = p[0] * v[0] + p[1] * v[1] + p[2] * v[2];
  const double f = g * (g / (g + 1.0) * pv - e);
  for (int a = 0; a < 3; ++a) out.p[a] = p[a] + f * v[a];
  out.t = std::fmax(g * (e - pv) - m, 1e-6);
  out.pmod = std::sqrt(out.p[0] * out.p[0] + out.p[1] * out.p[1] + out.p[2] * out.p[2]);
  out.ct = out.pmod > 0.0 ? out.p[2] / out.pmod : 1.0;
  out.st = std::sqrt(std::fmax(0.0, 1.0 - out.ct * out.ct));
  const double pt = out.pmod * out.st;
  if (pt > 0.0) {
    out.cf = out.p[0] / pt;
    out.sf = out.p[1] / pt;
  } else {
    out.cf = 1.0;
    out.sf = 0.0;
  }
}

void codir(const farray<int32_t, 4>& ind, const int32_t& n) {
  auto& pme = memorx.pme;
  auto& ime = memorx.ime;
  double p[3] = {0, 0, 0};
  int32_t z = 0;
  for (int32_t k = 1; k <= n; ++k) {
    for (int a = 0; a < 3; ++a) p[a] += pme(4 + a, ind(k));
    z += ime(1, ind(k));
  }
  const double m = static_cast<double>(static_cast<float>(n) * nucleon_mass_rounded_gev_single);
  const int32_t e = ind(1);
  for (int a = 0; a < 3; ++a) pme(4 + a, e) = p[a];
  pme(7, e) = 0.0;
  pme(8, e) = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + m * m) - m;
  pme(9, e) = m;
  // A fragment of mass number n and charge z, which the conversion into spt files as such.
  ime(1, e) = z;
  ime(2, e) = 0;
  ime(3, e) = 0;
  ime(4, e) = n;
  ime(5, e) = 0;
  idpme_block.idpme(e) = 0;
}

namespace {

// Deuteron candidates: each free nucleon with the first later free nucleon bound to it; used
// marks both. Gives the number of candidates (at most max_deuterons).
int find_pairs(int32_t mv, int* used, cluster* pairs) {
  int npairs = 0;
  for (int32_t i = 1; i <= mv && npairs <= max_deuterons; ++i) {
    if (!is_free_nucleon(i) || used[i]) continue;
    for (int32_t j = i + 1; j <= mv; ++j) {
      if (!is_free_nucleon(j) || used[j]) continue;
      const int32_t ind[2] = {i, j};
      if (!bound(ind, 2, deuteron_momentum)) continue;
      if (npairs == max_deuterons) {
        log_count("(/20X,'ND=',I5)", npairs + 1);
        ++npairs;
        break;
      }
      pairs[npairs++] = {{i, j, 0, 0}, 2};
      used[i] = used[j] = 1;
      break;
    }
  }
  return std::min(npairs, max_deuterons);
}

// Alphas from two deuteron candidates of total charge 2, appended to clusters.
void alphas_from_pairs(cluster* pairs, int npairs, cluster* clusters, int& ncl) {
  int nalpha = 0;
  for (int a = 0; a < npairs && nalpha < max_clusters; ++a) {
    if (pairs[a].n == 0) continue;
    for (int b = a + 1; b < npairs; ++b) {
      if (pairs[b].n == 0) continue;
      const int32_t ind[4] = {pairs[a].m[0], pairs[a].m[1], pairs[b].m[0], pairs[b].m[1]};
      if (charge(ind, 4) != 2 || !bound(ind, 4, alpha_momentum)) continue;
      clusters[ncl++] = {{ind[0], ind[1], ind[2], ind[3]}, 4};
      pairs[a].n = pairs[b].n = 0;
      if (++nalpha == max_clusters) log_count("(20X,'NA=',I5)", nalpha);
      break;
    }
  }
}

// Three-nucleon clusters from a deuteron candidate and a free nucleon, appended to clusters;
// gives their number.
int threes_from_pairs(int32_t mv, int* used, cluster* pairs, int npairs, cluster* clusters,
                      int& ncl) {
  int nthree = 0;
  for (int a = 0; a < npairs && nthree < max_clusters; ++a) {
    if (pairs[a].n == 0) continue;
    for (int32_t k = 1; k <= mv; ++k) {
      if (!is_free_nucleon(k) || used[k]) continue;
      const int32_t ind[3] = {pairs[a].m[0], pairs[a].m[1], k};
      if (!bound(ind, 3, triton_momentum)) continue;
      clusters[ncl++] = {{ind[0], ind[1], k, 0}, 3};
      pairs[a].n = 0;
      used[k] = 2;
      if (++nthree == max_clusters) log_count("(20X,'NT=',I5)", nthree);
      break;
    }
  }
  return nthree;
}

// Alphas from a three-nucleon cluster (clusters first .. first + nthree - 1) and a free nucleon
// of the right charge: the cluster grows in place.
void alphas_from_threes(int32_t mv, int* used, cluster* clusters, int first, int nthree) {
  int nalpha3 = 0;
  for (int c = first; c < first + nthree && nalpha3 < max_clusters; ++c) {
    for (int32_t k = 1; k <= mv; ++k) {
      if (!is_free_nucleon(k) || used[k]) continue;
      const int32_t ind[4] = {clusters[c].m[0], clusters[c].m[1], clusters[c].m[2], k};
      if (charge(ind, 4) != 2 || !bound(ind, 4, alpha_momentum)) continue;
      clusters[c] = {{ind[0], ind[1], ind[2], k}, 4};
      used[k] = 2;
      if (++nalpha3 == max_clusters) log_count("(20X,'NA*=',I5)", nalpha3);
      break;
    }
  }
}

// Each cluster becomes its first member (codir); the other members leave the memory and the
// later entries move up. mv is the new count.
void join_clusters(const cluster* clusters, int ncl, int32_t& mv) {
  static bool leaves[memorx_capacity + 1];
  for (int32_t i = 1; i <= mv; ++i) leaves[i] = false;
  for (int c = 0; c < ncl; ++c) {
    farray<int32_t, 4> ind;
    for (int k = 0; k < 4; ++k) ind(k + 1) = clusters[c].m[k];
    const int32_t n = clusters[c].n;
    codir(ind, n);
    for (int32_t k = 2; k <= n; ++k) leaves[ind(k)] = true;
  }
  auto& pme = memorx.pme;
  auto& ime = memorx.ime;
  int32_t w = 0;
  for (int32_t i = 1; i <= mv; ++i) {
    if (leaves[i]) continue;
    ++w;
    if (w == i) continue;
    for (int k = 1; k <= 9; ++k) pme(k, w) = pme(k, i);
    for (int k = 1; k <= 5; ++k) ime(k, w) = ime(k, i);
    idpme_block.idpme(w) = idpme_block.idpme(i);
  }
  for (int32_t i = w + 1; i <= mv; ++i) {
    for (int k = 1; k <= 9; ++k) pme(k, i) = 0.0;
    for (int k = 1; k <= 5; ++k) ime(k, i) = 0;
    idpme_block.idpme(i) = 0;
  }
  mv = w;
}

}  // namespace

void coales(int32_t& mv) {
  if (mv < 2) return;
  // used(i): 0 free, 1 in a deuteron candidate, 2 in a larger cluster.
  static int used[memorx_capacity + 1];
  static cluster pairs[max_deuterons], clusters[3 * max_clusters + max_deuterons];
  for (int32_t i = 1; i <= mv; ++i) used[i] = 0;
  const int npairs = find_pairs(mv, used, pairs);
  int ncl = 0;
  alphas_from_pairs(pairs, npairs, clusters, ncl);
  const int first_three = ncl;
  const int nthree = threes_from_pairs(mv, used, pairs, npairs, clusters, ncl);
  alphas_from_threes(mv, used, clusters, first_three, nthree);
  // Deuterons that joined nothing larger: only a proton-neutron pair is a deuteron.
  for (int a = 0; a < npairs; ++a)
    if (pairs[a].n == 2 && charge(pairs[a].m, 2) == 1) clusters[ncl++] = pairs[a];
  join_clusters(clusters, ncl, mv);
}

void sigeom(double& sig, double& a1, double& z1, double& a2, double& z2) {
  conorx();
  auto& is = interaction_scalars;
  z1 = is.znucl(1);
  z2 = is.znucl(2);
  const auto weight = [](double z) {
    const int32_t iz = static_cast<int32_t>(std::lround(z));
    return iz >= 1 ? static_cast<double>(element_table.atwei(iz)) : 0.0;
  };
  a1 = weight(z1);
  a2 = weight(z2);
  double rmax[2] = {0.0, 0.0};
  for (int k = 1; k <= 2; ++k) {
    if (is.anucl(k) <= 1.1) continue;
    const double a = k == 1 ? a1 : a2;
    ghelp(is.r0n(k), a, is.rnucl(k), is.c(k), is.d(k), is.tfermi0(k), is.rmax(k));
    rmax[k - 1] = is.rmax(k);
  }
  const double h = is.anucl(1) > 1.1 ? sp(two_nucleon_mass_rounded_gev_single) : 2.0 * is.amproj;
  const double r = rmax[0] + rmax[1] +
                   1.0 / (sp(inv_hbarc_rounded_single) * std::sqrt((h + is.t0) * is.t0)) + sp(1.3f);
  // 31.459 rather than ten times pi, as the generator has always held it.
  sig = sp(31.459f) * is.rscale * is.rscale * r * r;
}

double impact() {
  const auto& is = interaction_scalars;
  const auto& xc = cascade_nuclei.xc;
  double d[2] = {0.0, 0.0};
  for (int k = 1; k <= 2; ++k) {
    const int32_t n = static_cast<int32_t>(std::lround(is.anucl(k)));
    if (n < 2) continue;
    const double sign = k == 1 ? 1.0 : -1.0;
    for (int32_t i = 1; i <= std::min<int32_t>(n, max_nucleons); ++i)
      for (int a = 0; a < 2; ++a) d[a] += sign * xc(k, i, a + 1);
  }
  return std::sqrt(d[0] * d[0] + d[1] * d[1]);
}

}  // namespace kv
