// The de-excitation driver and its dispatcher.
#include "deexcitation/deex_driver.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "deexcitation/coulomb_expansion.hpp"
#include "deexcitation/deex_blocks.hpp"
#include "deexcitation/deex_messages.hpp"
#include "deexcitation/evaporation.hpp"
#include "deexcitation/fermi_breakup.hpp"
#include "deexcitation/hot_fragments.hpp"
#include "deexcitation/multifragmentation.hpp"
#include "deexcitation/residue_stages.hpp"
#include "recio/formatted_write.hpp"
#include "recio/fortran.hpp"
#include "run/constants.hpp"
#include "run/history_blocks.hpp"
#include "run/level_parameters.hpp"
#include "run/messages.hpp"
#include "run/random.hpp"
#include "run/secondary_particle_table.hpp"
#include "transport/deexcitation_services.hpp"

namespace kv {

namespace {

auto& zs = zvezd1_state;
auto& zp = zvezd1_partition;
auto& errs = multifrag_errors;

void count_nucleus(int32_t ia) {
  if (ia >= 1 && ia <= 500) zs.fra(ia) += 1.0f;
  zs.nuclei += 1.0f;
}

void reset_errors() {
  errs.errmi = 0.0f;
  errs.errma = 0.0f;
  errs.errfr = 0.0f;
}

// Fermi break-up of a light piece, else evaporation with fission competing.
void deexcite_piece(float u, float a, float z, float px, float py, float pz, int32_t& k) {
  const int32_t iz = fort::int_(z + 0.5f), ia = fort::int_(a + 0.5f);
  if (iz <= 10 && ia - iz <= 11 && ia <= fort::int_(level_parameters.parlev(30))) {
    vec3f p = {px, py, pz};
    razval(u, a, z, p, k);
  } else {
    evanuc(u, a, z, px, py, pz, k);
  }
}

// The emission cascade of the hot nucleus (u GeV, a, z, p GeV/c), then every piece of its
// hot-fragment list.
void cascade_and_deexcite(float& u, float& a, float& z, float& px, float& py, float& pz,
                          int32_t& k) {
  int32_t nhot = 0;
  evahot(u, a, z, px, py, pz, nhot);
  for (int32_t i = 1; i <= nhot && !deex_failure.failed; ++i) {
    const auto& s = smpe_list.smpe;
    deexcite_piece(s(3, i), s(1, i), s(2, i), s(4, i), s(5, i), s(6, i), k);
  }
}

// Evaporation path: the emission cascade, then every hot piece.
void evaporate(float u, float a, float z, const vec3f& p, int32_t& k) {
  count_nucleus(fort::int_(a + 0.5f));
  float px = p[0], py = p[1], pz = p[2];
  cascade_and_deexcite(u, a, z, px, py, pz, k);
}

bool partition_acceptable() {
  for (int32_t i = 1; i <= zp.nf; ++i) {
    const int32_t ia = fort::int_(zp.pa(i) + 0.5f);
    const int32_t iz = fort::int_(zp.paz(i) + 0.5f);
    if (ia > 1 && !(iz > 0 && iz < ia)) return false;
  }
  return true;
}

// The statistical set-up of one multifragmentation: temperature t (MeV), charge chemical
// potential dz, mean multiplicity m and three-fragment share p3; grand says whether the
// partition is drawn from the multiplicities (select) or from the lists (chosaz), rebuilt
// whether a set-up was computed here rather than taken from the cache.
struct breakup_setup {
  float t = 0.0f, dz = 0.0f, m = 0.0f, p3 = 0.0f;
  bool grand = true;
  bool rebuilt = false;
};

// The set-up for (A, Z, ua MeV per nucleon): the cached one when `same`, else from framik and,
// for a grand-canonical draw, fragte.
breakup_setup set_up_breakup(float a, float z, float ua, bool same, bool mult_switch, int32_t ia) {
  const int32_t ima = deex_settings.ima;
  constexpr float mlim = 3.3f;
  breakup_setup b;
  if (ima == 0) {
    b.p3 = 1.0f;
  } else if (same) {
    b.t = zs.t;
    b.dz = zs.dz;
    b.m = zs.m;
    b.p3 = zs.p3;
  } else {
    reset_errors();
    framik(a, z, ua, deex_settings.fkacol, deex_settings.epsil0, b.t, b.m);
    ++zs.framik_calls;
    b.rebuilt = true;
    zs.m1 = b.m;
    for (int32_t i = 1; i <= fort::int_(a + 0.5f); ++i) zs.srn1(i) = multifrag_tables.n(i);
    b.p3 = multifrag_tables.pshare(3);
  }
  if (ima != 0) b.grand = mult_switch ? b.m > mlim : b.p3 > 0.55f;
  if (b.grand) {
    ++zs.attempts;
    if (same) {
      b.t = zs.t;
      b.dz = zs.dz;
    } else {
      float kf = 1.0f, x = 0.0f;
      fragte(a, z, ua, kf, deex_settings.epsil0, b.t, x, b.dz, b.m);
      ++zs.fragte_calls;
      b.rebuilt = true;
      zs.m2 = b.m;
      for (int32_t i = 1; i <= ia; ++i) zs.srn2(i) = multifrag_tables.n(i);
    }
  }
  return b;
}

// What the partition draws ended in.
enum class partition_outcome {
  fitted,     // a partition of several fragments with its temperature
  whole,      // one fragment: the nucleus goes to the evaporation path
  abandoned,  // a failed draw or fit: the nucleus is given up
};

// Draws partitions into zvezd1_partition until one is acceptable and its freeze-out temperature
// tf can be fitted (terms holds the fit's energy terms); caches the set-up under the key.
partition_outcome draw_accepted_partition(float a, float z, float ua, int32_t ia, bool mult_switch,
                                          breakup_setup& b, float& tf, findt_terms& terms) {
  int32_t failed_fits = 0;
  for (int32_t draw = 1;; ++draw) {
    if (draw > partition_resample_cap) {
      deex_give_up("ZVEZD1", a, z, partition_resample_cap);
      if (b.rebuilt) zs.cached = false;
      return partition_outcome::abandoned;
    }
    if (b.grand) {
      if (!mult_switch) {
        const float y = (b.p3 - 0.55f) * 4.0f;
        const float w2 = y < 0.0f ? 0.0f : std::fmin(y, 1.0f);
        const float w1 = 1.0f - w2;
        for (int32_t i = 1; i <= ia; ++i) multifrag_tables.n(i) = w1 * zs.srn1(i) + w2 * zs.srn2(i);
        b.m = w1 * zs.m1 + w2 * zs.m2;
      }
      select(a, z, b.t, b.dz, zp.nf, zp.pa.data(), zp.paz.data());
    } else {
      chosaz(a, z, b.t, zp.nf, zp.pa.data(), zp.paz.data());
    }
    if (deex_failure.failed) {
      if (b.rebuilt) zs.cached = false;
      return partition_outcome::abandoned;
    }
    if (!partition_acceptable()) continue;
    zs.cached = true;
    zs.key_a = a;
    zs.key_z = z;
    zs.key_ua = ua;
    zs.t = b.t;
    zs.dz = b.dz;
    zs.m = b.m;
    zs.p3 = b.p3;
    if (zp.nf == 1) return partition_outcome::whole;
    tf = b.t;
    if (findt(ua, zp.pa.data(), zp.paz.data(), zp.nf, tf, terms)) return partition_outcome::fitted;
    if (++failed_fits > findt_failure_limit) {
      // The event is excluded: nothing of this nucleus is filed and the history runs again.
      deex_give_up("FINDT", a, z, failed_fits);
      return partition_outcome::abandoned;
    }
  }
}

// Orders the fragments' masses (GeV) and charges into amp and zmp, the charged ones first;
// returns their number.
int32_t order_fragments() {
  int32_t nch = 0;
  for (int32_t i = 1; i <= zp.nf; ++i)
    if (zp.paz(i) > 0.0f) {
      ++nch;
      zp.amp(nch) = nucleon_mass_rounded_gev_single * zp.pa(i);
      zp.zmp(nch) = zp.paz(i);
    }
  int32_t l = nch;
  for (int32_t i = 1; i <= zp.nf; ++i)
    if (zp.paz(i) <= 0.0f) {
      ++l;
      zp.amp(l) = nucleon_mass_rounded_gev_single * zp.pa(i);
      zp.zmp(l) = 0.0f;
    }
  return nch;
}

// Momenta of the nch charged fragments from their Coulomb expansion and of the neutral ones from
// the temperature tf (MeV).
void fragment_momenta(float a, int32_t nch, float tf, const findt_terms& terms) {
  const float ec = terms.ec * gev_per_mev_single;
  if (nch <= 1) {
    culimp(zp.nf, a, zp.amp.data(), zp.zmp.data(), zp.p, tf, ec);
  } else {
    culimp(nch, a, zp.amp.data(), zp.zmp.data(), zp.p, tf, ec);
    const int32_t nd = zp.nf - nch;
    if (nd > 0)
      disnet(nd, nch, zp.amp.data(), zp.p, tf,
             static_cast<float>(nd) * 1.5f * tf * gev_per_mev_single);
  }
}

// Each fragment, boosted by beta into the laboratory and heated to tf, de-excites.
void deexcite_fragments(const vec3f& beta, float tf, int32_t& k) {
  for (int32_t i = 1; i <= zp.nf && !deex_failure.failed; ++i) {
    const vec3f& pk = zp.p[i - 1];
    const float mk = zp.amp(i);
    const float e = std::sqrt(pk[0] * pk[0] + pk[1] * pk[1] + pk[2] * pk[2] + mk * mk);
    vec3f pl{};
    clpv(pk, beta, pl, e);
    float ak = mk / nucleon_mass_rounded_gev_single, zk = zp.zmp(i);
    const int32_t iak = fort::int_(ak + 0.5f);
    if (iak >= 1 && iak <= 500) zs.fra(iak) += 1.0f;
    float uk = iak > 3 ? ueva(ak, tf) : 0.0f;
    cascade_and_deexcite(uk, ak, zk, pl[0], pl[1], pl[2], k);
  }
}

// Multifragmentation of (U GeV, A, Z, P GeV/c); returns false when the nucleus goes to the
// evaporation path instead.
bool multifragment(float a, float z, const vec3f& p, float ua, int32_t& k) {
  const bool mult_switch = deex_settings.ima == 4 && a <= 110.0f;
  const float e0 =
      std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2] +
                nucleon_mass_rounded_gev_single * a * nucleon_mass_rounded_gev_single * a);
  const vec3f beta = {p[0] / e0, p[1] / e0, p[2] / e0};
  const bool same = zs.cached && zs.key_a == a && zs.key_z == z && zs.key_ua == ua;
  const int32_t ia = fort::int_(a + 0.5f);
  breakup_setup b = set_up_breakup(a, z, ua, same, mult_switch, ia);
  float tf = b.t;
  findt_terms terms{};
  switch (draw_accepted_partition(a, z, ua, ia, mult_switch, b, tf, terms)) {
    case partition_outcome::abandoned:
      return true;
    case partition_outcome::whole:
      return false;
    case partition_outcome::fitted:
      break;
  }
  fragment_momenta(a, order_fragments(), tf, terms);
  deexcite_fragments(beta, tf, k);
  return true;
}

