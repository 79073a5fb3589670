// Whole-molecule composition of hydrogenous media and the hydrogen bound to each element.
#include "media/molecule_analysis.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

#include "media/media_tables.hpp"
#include "run/messages.hpp"

namespace kv {

namespace {

// Highest valence of each nuclide id 1..107.
constexpr int8_t max_valency[107] = {
    1, 0, 1, 2, 3, 4, 5, 2, 1, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 6, 5,
    4, 4, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 8, 6, 6, 4, 2, 3, 4, 5, 6, 7, 8,
    1, 2, 3, 4, 4, 4, 3, 3, 3, 3, 4, 4, 3, 3, 4, 3, 3, 4, 5, 6, 7, 8, 8, 6, 5, 4, 3,
    4, 5, 6, 7, 6, 1, 2, 3, 4, 5, 6, 7, 8, 7, 8, 4, 4, 4, 3, 1, 1, 6, 0, 1, 3, 8};

// Rank of each nuclide id 1..107: the smallest rank loses its hydrogen sites first.
constexpr int8_t electronegative[107] = {
    1, 0, 0, 0, 0, 4, 3, 2, 1, 0, 1, 0, 0, 4, 3, 2, 1, 0, 1, 0, 0, 1, 1, 2, 3, 2, 1,
    1, 0, 0, 0, 4, 3, 2, 1, 0, 1, 0, 0, 0, 1, 2, 3, 2, 1, 0, 0, 0, 0, 4, 3, 2, 1, 0,
    1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 2, 3, 2, 1, 0, 1,
    4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0};

constexpr int out_of_play = 6;
constexpr int oxygen = 8;
constexpr int64_t max_site_steps = 10000000;

// A composition whose whole molecule does not fit: the analysis of the medium is abandoned.
struct molecule_too_large {
  const char* why;
};

[[noreturn]] void too_large(int32_t, const char* why = "exceed the 64-bit integer range") {
  throw molecule_too_large{why};
}

// The medium keeps no molecule data, as the CT tissue media: no atom counts, no hydrogen sites,
// molsum 0, so that captures at rest in it take no hydrogen correction. One log line says so.
void without_molecule(int32_t m, const char* why) {
  auto& mo = molecule_tables;
  for (int32_t k = 1; k <= max_medium_elements; ++k) mo.natom(k, m) = mo.natom2(k, m) = 0;
  mo.molval(m) = 0.0;
  mo.molsum(m) = 0;
  char buf[320];
  std::snprintf(buf, sizeof buf,
                " Molecule analysis of medium %d (ICRU id %d, APCORR): the whole-number atom "
                "counts of its composition %s; no hydrogen-capture correction in it.",
                m, static_cast<int>(media_reader.icru_id(m)), why);
  kv_log(buf);
}

int64_t nint64(double x, int32_t m) {
  if (!(std::fabs(x) < 9.2e18)) too_large(m);
  return std::llround(x);
}

// Whole atom counts from the weight fractions: ratios to the smallest, made whole factor by
// factor (in 64 bits; a composition that needs more stops the run).
void counts_from_fractions(int32_t m, int32_t n) {
  const auto& e = medium_tables.elmix;
  double r[max_medium_elements + 1] = {};
  double smallest = 0.0;
  for (int32_t k = 1; k <= n; ++k) {
    r[k] = static_cast<double>(e(3, k, m)) /
           (static_cast<double>(e(5, k, m)) * static_cast<double>(medium_tables.rhomed(m)));
    if (r[k] > 0.0 && (smallest == 0.0 || r[k] < smallest)) smallest = r[k];
  }
  if (smallest > 0.0)
    for (int32_t k = 1; k <= n; ++k) r[k] /= smallest;
  for (int32_t k = 1; k <= n; ++k) {
    int64_t f = 1;
    while (std::fabs(static_cast<double>(f) * r[k] - static_cast<double>(nint64(f * r[k], m))) >
           0.01)
      ++f;
    for (int32_t j = 1; j <= n; ++j) r[j] *= static_cast<double>(f);
  }
  for (int32_t k = 1; k <= n; ++k) molecule_tables.natom(k, m) = nint64(r[k], m);
}

struct site_state {
  farray<int32_t, max_medium_elements> rank;
  int64_t total = 0;  // S
};

// Positions past the medium's n elements hold rank 6 and 0 sites, so every search may stop at
// n: a position within 1..n always ties with or beats them and comes first.
int32_t first_top(const site_state& st, int32_t n, int32_t exclude = 0) {
  int32_t best = 0;
  int32_t best_rank = std::numeric_limits<int32_t>::max();
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t r = k == exclude ? out_of_play : st.rank(k);
    if (r < best_rank) {
      best_rank = r;
      best = k;
    }
  }
  return best;
}

}  // namespace

