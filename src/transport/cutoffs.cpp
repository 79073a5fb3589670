#include "transport/cutoffs.hpp"

namespace kv {

namespace {

// Charged hadrons, muons and ions stop being transported below 25 keV (per nucleon).
constexpr int charged_kinds[] = {2, 3, 4, 7, 8, 9, 10, 11, 15, 16, 21, 22, 23, 24, 25};
constexpr float charged_cutoff = 0.025f;  // MeV

}  // namespace

void cutoff() {
  transport_cutoffs.tminus.fill(0.0f);
  transport_cutoffs.tdflt.fill(0.0f);
  for (int k : charged_kinds) transport_cutoffs.tdflt(k) = charged_cutoff;
  for (long k = 1; k <= num_cutoff_kinds; ++k) {
    if (transport_cutoffs.tdflt(k) > transport_cutoffs.tminus(k)) {
      transport_cutoffs.tminus(k) = transport_cutoffs.tdflt(k);
    }
  }
}

}  // namespace kv