// Whether the product (ia, iz) is one of the light particles the event's particle table takes:
// n, p, d, t, He-3 or the alpha.
bool is_light_product(int32_t ia, int32_t iz) {
  return (ia == 1 && (iz == 0 || iz == 1)) || (ia == 2 && iz == 1) ||
         (ia == 3 && (iz == 1 || iz == 2)) || (ia == 4 && iz == 2);
}

// Logs that an event table (SPT with its counter KSTART, SNU with NSTART) is full at column.
void log_table_full(const char* table, const char* counter, int32_t column) {
  const auto& hc = history_counters;
  deex_log(
      recio::format("('  Deex: Massive ',A,' exceeded, ',A,'=',I4,'  IXINIT=',I12,"
                    "'  NUMTRE=',I12)",
                    table, counter, column, hc.ixinit, hc.numtre));
}

// Files the light product of sptu entry e into spt at kstart (MeV).
void file_light(long e, int32_t& kstart) {
  auto& st = secondary_particle_table;
  const auto& s = sptu_list.sptu;
  for (int w = 1; w <= 3; ++w) st.spt(w, kstart) = s(3 + w, e);
  st.spt(4, kstart) = s(7, e) * mev_per_gev_single;
  st.spt(5, kstart) = s(8, e);
  st.spt(6, kstart) = s(9, e) * mev_per_gev_single;
  ++kstart;
}