void forbidden_valency(std::span<int64_t> sites, int64_t& count, const int32_t& k,
                       const int32_t& bound, const int32_t& m) {
  (void)bound;
  const int32_t z = static_cast<int32_t>(medium_tables.elmix(1, k, m));
  int64_t& s = sites[k - 1];
  auto step = [&](int64_t from, int64_t to) {
    if (s == from) {
      count -= from - to;
      s = to;
      return true;
    }
    return false;
  };
  auto in = [&](std::initializer_list<int32_t> zs) {
    for (int32_t v : zs)
      if (z == v) return true;
    return false;
  };
  if (in({33, 79})) {
    step(4, 3);
  } else if (in({34, 46})) {
    step(5, 4) || step(3, 2);
  } else if (in({50, 52, 82, 84})) {
    step(3, 2) || step(1, 0);
  } else if (z == 51) {
    step(4, 3) || step(2, 0) || step(1, 0);
  } else if (z == 53) {
    step(6, 5) || step(2, 1);
  } else if (z == 54) {
    step(7, 6) || step(5, 4) || step(3, 2);
  } else if ((z >= 56 && z <= 63) || (z >= 66 && z <= 70) || z == 72 || (z >= 88 && z <= 92) ||
             (z >= 95 && z <= 100)) {
    step(1, 0);
  } else if (in({71, 93, 94})) {
    step(2, 0) || step(1, 0);
  } else if (z == 80) {
    step(3, 2);
  } else if (z == 81) {
    step(2, 1);
  } else if (z == 83) {
    step(4, 3) || step(2, 1);
  } else if (z == 85) {
    step(6, 5) || step(4, 3) || step(2, 1);
  } else if (z == 86) {
    step(5, 2) || step(4, 2) || step(3, 2) || step(1, 0);
  }
}

