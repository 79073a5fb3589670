#include "media/table_lookups.hpp"

#include <cstdio>
#include <string>

#include "media/media_tables.hpp"
#include "media/particle_codes.hpp"
#include "media/range_tables.hpp"
#include "media/straggling.hpp"
#include "recio/list_directed.hpp"
#include "run/constants.hpp"
#include "run/messages.hpp"
#include "run/particle_kinds.hpp"

namespace kv {

namespace {

template <class T>
void bisect(double x, const T* are, int32_t n, int32_t& klo, int32_t& khi) {
  klo = 1;
  khi = n;
  // Tested before each halving, so that a table of two nodes ends as well.
  while (khi - klo > 1) {
    const int32_t m = (klo + khi) / 2;
    if (double(are[m - 1]) >= x)
      khi = m;
    else
      klo = m;
  }
}

enum class lookup { stopping, range };

double wrapped(lookup what, double e, int32_t jpart, int32_t medium, int32_t z, int32_t a) {
  if (stopping_row(jpart) == -1) return 0.0;
  if (z > 20) {
    kv_warn((what == lookup::stopping ? std::string("KV_MDEDX_WRAP: z > 20 unavailable. (z,a):")
                                      : std::string("KV_RANGE_WRAP: z > 20 unavailable. (z,a):")) +
            recio::list_write(z, a));
    return 0.0;
  }
  double epn = is_ion(jpart) ? e / double(a) : e;
  if (medium == vacuum_medium) return 0.0;
  const int32_t n = ranmac.ntr;
  const double* grid = &ranmac.tr(1);
  if (jpart == kind_heavy_ion) {
    if (z < 1) return 0.0;
    const double* col =
        what == lookup::stopping ? &ranion.stpion(1, z, medium) : &ranion.ranion(1, z, medium);
    const double v = fquint(epn, grid, col, n);
    // At equal energy per nucleon the range grows with the mass number: rescale the listed
    // isotope's range to the ion's own A.
    return what == lookup::stopping ? v : v * double(a) / double(ion_list.apr20(z));
  }
  const int32_t row = particle_codes.lpartz(jpart);
  const double* col =
      what == lookup::stopping ? &ranmac.dedxrd(1, row, medium) : &ranmac.ranmac(1, row, medium);
  return fquint(epn, grid, col, n);
}

}  // namespace

int32_t tr_node_below(const double& x) {
  const auto& tr = ranmac.tr;
  constexpr int32_t n = static_cast<int32_t>(grid_nodes);
  if (!(x > tr(2))) return 1;
  if (x > tr(n)) return n - 1;
  // Successive lookups of a slowing particle fall in the node of the previous lookup or the one
  // below it.
  static int32_t last = 1;
  if (tr(last) < x && x <= tr(last + 1)) return last;
  if (last > 1 && tr(last - 1) < x && x <= tr(last)) return --last;
  // The segment holding x, then the node from its uniform step; the two corrections settle the
  // rounding of x in keV against the stored nodes.
  const double xm = x * kev_per_mev;
  int32_t j = n - 1;
  int first = 1;
  for (const grid_segment& s : grid_segments) {
    if (xm <= double(s.last_value)) {
      const double below = (double(s.last_value) - xm) / double(s.step);
      j = s.last - static_cast<int32_t>(below) - 1;
      if (j < first) j = first;
      break;
    }
    first = s.last;
  }
  while (j > 1 && tr(j) >= x) --j;
  while (j < n - 1 && tr(j + 1) < x) ++j;
  last = j;
  return j;
}

void searchdp(const double& x, const double* are, const int32_t& n, int32_t& klo, int32_t& khi) {
  bisect(x, are, n, klo, khi);
}

void serch3dp(const double& x, const double* are, const int32_t& n1, const int32_t& n2,
              const int32_t&, const int32_t& j, const int32_t& k, int32_t& klo, int32_t& khi) {
  bisect(x, are + (std::size_t(k - 1) * n2 + (j - 1)) * n1, n1, klo, khi);
}

void serch3(const double& x, const float* are, const int32_t& n1, const int32_t& n2, const int32_t&,
            const int32_t& j, const int32_t& k, int32_t& klo, int32_t& khi) {
  bisect(x, are + (std::size_t(k - 1) * n2 + (j - 1)) * n1, n1, klo, khi);
}

namespace {

// The quadratic through nodes i, i + 1, i + 2 of (rx, ry), at x.
inline double lagrange3(const double& x, const double* rx, const double* ry, int32_t i) {
  const double x1 = rx[i - 1], x2 = rx[i], x3 = rx[i + 1];
  return ry[i - 1] * (x - x2) * (x - x3) / ((x1 - x2) * (x1 - x3)) +
         ry[i] * (x - x1) * (x - x3) / ((x2 - x1) * (x2 - x3)) +
         ry[i + 1] * (x - x1) * (x - x2) / ((x3 - x1) * (x3 - x2));
}

// The quadratic through three nodes of (rx, ry) around x: the first three up to rx(1), the last
// three from rx(n - 1) on, else the three from the node node_of(x) finds below x.
template <class NodeOf>
double quadratic_at(const double& x, const double* rx, const double* ry, int32_t n,
                    NodeOf node_of) {
  int32_t i;
  if (x <= rx[0]) {
    i = 1;
  } else if (x >= rx[n - 2]) {
    i = n - 2;
  } else {
    i = node_of(x);
  }
  return lagrange3(x, rx, ry, i);
}

}  // namespace

double fquint(const double& x, const double* rx, const double* ry, const int32_t& n) {
  return quadratic_at(x, rx, ry, n, [&](double v) {
    int32_t klo, khi;
    bisect(v, rx, n, klo, khi);
    return klo;
  });
}

double fquint_tr(const double& x, const double* ry) {
  constexpr int32_t n = static_cast<int32_t>(grid_nodes);
  return quadratic_at(x, &ranmac.tr(1), ry, n, [](double v) { return tr_node_below(v); });
}

double kv_mdedx_wrap(const double& e, const int32_t& jpart, const int32_t& medium, const int32_t& z,
                     const int32_t& a) {
  if (jpart < 0) {
    const std::string text = "KV_MDEDX_WRAP: invalid particle jpart = " + recio::list_write(jpart);
    std::snprintf(message_text.msgbuf, sizeof message_text.msgbuf, "%s", text.c_str());
    kv_err(message_text.msgbuf, ex::software);
  }
  return wrapped(lookup::stopping, e, jpart, medium, z, a);
}

double kv_range_wrap(const double& e, const int32_t& jpart, const int32_t& medium, const int32_t& z,
                     const int32_t& a) {
  return wrapped(lookup::range, e, jpart, medium, z, a);
}

double range2e(const double& r) {
  const auto& st = straggling_state;
  return fquint(r / st.range_scale, st.range_column, &ranmac.tr(1), st.ncopy);
}

double energy2r(const double& t) {
  const auto& st = straggling_state;
  return fquint_tr(t, st.range_column) * st.range_scale;
}

}  // namespace kv