// The charge a filed nucleus of mass number af takes: an unbound light one (A <= 4) becomes a
// bound isobar and a heavier one with no neutron or no proton left over becomes A/2, each
// conversion logged.
int32_t bound_charge(int32_t af, int32_t zf) {
  if (af <= 4) {
    int32_t nz = zf;
    if (af == 2) nz = 1;
    if (af == 3) nz = grn() <= 0.5f ? 1 : 2;
    if (af == 4) nz = 2;
    if (af >= 2) {
      deex_log(
          recio::format("(' DEEX DIAGNOSTIC: Fragment (',I1,',',I1,') is converted',"
                        "        ' into (',I1,',',I1,').')",
                        af, zf, af, nz));
    }
    return nz;
  }
  if (static_cast<float>(zf) >= static_cast<float>(af) - 1.1f || zf < 1.1f) {
    const int32_t nz = fort::nint(static_cast<float>(af) / 2.0f);
    deex_log(
        recio::format("(' DEEX DIAGNOSTIC: Fragment (',I2,',',I2,') is converted',"
                      "        ' into (',I2,',',I2,')')",
                      af, zf, af, nz));
    return nz;
  }
  return zf;
}

// Files the nucleus (af, zf) of sptu entry e into snu at nstart: excitation MeV, fission kind,
// momentum MeV/c.
void file_nucleus(long e, int32_t af, int32_t zf, int32_t& nstart) {
  auto& st = secondary_particle_table;
  const auto& s = sptu_list.sptu;
  st.snu(1, nstart) = static_cast<float>(af);
  st.snu(2, nstart) = static_cast<float>(zf);
  st.snu(3, nstart) = s(10, e);
  st.snu(4, nstart) = s(3, e) > 0.0f ? 3.0f : 2.0f;
  const float pm = mev_per_gev_single * std::sqrt((2.0f * s(9, e) + s(7, e)) * s(7, e));
  const float sn = std::sqrt(std::fmax(0.0f, 1.0f - s(4, e) * s(4, e)));
  st.snu(5, nstart) = pm * sn * s(6, e);
  st.snu(6, nstart) = pm * sn * s(5, e);
  st.snu(7, nstart) = pm * s(4, e);
  ++nstart;
}

