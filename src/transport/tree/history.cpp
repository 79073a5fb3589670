/*
 * Simulates one primary particle with all its descendants and repeats the whole attempt when an
 * array overflows, a reaction fails or a particle takes too many steps. Each turn of the loop
 * takes a waiting row from the tree, transports it, stores its step records, and then either drops
 * the particle or produces an event whose products are filed as new waiting rows or store rows.
 * The loop ends when no row waits, and headers and end markers are then written. The steps share
 * the pointers in tree_control: LINE2 is the working particle's start row during transport and the
 * next free row between particles. Clearing has to come before those pointers are reset.
 */
#include "transport/tree/history.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "recio/formatted_write.hpp"
#include "recio/fortran.hpp"
#include "recio/list_directed.hpp"
#include "run/beam_parameters.hpp"
#include "run/history_blocks.hpp"
#include "run/messages.hpp"
#include "run/particle_kinds.hpp"
#include "transport/beam/beam_sampling.hpp"
#include "transport/decay/decays.hpp"
#include "transport/end_states.hpp"
#include "transport/nuclear_events.hpp"
#include "transport/reaction_services.hpp"
#include "transport/step/step_loop.hpp"
#include "transport/tree/filing.hpp"

namespace kv {

namespace {

// Every row that a history writes lies below its final pointers (the next free row, the end
// marker in it, the end row of the particle in transport after it), so clearing up to two rows
// beyond them leaves the same all-zero blocks as clearing every row.
template <class T, long W, long R>
void clear_rows(farray<T, W, R>& a, int32_t next) {
  // The upper clamp matters after an overfill, when the pointer can lie at or past the capacity.
  // With next = 3, five rows are cleared.
  const long rows = std::clamp<long>(long(next) + 2, 1, R);
  std::memset(a.data(), 0, sizeof(T) * std::size_t(W) * std::size_t(rows));
}

template <class Store>
void clear_store(Store& st, int32_t next) {
  clear_rows(st.s, next);
  clear_rows(st.is, next);
}

// Header row and end marker of one store whose next free row is `next`.
template <class Store>
void close_store(Store& st, int32_t next, int32_t marker) {
  // Words 1 to 6 repeat the header of the tree, so close must fill tree row 1 before it closes a
  // store.
  for (int k = 1; k <= store_real_words; ++k) st.s(k, 1) = tree(k, 1);
  for (int k = 1; k <= 6; ++k) st.is(k, 1) = itree(k, 1);
  // Row 1 is the header and rows 2 to next - 1 hold particles, so next = 5 gives a count of 3.
  st.is(7, 1) = next - 2;
  // A pointer beyond the capacity puts the marker into the last row instead of outside the array.
  const int32_t end = next < st.capacity ? next : st.capacity;
  st.is(2, end) = -tree_control.ntree;
  st.is(3, end) = marker;
}

void log_diagnostic(const std::string& text) { kv_log(text); }

// Why a history is run again; the run ends when one primary needs too many restarts.
enum class restart_reason { tree_full, tran_full, react_abort, react_failed, filing, step_loop };

const char* reason_text(restart_reason r) {
  switch (r) {
    case restart_reason::tree_full:
      return "the particle tree is full";
    case restart_reason::tran_full:
      return "the track store is full";
    case restart_reason::react_abort:
      return "the reaction generator gave up the event";
    case restart_reason::react_failed:
      return "a nuclear reaction failed";
    case restart_reason::filing:
      return "the products overfill the tree or a store";
    case restart_reason::step_loop:
      return "a particle needed more than 4999 steps";
  }
  return "";
}

// Counts a restart of history n; the cap ends the run rather than looping for ever.
void count_restart(int32_t n, int32_t& restarts, restart_reason why) {
  // The test comes before the increment, so a history gets max_history_restarts further attempts
  // after its first, and the failure after those ends the run.
  if (restarts >= max_history_restarts) {
    kv_err(recio::free_list()
               .t("History")
               .i(n)
               .t(" restarted")
               .i(restarts)
               .t(" times; last reason: ")
               .t(reason_text(why))
               .str(),
           ex::software);
  }
  ++restarts;
  ++history_restarts.total;
}

// Runs one attempt of history n; false when it must be run again (reason in why).
bool run_history(int32_t n, restart_reason& why) {
  // A false return leaves the tree and stores partly filled; the next attempt wipes them in clear.
  // Each false return sets why first, because count_restart reports it.
  auto& tc = tree_control;
  auto& hc = history_counters;
  tc.ntree = n;
  hc.ixinit = hc.ixseed;
  hc.numtre = n;
  // clear takes its limits from the pointers the previous attempt left, and establ overwrites
  // them. In the reverse order, old rows beyond the first few would survive into this history.
  clear();
  establ();
  kv_beam_next_primary(tc.ntree);
  for (;;) {
    int32_t empty = 0;
    takpar(empty);
    if (empty == 1) {
      close(0);
      return true;
    }
    int32_t failed = 0;
    range(failed);
    if (failed == 1) {
      why = restart_reason::step_loop;
      return false;
    }
    // sens labels the steps with the start row at LINE2, so it must run before send or the branch
    // below moves LINE2.
    sens(failed);
    if (failed == 1) {
      why = restart_reason::tran_full;
      return false;
    }
    const int32_t end_row = tc.line2 + 1;
    int32_t kstate = itree(7, end_row);
    // The target choice may turn the end state into an elastic scattering, a reaction, a decay
    // at rest or, for an antiproton stopped where no nucleus is, a stop.
    if (is_nuclear_end(kstate)) {
      prepar();
      kstate = itree(7, end_row);
    }
    if (kstate == state_user_cutoff || kstate == state_left_geometry || kstate == state_stopped) {
      if (kstate == state_user_cutoff) ++tc.count_usercut;
      if (kstate == state_left_geometry) ++tc.count_left;
      if (kstate == state_stopped) ++tc.count_stopped;
      // Nothing is filed for these ends: the start and end rows stay in the tree and LINE2 steps
      // past both.
      tc.line2 += 2;
      // The next particle needs a start row and an end row. With 100 rows, LINE2 = 97 still goes
      // on, while 98 restarts the history.
      if (tc.line2 >= particle_tree.tree_rows - 2) {
        log_diagnostic(
            recio::format("(' GENTRE DIAGNOSTIC: ARRAY TREE EXCEEDED, IXINIT=',             I12,', "
                          "NUMTRE=',I6)",
                          hc.ixinit, hc.numtre));
        why = restart_reason::tree_full;
        return false;
      }
      continue;
    }
    if (kstate == state_decay_in_flight || kstate == state_decay_at_rest) {
      ++tc.count_decay;
      decay1();
    } else if (is_nuclear_end(kstate)) {
      if (kstate == state_reaction) {
        ++tc.count_reaction;
        // react reports trouble in two ways, the event_abort flag and failed; the flag is tested
        // first, so it decides the reason when both are set.
        react(failed);
        if (qgsm_event_flags.event_abort == 1) {
          log_diagnostic(
              recio::format("(' GENTREE DIAGNOSTIC: abnormal return from REACT, ',            "
                            "'(VIZOV1) NUMTRE=',I9)",
                            hc.numtre));
          why = restart_reason::react_abort;
          return false;
        }
        if (failed == 1) {
          log_diagnostic(
              recio::format("(' GENTREE DIAGNOSTIC: abnormal return from REACT, ',            "
                            "'NUMTRE=',I9)",
                            hc.numtre));
          why = restart_reason::react_failed;
          return false;
        }
      } else {
        ++tc.count_elastic;
        elscat();
      }
    } else {
      log_diagnostic(recio::format(
          "(' GENTRE DIAGNOSTIC: UNRECOGNIZED PARTICLE STATUS AFTER',       ' RANGE.',' "
          "KSTATE=',I3,', IXINIT=',I12,', NUMTRE=',I6)",
          kstate, hc.ixinit, hc.numtre));
      // This returns true, so the history is not run again; it is closed with marker 1 instead of
      // the 0 of a normal end.
      closac();
      return true;
    }
    // Decays, reactions and elastic scatterings all meet here. send reads the end state from row
    // LINE2 + 1 and moves LINE2 behind the rows it files, where takpar will find the new waiting
    // particles.
    send(failed);
    if (failed == 1) {
      why = restart_reason::filing;
      return false;
    }
  }
}

}  // namespace

void gentre(const int32_t& n) {
  int32_t restarts = 0;
  restart_reason why = restart_reason::filing;
  while (!run_history(n, why)) count_restart(n, restarts, why);
}

// Reads the pointers but leaves them as they are; establ resets them afterwards.
void clear() {
  const auto& tc = tree_control;
  clear_rows(particle_tree.tree, tc.line2);
  clear_rows(particle_tree.itree, tc.line2);
  clear_store(neutron_store, tc.nneutr);
  clear_store(photon_store, tc.ngamma);
  clear_store(electron_store, tc.nemin);
  clear_store(positron_store, tc.nepls);
  clear_store(nue_store, tc.nnuel);
  clear_store(anue_store, tc.nanue);
  clear_store(numu_store, tc.nnumu);
  clear_store(anumu_store, tc.nanum);
  clear_rows(track_store.tran, tc.nstran);
  clear_rows(track_store.itran, tc.nstran);
  working_particle.wp.fill(0.0f);
  working_particle.iwp.fill(0);
}

void establ() {
  auto& tc = tree_control;
  // Row 1 is kept for the header, so the search starts at row 2, the primary's row, and the next
  // free row is 3. The stores and the track store start at row 2 for the same reason.
  tc.ntake = 2;
  tc.line2 = 3;
  tc.nbrmax = 0;
  tc.zero_word = 0;
  tc.nneutr = tc.ngamma = 2;
  tc.count_elastic = tc.count_reaction = tc.count_usercut = 0;
  tc.count_left = tc.count_stopped = tc.count_decay = 0;
  tc.nstran = tc.nemin = tc.nepls = tc.nnuel = tc.nanue = tc.nnumu = tc.nanum = 2;
}

// Moves the first waiting row (nonzero kind, word 6 equal to -1) to the end of the tree as the new
// working particle. With the primary in row 2 and LINE2 = 3, row 2 is copied to row 3, rows 3 and
// 4 move up to 2 and 3, and LINE2 becomes 2: the particle starts in row 2 and its end goes into
// row 3. When nothing waits, empty becomes 1 and LINE2 stays unchanged.
void takpar(int32_t& empty) {
  auto& tc = tree_control;
  int32_t i = tc.ntake;
  while (i < tc.line2 && !(itree(1, i) != kind_none && itree(6, i) == -1)) ++i;
  if (i >= tc.line2) {
    empty = 1;
    return;
  }
  const int32_t l = tc.line2;
  for (int k = 1; k <= tree_real_words; ++k) tree(k, l) = tree(k, i);
  for (int k = 1; k <= tree_int_words; ++k) itree(k, l) = itree(k, i);
  // With word 6 no longer -1, later searches pass over this row.
  itree(6, l) = 0;
  ++tc.nbrmax;
  // The number the row was filed with must move to word 4 before the new branch number replaces it
  // in word 3.
  itree(4, l) = itree(3, l);
  itree(3, l) = tc.nbrmax;
  // nucpar puts the mass number and charge of a heavy ion into words 14 and 15.
  projectile_az.aproj = tree(14, l);
  projectile_az.zproj = tree(15, l);
  // Rows i + 1 .. LINE2 + 1 move one row up; each row is contiguous in both arrays.
  const std::size_t rows = static_cast<std::size_t>(l + 1 - i);
  // Source and destination overlap by all but one row, which memmove allows and memcpy does not.
  std::memmove(&tree(1, i), &tree(1, i + 1), rows * tree_real_words * sizeof(float));
  std::memmove(&itree(1, i), &itree(1, i + 1), rows * tree_int_words * sizeof(int32_t));
  tc.line2 = l - 1;
  // Rows before i were found not waiting and new ones are filed behind them, so the next search
  // can start here.
  tc.ntake = i;
  empty = 0;
}

void sens(int32_t& failed) {
  auto& tc = tree_control;
  const int32_t istep = fort::int_(stepr(2, 1));
  // The sum is the last row to be written. Keeping it below tran_rows leaves the following row
  // free for the end marker.
  if (tc.nstran + istep >= track_store.tran_rows) {
    log_diagnostic(
        recio::format("(' SENS DIAGNOSTIC: ARRAY TRAN EXCEEDED, IXINIT=',I12,           ', "
                      "NUMTRE=',I6)",
                      history_counters.ixinit, history_counters.numtre));
    failed = 1;
    return;
  }
  failed = 0;
  const int32_t l = tc.line2;
  constexpr int words[5] = {4, 6, 7, 8, 9};
  // Records 0 to istep make istep + 1 rows: with istep = 4 and nstran = 2, rows 2 to 6 are filled
  // and nstran becomes 7.
  for (int32_t s = 0; s <= istep; ++s) {
    const int32_t row = tc.nstran + s;
    for (int k = 1; k <= 5; ++k) tran(k, row) = stepr(words[k - 1], s + 1);
    // Kind, history number and branch number of the start row tie each step to its particle.
    for (int k = 1; k <= 3; ++k) itran(k, row) = itree(k, l);
    for (int k = 1; k <= 3; ++k) itran(k + 3, row) = fort::int_(stepr(k, s + 1));
  }
  tc.nstran += istep + 1;
}

// Turns the counters and pointers into header rows and puts an end marker, the negative history
// number with the given marker, into the next free row of each array.
void close(const int32_t& marker) {
  const auto& tc = tree_control;
  tree(1, 1) = static_cast<float>(tc.count_elastic);
  tree(2, 1) = static_cast<float>(tc.count_reaction);
  tree(3, 1) = static_cast<float>(tc.count_usercut);
  tree(4, 1) = static_cast<float>(tc.count_left);
  tree(5, 1) = static_cast<float>(tc.count_stopped);
  tree(6, 1) = static_cast<float>(tc.count_decay);
  for (int k = 7; k <= tree_real_words; ++k) tree(k, 1) = 0.0f;
  itree(1, 1) = 0;
  itree(2, 1) = tc.ntree;
  itree(3, 1) = tc.line2 - 2;
  itree(4, 1) = tc.nbrmax;
  itree(5, 1) = tc.zero_word;
  // The tree header also carries the neutron and photon counts; in the store headers, word 7 is
  // replaced by the store's own count.
  itree(6, 1) = tc.nneutr - 2;
  itree(7, 1) = tc.ngamma - 2;
  const int32_t end = tc.line2 < particle_tree.tree_rows ? tc.line2 : particle_tree.tree_rows;
  itree(2, end) = -tc.ntree;
  itree(3, end) = marker;

  close_store(neutron_store, tc.nneutr, marker);
  close_store(photon_store, tc.ngamma, marker);
  close_store(electron_store, tc.nemin, marker);
  close_store(positron_store, tc.nepls, marker);
  close_store(nue_store, tc.nnuel, marker);
  close_store(anue_store, tc.nanue, marker);
  close_store(numu_store, tc.nnumu, marker);
  close_store(anumu_store, tc.nanum, marker);

  for (int k = 1; k <= tran_real_words; ++k) tran(k, 1) = 0.0;
  itran(1, 1) = 0;
  itran(2, 1) = tc.ntree;
  itran(3, 1) = tc.nstran - 2;
  itran(4, 1) = tc.nbrmax;
  itran(5, 1) = 0;
  itran(6, 1) = 0;
  // As in the tree and the stores, a pointer past the end is held to the last row.
  const int32_t tend = tc.nstran < track_store.tran_rows ? tc.nstran : track_store.tran_rows;
  itran(2, tend) = -tc.ntree;
  itran(3, tend) = marker;
}

// Logs the pointers beside the counts of the last event filed, then closes with marker 1. When
// run_history calls it, send has not run for the current particle, so the K counts belong to an
// earlier event, while ISTEP belongs to the current particle.
void closac() {
  const auto& tc = tree_control;
  const auto& ec = event_counts;
  log_diagnostic(recio::format(
      "(' OVERFILLING OF THE TREE OR SOURCES OR TRAN',                  ' NTREE=',I6,5X,"
      "'NBRMAX=',I6,5X,'NSTRAN=',I6)",
      tc.ntree, tc.nbrmax, tc.nstran));
  log_diagnostic(recio::format(
      "(10X,'LINE2=',I5,5X,'KPRINU=',I1,5X,'KSECNU=',I2,5X,                   'KCASC=',I4)",
      tc.line2, ec.kprinu, ec.ksecnu, ec.kcasc));
  log_diagnostic(recio::format("(10X,'NNEUTR=',I4,5X,'KNEUTR=',I4)", tc.nneutr, ec.kneutr));
  log_diagnostic(recio::format("(10X,'NGAMMA=',I4,5X,'KGAMMA=',I4)", tc.ngamma, ec.kgamma));
  log_diagnostic(recio::format("(10X,'NEMIN=',I4,5X,'KEMIN=',I4)", tc.nemin, ec.kemin));
  log_diagnostic(recio::format("(10X,'NEPLS=',I4,5X,'KEPLS=',I4)", tc.nepls, ec.kepls));
  log_diagnostic(recio::format("(10X,'NNUEL=',I4,5X,'KNUEL=',I4)", tc.nnuel, ec.knuel));
  log_diagnostic(recio::format("(10X,'NANUE=',I4,5X,'KANUE=',I4)", tc.nanue, ec.kanue));
  log_diagnostic(recio::format("(10X,'NNUMU=',I4,5X,'KNUMU=',I4)", tc.nnumu, ec.knumu));
  log_diagnostic(recio::format("(10X,'NANUM=',I4,5X,'KANUM=',I4)", tc.nanum, ec.kanum));
  log_diagnostic(recio::format("(10X,'ISTEP=',I4)", fort::int_(stepr(2, 1))));
  close(1);
}

}  // namespace kv
