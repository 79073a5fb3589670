// hhqgse: runs the collision driver on a fixed proton-proton collision at 200 GeV/c and
// prints each event's products, their balance and their formation points on standard output.
#include <cmath>
#include <cstdio>
#include <string>

#include "hadron/collision_entry.hpp"
#include "hadron/decays.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/hadron_cross_sections.hpp"
#include "hadron/hadron_masses.hpp"
#include "hadron/product_list.hpp"
#include "hadron/qgsm_settings.hpp"
#include "hadron/reaction_choice.hpp"
#include "recio/formatted_write.hpp"
#include "run/random.hpp"

using namespace kv;

namespace {

void out(const std::string& s) { std::fputs((s + "\n").c_str(), stdout); }

// Suffix 1 is the moving hadron and 2 the one at rest. readhh fills every field; the sig values
// are in mb and depend on the codes, masses and momenta beside them.
struct event_inputs {
  int32_t lprint, ik1, ik2;
  double am1, px1, py1, pz1, am2, px2, py2, pz2, sigtot, sigcx, sigan, sigel;
};

// readhh: the fixed inputs and switches of every event.
void readhh(event_inputs& in) {
  auto& st = qgsm_settings;
  in.lprint = 0;
  in.ik1 = in.ik2 = 1120;
  // Keeps the single-precision value, about 4.4000001, which differs from the double 4.4.
  st.e_switch = static_cast<double>(4.4f);
  st.notre = 1;
  // The fill must come first, since it would switch reaction 4 back on.
  st.reaction_on.fill(1);
  st.reaction_on(4) = 0;
  qgsm_run_mode.run_mode = 1;
  st.nodcay = 0;
  st.chains_mode = 1;
  interaction_scalars.iseamode = 0;
  st.cm_output = 0;
  // xs below captures in by reference and reads these masses and the momenta at each call, so all
  // of them must be set before the first cross section is taken.
  in.am1 = amass(in.ik1);
  in.am2 = amass(in.ik2);
  in.px1 = in.py1 = 0.0;
  in.pz1 = 200.0;
  in.px2 = in.py2 = in.pz2 = 0.0;
  // With px1 = py1 = 0 the magnitude equals pz1, 200, so p can stand in the z place of the crosec
  // call.
  const double p = std::sqrt(in.px1 * in.px1 + in.py1 * in.py1 + in.pz1 * in.pz1);
  auto xs = [&](int32_t kind, double& sig) {
    crosec(kind, in.ik1, in.ik2, in.px1, in.py1, p, in.am1, in.px2, in.py2, in.pz2, in.am2, sig, 0);
  };
  xs(0, in.sigel);
  xs(1, in.sigtot);
  xs(2, in.sigcx);
  xs(3, in.sigan);
}

// The string is 8 characters long whatever label writes, which keeps substr(0, 5) in prtevt within
// range.
std::string name_of(int32_t id) {
  char lab[9] = {};
  label(lab, id);
  return std::string(lab, 8);
}

// prtevt: decays and prints the products of one event.
void prtevt(const int32_t& ievent) {
  auto& pl = pptcl_block;
  auto& st = qgsm_settings;
  if (ievent >= 2) qgsm_print_switch.print_switch = 0;
  // Length before any decay. The first loop rereads pl.nptcl and so also reaches entries that
  // decay adds; the coordinate table stops at n0.
  const int32_t n0 = pl.nptcl;
  if (n0 == 0) return;
  if (st.notre != 0) {
    out(recio::format("(/15X,30HREACTION CROSS SECTION SIGEVT=,E11.4,2HMB)",
                      candidate_list.sigevt));
    if (st.reaction_on(7) != 0)
      out(recio::format("(/20X,41HNUMBER OF COLLISIONS INSIDE NUCLEON NCOL=,I5)",
                        pomeron_config.npom));
    out(
        recio::format("(//10X,26HPRODUCED HADRON PARAMETERS//                      6X,1HI,8X,"
                      "2HPX,8X,2HPY,8X,2HPZ,8X,2HP0,6X,4HMASS,2X,5HIDENT       ,7X,5HIORIG,5X,"
                      "5HIDCAY,4X,5HLABEL)"));
  }
  double sum[4] = {0, 0, 0, 0};
  // d carries decay's answer for the current product, and only a negative one lets it into the
  // sums. With nodcay set, decay is not called and d stays -1, so every product counts.
  int32_t mult = 0, d = -1;
  for (int32_t i = 1; i <= pl.nptcl; ++i) {
    if (st.nodcay == 0) decay(i, d);
    const std::string lab = name_of(pl.ident(i));
    if (d < 0) {
      // The multiplicity takes charged products with idcay 0; the small threshold treats a rounded
      // zero charge as neutral.
      if (std::fabs(charge(pl.ident(i))) > static_cast<double>(1e-6f) && pl.idcay(i) == 0) ++mult;
      for (int k = 0; k < 4; ++k) sum[k] += pl.pptcl(k + 1, i);
    }
    if (st.notre != 0)
      out(recio::format("(1X,I6,5F10.2,I7,I12,I10,4X,A5)", i, pl.pptcl(1, i), pl.pptcl(2, i),
                        pl.pptcl(3, i), pl.pptcl(4, i), pl.pptcl(5, i), pl.ident(i), pl.iorig(i),
                        pl.idcay(i), lab.substr(0, 5)));
  }
  if (st.notre != 0) {
    out(
        recio::format("(/10X,6HSUMPX=,E11.4,7H SUMPY=,E11.4,7H SUMPZ=,E11.4,       8H SUMS0 =,"
                      "E11.4,8H  MULT =,I8)",
                      sum[0], sum[1], sum[2], sum[3], mult));
    out(
        recio::format("(//10X,27HPRODUCED HADRON COORDINATES//                     6X,1HI,8X,"
                      "2HRX,8X,2HRY,8X,2HRZ,6X,4HTIME,6X,5HIDENT               ,7X,5HLIDER,5X,"
                      "5HIDCAY,4X,5HLABEL)"));
  } else {
    for (int32_t i = 1; i <= pl.nptcl; ++i) {
      if (pl.idcay(i) != 0) continue;
      // Drawn before the identity test, so each product with idcay 0 uses one random number;
      // drawing only for codes 20 and -20 would shift all later numbers.
      const double u = rndmd();
      if (pl.ident(i) == 20 || pl.ident(i) == -20) pl.ident(i) = u > 0.5 ? 230 : -230;
    }
  }
  for (int32_t i = 1; i <= n0 && st.notre != 0; ++i)
    out(recio::format("(1X,I6,4(1X,E11.4),I7,F12.3,I10,4X,A5)", i, pl.pptcl(6, i), pl.pptcl(7, i),
                      pl.pptcl(8, i), pl.pptcl(9, i), pl.ident(i), plider_block.plider(i),
                      pl.idcay(i), name_of(pl.ident(i)).substr(0, 5)));
  // The switches are integers; written as logical values, non-zero is true.
  if (st.notre != 0)
    out(recio::format("(5X,' NOTRE=',L5,' NOETA=',L5,' NODCAY=',L5,' NOKA0=',L5)", st.notre != 0,
                      st.noeta != 0, st.nodcay != 0, st.noka0 != 0));
}

}  // namespace

int main() {
  auto& st = qgsm_settings;
  st.inunit = 18;
  st.prunit = 16;
  setcon();
  // The generator's state is empty until seeded; the program uses the run's default seed.
  init_ran(1);
  event_inputs in;
  // This first call gives lprint its value before setdky reads it.
  readhh(in);
  setdky(in.lprint);
  // The counter lives in the shared settings, where the called routines can read the event number.
  for (st.ievent = 1; st.ievent <= st.drv_nevent; ++st.ievent) {
    // Sets the inputs and switches afresh, so that a change made during one event does not reach
    // the next.
    readhh(in);
    collhh(in.ik1, in.am1, in.px1, in.py1, in.pz1, in.ik2, in.am2, in.px2, in.py2, in.pz2,
           in.sigtot, in.sigan, in.sigel);
    // Reads the shared product list, so it must run before the next collhh call.
    prtevt(st.ievent);
  }
  std::fflush(stdout);
  return 0;
}