namespace {

// The element that is hydrogen (the last one listed), 0 when the medium has none.
int32_t hydrogen_key(int32_t m, int32_t n) {
  int32_t key = 0;
  for (int32_t k = 1; k <= n; ++k)
    if (medium_tables.elmix(1, k, m) == 1.0f) key = k;
  return key;
}

// Atoms per molecule: the NUCLID counts as given when they are whole numbers (and no ICRU
// material stands for the medium), else counts rebuilt from the weight fractions.
void atom_counts(int32_t m, int32_t n) {
  auto& mo = molecule_tables;
  bool whole = media_reader.icru_id(m) == 0;
  for (int32_t k = 1; k <= n && whole; ++k) {
    const double v = media_reader.nuclid_num(k, m);
    whole = v == std::floor(v) && v < 9.2e18;
  }
  if (whole) {
    for (int32_t k = 1; k <= n; ++k)
      mo.natom(k, m) = static_cast<int64_t>(media_reader.nuclid_num(k, m));
  } else {
    counts_from_fractions(m, n);
  }
}

// The hydrogen sites each other element offers by its count and largest valency, and its rank
// by electronegativity; hydrogen itself is marked -2.
void open_sites(int32_t m, int32_t n, int32_t key, site_state& st) {
  auto& mo = molecule_tables;
  for (int32_t k = 1; k <= max_medium_elements; ++k) {
    mo.natom2(k, m) = 0;
    st.rank(k) = out_of_play;
  }
  for (int32_t k = 1; k <= n; ++k) {
    if (k == key) continue;
    const int32_t id = static_cast<int32_t>(medium_tables.elmix(1, k, m));
    const int64_t v = max_valency[id - 1];
    const int64_t cnt = mo.natom(k, m);
    int64_t sites = 0;
    bool over = false;
    if (cnt > 2 && v > 2) {
      over = __builtin_mul_overflow(cnt - 2, v - 2, &sites) ||
             __builtin_add_overflow(sites, 2 * (v - 1), &sites);
    } else {
      over = __builtin_mul_overflow(cnt, v - 1, &sites);
    }
    if (over) too_large(m);
    if (sites < 0) sites = 0;
    mo.natom2(k, m) = sites;
    if (__builtin_add_overflow(st.total, sites, &st.total)) too_large(m);
    st.rank(k) = electronegative[id - 1];
  }
  mo.natom2(key, m) = -2;
}

// Adds the nh - st.total missing sites one at a time to the smallest entry of at least -1, the
// first on ties; done level by level, which gives the same result without one pass per site.
void distribute_missing(int32_t m, int64_t nh, site_state& st) {
  auto& mo = molecule_tables;
  int64_t missing = nh - st.total;
  while (missing > 0) {
    int64_t low = std::numeric_limits<int64_t>::max(), next = low;
    int32_t at_low = 0;
    for (int32_t k = 1; k <= max_medium_elements; ++k) {
      const int64_t v = mo.natom2(k, m);
      if (v < -1) continue;
      if (v < low) {
        next = low;
        low = v;
        at_low = 1;
      } else if (v == low) {
        ++at_low;
      } else if (v < next) {
        next = v;
      }
    }
    const int64_t rise =
        next == std::numeric_limits<int64_t>::max() ? missing / at_low : next - low;
    const int64_t whole_levels = std::min<int64_t>(rise, missing / at_low);
    if (whole_levels > 0) {
      for (int32_t k = 1; k <= max_medium_elements; ++k)
        if (mo.natom2(k, m) == low) mo.natom2(k, m) += whole_levels;
      missing -= whole_levels * at_low;
      continue;
    }
    for (int32_t k = 1; k <= max_medium_elements && missing > 0; ++k)
      if (mo.natom2(k, m) == low) {
        mo.natom2(k, m) += 1;
        --missing;
      }
  }
  st.total = nh;
}

// Takes sites away until they match the nh hydrogen atoms: from the most electronegative
// element (oxygen in pairs with the next), then from the element with the most sites.
void settle_sites(int32_t m, int32_t n, int64_t nh, site_state& st) {
  auto& mo = molecule_tables;
  auto id_of = [&](int32_t k) { return static_cast<int32_t>(medium_tables.elmix(1, k, m)); };
  std::span<int64_t> sites(&mo.natom2(1, m), max_medium_elements);
  auto remove_or_retire = [&](int32_t j) {
    if (mo.natom2(j, m) > 0) {
      mo.natom2(j, m) -= 1;
      st.total -= 1;
      int32_t bound = max_medium_elements;
      forbidden_valency(sites, st.total, j, bound, m);
    } else {
      mo.natom2(j, m) = 0;
      st.rank(j) = out_of_play;
    }
  };
  // Returns true when the sites are settled.
  auto settled = [&]() {
    if (st.total < nh) {
      distribute_missing(m, nh, st);
      return true;
    }
    return st.total == nh;
  };

  // The sites are taken away one or a few at a time; a molecule that would need more than
  // max_site_steps of them keeps no molecule data instead of keeping the run busy for hours.
  if (st.total - nh > max_site_steps)
    too_large(m, "are too large to settle their hydrogen sites (more than 1e7 steps)");
  int32_t i = first_top(st, n);
  if (st.total - mo.natom2(i, m) >= nh && id_of(i) != oxygen) {
    st.total -= mo.natom2(i, m);
    mo.natom2(i, m) = 0;
    st.rank(i) = out_of_play;
  }
  while (st.total != nh) {
    i = first_top(st, n);
    remove_or_retire(i);
    if (settled()) break;
    if (id_of(i) == oxygen) {
      remove_or_retire(first_top(st, n, i));
    } else {
      remove_or_retire(i);
    }
    if (settled()) break;
    int32_t j = 1;
    for (int32_t k = 2; k <= n; ++k)
      if (mo.natom2(k, m) > mo.natom2(j, m)) j = k;
    remove_or_retire(j);
    if (settled()) break;
  }
}

// The sum of the bound hydrogen over Z^2 of the other elements, and the sum of Z over one
// molecule.
void molecule_sums(int32_t m, int32_t n, int32_t key, int64_t nh) {
  auto& mo = molecule_tables;
  double val = 0.0;
  int64_t zsum = nh;
  for (int32_t k = 1; k <= n; ++k) {
    if (k == key) continue;
    const float z = medium_tables.elmix(4, k, m);
    val += static_cast<double>(static_cast<float>(mo.natom2(k, m)) * (1.0f / (z * z)));
    int64_t term = 0;
    if (__builtin_mul_overflow(static_cast<int64_t>(static_cast<int32_t>(z)), mo.natom(k, m),
                               &term) ||
        __builtin_add_overflow(zsum, term, &zsum))
      too_large(m);
  }
  mo.molval(m) = val;
  mo.molsum(m) = zsum;
}

// Atom counts and hydrogen sites of medium m; a composition too large throws.
void molecule_of(const int32_t m) {
  auto& mo = molecule_tables;
  const int32_t n = medium_tables.nelemd(2, m);
  mo.molkey(m) = hydrogen_key(m, n);
  if (mo.molkey(m) == 0) return;
  const int32_t key = mo.molkey(m);
  atom_counts(m, n);
  if (n <= 2) return;
  const int64_t nh = mo.natom(key, m);
  site_state st;
  open_sites(m, n, key, st);
  settle_sites(m, n, nh, st);
  molecule_sums(m, n, key, nh);
}

}  // namespace

void molecule_analysis(const int32_t& m) {
  try {
    molecule_of(m);
  } catch (const molecule_too_large& e) {
    without_molecule(m, e.why);
  }
}

}  // namespace kv