// Files the products of sptu: light particles into spt up to column spt_last, nuclei into snu
// up to snu_last; false when a table is full.
bool file_products(int32_t spt_last, int32_t snu_last, int32_t& kstart, int32_t& nstart) {
  const auto& s = sptu_list.sptu;
  for (long e = 1; e <= sptu_entries; ++e) {
    if (s(9, e) <= 0.0f) break;
    const int32_t ia = fort::nint(s(9, e) / nucleon_mass_rounded_gev_single);
    const int32_t iz = fort::nint(s(8, e));
    if (is_light_product(ia, iz)) {
      if (kstart > spt_last) {
        log_table_full("SPT", "KSTART", kstart);
        return false;
      }
      file_light(e, kstart);
      continue;
    }
    if (nstart > snu_last) {
      log_table_full("SNU", "NSTART", nstart);
      return false;
    }
    file_nucleus(e, ia, bound_charge(ia, iz), nstart);
  }
  return true;
}

}  // namespace

void zvezd1(float& u, float& a, float& z, vec3f& p, int32_t& k) {
  errs.errfr = 0.0f;
  if (a < 0.9f) return;
  const int32_t ia = fort::int_(a + 0.5f);
  const float ua = u / a * mev_per_gev_single;
  bool done = false;
  if (a <= level_parameters.parlev(30)) {
    reset_errors();
    if (z <= 10.0f && a - z <= 11.0f) {
      count_nucleus(ia);
      razval(u, a, z, p, k);
      done = true;
    }
  } else if (deex_settings.multifrag_allowed == 0 || ua <= 0.0f) {
    reset_errors();
  } else {
    done = multifragment(a, z, p, ua, k);
  }
  if (!done) evaporate(u, a, z, p, k);
  if (errs.errmi > 0.5f || errs.errma > 0.5f) {
    deex_console("(2X,'SUSPECTING EVENT: AA,ZZ,EE=',3F9.4,' ERRMI,ERRMA=',    2F9.1)", a, z, u,
                 errs.errmi, errs.errma);
  }
  if (errs.errfr > 0.5f) {
    deex_console("(5X,'EVENT EXCLUDED: AA,ZZ,EE=',3F9.4,' ERRFR=',F9.1)", a, z, u, errs.errfr);
  }
}

