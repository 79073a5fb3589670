/*
 * Builds the table of lowest transport energies per particle kind and logs it. cutoff clears both
 * arrays first, so nothing stored in them earlier survives the call; it then sets the defaults,
 * raises tminus to them and prints both.
 */
#include "transport/cutoffs.hpp"

#include <array>
#include <string>

#include "recio/formatted_write.hpp"
#include "run/messages.hpp"

namespace kv {

namespace {

// Charged hadrons, muons and ions stop being transported below 25 keV (per nucleon).
constexpr int charged_kinds[] = {2, 3, 4, 7, 8, 9, 10, 11, 15, 16, 21, 22, 23, 24, 25};
constexpr float charged_cutoff = 0.025f;  // MeV

// Hands kv_log one record at a time. Text without a newline makes one call, and a trailing newline
// adds a last empty one.
void log_records(const std::string& records) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = records.find('\n', start);
    kv_log(records.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

// The order of kinds sets the order of the printed columns; the kinds are one-based indices.
template <std::size_t N>
std::array<float, N> of_kinds(const farray<float, num_cutoff_kinds>& t,
                              const std::array<int, N>& kinds) {
  std::array<float, N> v{};
  for (std::size_t j = 0; j < N; ++j) v[j] = t(kinds[j]);
  return v;
}

}  // namespace

void cutoff() {
  transport_cutoffs.tminus.fill(0.0f);
  transport_cutoffs.tdflt.fill(0.0f);
  for (int k : charged_kinds) transport_cutoffs.tdflt(k) = charged_cutoff;
  // Leaves 0.025 in tminus for the 15 charged kinds and 0 for the other ten.
  for (long k = 1; k <= num_cutoff_kinds; ++k) {
    if (transport_cutoffs.tdflt(k) > transport_cutoffs.tminus(k)) {
      transport_cutoffs.tminus(k) = transport_cutoffs.tdflt(k);
    }
  }

  // These orders must match the headings below. Kinds 10 and 11 have a cut-off but no column.
  constexpr std::array<int, 8> hadrons = {2, 3, 4, 7, 8, 9, 15, 16};
  constexpr std::array<int, 5> ions = {21, 22, 23, 24, 25};
  const auto& t = transport_cutoffs;
  log_records(recio::format("(10X,'CUTOFF ENERGIES for charged particles transport.')"));
  log_records(
      recio::format("(10X,'       P     PI-     PI+  Anti P      K-      K+',         "
                    "'     MU-     MU+')"));
  log_records(recio::format("('     DFLT:',8F8.3)", of_kinds(t.tdflt, hadrons)));
  log_records(recio::format("('     USER:',8F8.3)", of_kinds(t.tminus, hadrons)));
  log_records(recio::format("(10X,'   DEUTR  TRITON     He3   Alpha HEV*ION')"));
  log_records(recio::format("('     DFLT:',5F8.3)", of_kinds(t.tdflt, ions)));
  log_records(recio::format("('     USER:',5F8.3)", of_kinds(t.tminus, ions)));
}

}  // namespace kv