void deex(const float& u_in, const float& a_in, const float& z_in, const float& px, const float& py,
          const float& pz, int32_t& kstart, int32_t& nstart, int32_t& iret) {
  auto& st = secondary_particle_table;
  const auto& hc = history_counters;
  copy_deex_settings();
  sptu_list.sptu.fill(0.0f);
  // The fission flag of an earlier call would mark this call's nuclei; only the barrier word
  // stays.
  for (long i = 1; i <= fission_words; ++i)
    if (i != 2) fission_record.word(i) = 0.0f;
  float u = u_in * gev_per_mev_single, a = a_in, z = z_in;
  vec3f p = {px * gev_per_mev_single, py * gev_per_mev_single, pz * gev_per_mev_single};
  const int32_t nstart0 = nstart;
  const int32_t snu_last = std::min<int32_t>(st.nsnu2, static_cast<int32_t>(snu_columns));
  const int32_t spt_last = std::min<int32_t>(st.nspt2, static_cast<int32_t>(spt_rows));
  auto mark_empty = [&] {
    // Only a column inside the table can be marked.
    if (nstart0 >= 1 && nstart0 <= snu_last && st.snu(4, nstart0) <= 0.0f)
      st.snu(4, nstart0) = 6.0f;
  };
  auto fail = [&] {
    deex_log(
        recio::format("(' DEEX DIAGNOSTIC: DE-EXCITATION FAILED, A=',F6.1,' Z=',F5.1,"
                      "' U=',F9.4/20X,'IXINIT=',I12,'  NUMTRE=',I6)",
                      a, z, u, hc.ixinit, hc.numtre));
    deex_failure.failed = 0;
    iret = 1;
  };
  if (a < 0.0f || z < 0.0f || u < 0.0f) {
    deex_log(
        recio::format("(' DEEX DIAGNOSTIC: INVALID INPUT FOR DEEX, A=',            F5.2,"
                      "' Z=',F5.2,' U=',F8.1/20X,'IXINIT=',I12,'  NUMTRE=',I6)",
                      a, z, u, hc.ixinit, hc.numtre));
    if (a < 0.0f) a = 0.0f;
    if (z < 0.0f) z = 0.0f;
    if (u < 0.0f) u = 0.0f;
  }
  // A failure of the pre-equilibrium stage of this residue.
  if (deex_failure.failed) {
    fail();
    return;
  }
  if (a < 0.1f) {
    mark_empty();
    return;
  }
  deex_settings.multifrag_allowed =
      a > level_parameters.parlev(30) && u > a * level_parameters.parlev(31) ? 1 : 0;
  int32_t k = 1;
  zvezd1(u, a, z, p, k);
  if (deex_failure.failed) {
    fail();
    return;
  }
  if (!file_products(spt_last, snu_last, kstart, nstart)) {
    iret = 1;
    return;
  }
  mark_empty();
}

void check_deex_settings() {
  struct rule {
    long index;
    const char* label;
    float bound;
    bool strict;  // the value must exceed the bound, else reach it
  };
  static constexpr rule rules[] = {
      {22, "PRECOM", 0.0f, false},        {25, "EPSIL0", 0.0f, true},
      {26, "FKACOL", -1.0f, true},        {28, "AMS", 0.0f, true},
      {33, "FKAP1-Coulomb", -1.0f, true}, {34, "FKAP2-Volume", 0.0f, true}};
  for (const auto& r : rules) {
    const float v = level_parameters.parlev(r.index);
    const bool ok = r.strict ? v > r.bound : v >= r.bound;
    if (ok) continue;
    const std::string text = recio::format(
        "('Generator parameter ',I2,' (',A,') =',1PE12.4,' is out of range: it must be ',A,"
        "0PF5.1)",
        static_cast<int32_t>(r.index), r.label, v, r.strict ? "above" : "at least", r.bound);
    kv_err(text, ex::config);
  }
}

}  // namespace kv
