#include "transport/varnok.hpp"

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "geometry/ct_volume.hpp"
#include "geometry/geometry_blocks.hpp"
#include "geometry/geometry_setup.hpp"
#include "geometry/zone_queries.hpp"
#include "media/media_setup.hpp"
#include "media/media_tables.hpp"
#include "recio/formatted_write.hpp"
#include "recio/fortran.hpp"
#include "recio/list_directed.hpp"
#include "recio/units.hpp"
#include "run/beam_parameters.hpp"
#include "run/card_reader.hpp"
#include "run/file_units.hpp"
#include "run/history_blocks.hpp"
#include "run/messages.hpp"
#include "run/paths.hpp"
#include "run/run_blocks.hpp"
#include "run/signals_timers.hpp"
#include "run/text_utils.hpp"
#include "transport/beam/beam_model.hpp"
#include "transport/capacities.hpp"
#include "transport/cutoffs.hpp"
#include "transport/deexcitation_services.hpp"
#include "transport/generator_parameters.hpp"
#include "transport/isotopes.hpp"
#include "transport/low_energy_neutrons.hpp"
#include "transport/neutron_listing.hpp"
#include "transport/particle_tree.hpp"
#include "transport/reaction_services.hpp"
#include "transport/scoring_services.hpp"
#include "transport/tree/history.hpp"

namespace kv {

namespace {

// Whole seconds of the time-of-day clock.
long wall_seconds() { return static_cast<long>(std::time(nullptr)); }

// A duration as sectime writes it, without its trailing blanks.
std::string duration_text(long seconds) {
  char field[32];
  const int s = static_cast<int>(seconds);
  sectime(s, field);
  std::string text(field, sizeof field);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Copies the geometry file into the log, comment lines included.
void log_input_file(const char* path) {
  open_unit_or_end(unit_geo, path);
  std::string record;
  while (recio::read_line(unit_geo, record).ok()) {
    if (record.size() > 4096) record.resize(4096);
    kv_log(record);
  }
  recio::close_unit(unit_geo);
}

// Every zone's medium must be defined in the media file or be the outside vacuum.
void check_zone_media() {
  for (int32_t zone = 1; zone <= geometry_bodies_zones.numzon; ++zone) {
    const int32_t medium = gzmed(zone);
    if (medium > medium_tables.nummed && medium != vacuum_medium) {
      kv_err(recio::free_list()
                 .t("medium ")
                 .i(medium)
                 .t(" in geo.dat was not specified in mat.dat.")
                 .str(),
             ex::config);
    }
  }
}

// The beam modulator's zone must be one of the geometry's: any other zone is never entered, and
// the modulator would silently do nothing.
void check_modulator_zone() {
  const beam_workspace* wb = workspace_slots.beam_ws;
  if (!wb || !wb->modulator || wb->modulator->dim == 0) return;
  const rifi& r = *wb->modulator;
  if (r.zone >= 1 && r.zone <= geometry_bodies_zones.numzon) return;
  kv_error(ex::config, "in %s line %i: USEBMOD zone %i is outside 1 to %i, the zones of %s.\n",
           input_file_paths.fname_beam, r.line, r.zone, geometry_bodies_zones.numzon,
           input_file_paths.fname_geo);
}

// Every CT voxel value 10001 to 10100 names a user medium of mat.dat, which must exist; the
// CT tissue media that follow the user media are not for the cube to name.
void check_ct_media() {
  if (ct_header.ctloaded != 1) return;
  // Hounsfield values (below 10000) take the CT tissue media that VOXMED adds; without them the
  // tissue classes would fall on user media or on media that were never defined.
  if (medium_tables.medium_scratch != 1) {
    for (std::size_t i = 0; i < ct_arrays.cthu.size(); ++i) {
      if (ct_arrays.cthu[i] >= 10000) continue;
      kv_err(std::string("the VOX body of ") + input_file_paths.fname_geo +
                 " holds Hounsfield values (voxel " + std::to_string(i + 1) + ": " +
                 std::to_string(ct_arrays.cthu[i]) + "), but " + input_file_paths.fname_mat +
                 " has no VOXMED medium for its tissues.",
             ex::config);
    }
  }
  const int32_t user_media =
      medium_tables.medium_scratch == 1 ? medium_tables.nvoxoff : medium_tables.nummed;
  for (std::size_t i = 0; i < ct_arrays.cthu.size(); ++i) {
    const int32_t h = ct_arrays.cthu[i];
    if (h < 10001 || h > 10100 || h - 10000 <= user_media) continue;
    kv_err(recio::free_list()
               .t("CT cube: voxel")
               .i(static_cast<int32_t>(i + 1))
               .t("holds the value")
               .i(h)
               .t(", medium")
               .i(h - 10000)
               .t(", which mat.dat does not define.")
               .str(),
           ex::dataerr);
  }
}

// The first significant card decides whether the media file can be read at all.
void check_media_file() {
  char card[card_field_width];
  skipcomm(unit_mat, card);
  if (length(card) == 0) {
    kv_err("mat.dat seems to be empty.", ex::config);
  }
  if (std::string_view(card, 6) == "NUMMED") {
    kv_err("mat.dat is in legacy format, please update it.", ex::config);
  }
}

}  // namespace

void set_up_physics() {
  kv_file_must_exist(input_file_paths.fname_geo);
  kv_file_must_exist(input_file_paths.fname_mat);

  open_unit_or_end(unit_geo, input_file_paths.fname_geo);
  open_unit_or_end(unit_geo_echo, input_file_paths.fname_for017, recio::file_status::unknown);
  open_unit_or_end(unit_mat, input_file_paths.fname_mat);

  debug_switches.genprint = 0;
  debug_switches.reactflag = 0;

  dimar();
  prtlevr();
  check_deex_settings();
  kv_info("Initializing geometry...");
  geoini();
  check_modulator_zone();

  kv_log("--- CG-GEOMETRY INPUT FILE ---");
  log_input_file(input_file_paths.fname_geo);
  kv_log("");

  kv_log("--- INPUT DATA FOR VARNOK TRANSPORT CALCULATION ---");
  check_media_file();
  recio::rewind_unit(unit_mat);
  inmacr2();
  recio::close_unit(unit_mat);
  check_zone_media();
  check_ct_media();

  bdprin();
  kv_info(" Setting up stopping power tables...");
  kv_log(recio::format("(A,A,I2,A,A,A)", "   Calculation of dE/dX(E), R(E) and Opt(E)",
                       " for all NUMMED=", medium_tables.nummed, " media",
                       " according to Modified Bethe-Bloch and", " Lindhard-Scharff formulas."));

  calmac(1);
  roptpr(1);
  allions(1);
  kv_info("   Calculation of dE/dX(E) completed.");
  replacement(input_file_paths.wdir);

  if (projectile_az.aproj > 0.0f && projectile_az.zproj > 0.0f) {
    calmhi(1);
    if (fort::int_(projectile_az.zproj) <= 20) {
      ropthi20(1);
    } else {
      ropthi(1);
    }
  }

  check_tables_finite();
  lnmacr();
  clerln();
  cutoff();
  initam();
  initis();

  if (run_options.legacydet == 1) {
    initdet();
  } else {
    kv_score_finalize_f();
  }

  kv_log("END OF SETUP");
  history_counters.ixseed = history_counters.ixfirs;
  kv_info("");
  kv_info("Starting transport engine...");
}

namespace {

// One save of the detectors after history n (0 when no history ran).
void save_results(int32_t n) {
  if (run_options.legacybdo == 1 && run_options.legacydet == 1) {
    savedet(n);
  } else if (run_options.legacybdo == 1) {
    // -l chooses the old files of the fixed-column form; keyword estimators are saved as usual.
    static bool warned = false;
    if (!warned)
      kv_warn(
          "-l applies to the fixed-column detectors only; keyword estimators are saved as usual.");
    warned = true;
    kv_score_save_f(n);
  } else if (run_options.legacydet == 1) {
    kv_legacy_save_f();
  } else {
    kv_score_save_f(n);
  }
}

// State of the progress lines: the time and primary number of the previous rate update.
struct progress_state {
  long loop_start = 0;
  long run_start = 0;
  long previous_time = 0;
  int32_t previous_n = 0;
  long rate = 0;
};

void print_progress(int32_t n, progress_state& ps) {
  const long k = wall_seconds();
  if (k - ps.previous_time > 0) {
    ps.rate = (n - ps.previous_n) / (k - ps.previous_time);
    ps.previous_n = n;
  }
  const int32_t timer = run_options.timer;
  const int32_t nstat = primary_counts.nstat;
  // Set-up longer than the -t limit would leave a negative time; the loop stops after this
  // history anyway, so the line shows 0.
  auto time_left = [&] {
    const long left = timer - (wall_seconds() - ps.run_start);
    return left > 0 ? left : 0L;
  };
  std::string eta;
  if (nstat > 0) {
    const long elapsed = k - ps.loop_start;
    const float fraction = static_cast<float>(n) / static_cast<float>(nstat);
    const long estimate =
        static_cast<long>(fort::nint(static_cast<double>(elapsed) / fraction)) - elapsed;
    long shown = estimate;
    if (timer > 0) {
      const long left = time_left();
      shown = estimate < left ? estimate : left;
    } else if (timer == 0) {
      shown = 0;
    }
    eta = duration_text(shown);
  } else if (timer > 0) {
    eta = duration_text(time_left());
  } else if (timer == 0) {
    eta = duration_text(0);
  } else {
    eta = " (infinite)";
  }
  ps.previous_time = k;
  kv_info(recio::free_list()
              .t("  Primary particle no.")
              .i(n)
              .t("     ETR:")
              .t(eta)
              .t("     prim/sec:")
              .i(static_cast<int32_t>(ps.rate))
              .str());
}

bool progress_due(int32_t n) {
  const int32_t nstat = primary_counts.nstat;
  return (nstat >= 1 && nstat <= 1000) || n % 1000 == 0 || n == 100;
}

}  // namespace

void varnok() {
  progress_state ps;
  ps.run_start = wall_seconds();

  set_up_physics();

  if (run_options.nstat_override >= -1) {
    primary_counts.nstat = run_options.nstat_override;
    if (run_options.nstat_override == -1) {
      kv_info(
          recio::free_list().t("  Particle number overridden to     :").t("  -1 (infinite)").str());
    } else {
      kv_info(recio::free_list()
                  .t("  Particle number overridden to     :")
                  .i(run_options.nstat_override)
                  .str());
    }
  }
  if (run_options.timer >= 0) {
    kv_info(recio::free_list()
                .t("  Total max. runtime limited to     :")
                .t(duration_text(run_options.timer))
                .str());
  }

  ps.loop_start = wall_seconds();
  ps.previous_time = ps.loop_start;
  kv_timer_reset();

  // The signal handlers were installed before the set-up (a signal during it would otherwise
  // end the process). A SIGUSR1 that came during the set-up is served by the first save; a
  // SIGINT ends the run before the first history, and saves nothing: no history ran, and the
  // files of an earlier run stay as they are.
  int32_t n = 0;
  if (signal_flags.sigint == 1) {
    kv_info(" Caught SIGINT during the set-up: no history run, nothing saved.");
  } else if (primary_counts.nstat == 0) {
    save_results(n);
  } else {
    for (;;) {
      ++n;
      primary_counts.iprim = n;
      if (debug_switches.idebug != 0) {
        std::fputs(
            (recio::free_list().t(" ##################### Part#: ").i(n).str() + "\n").c_str(),
            stdout);
      }
      if (n == 1) kv_info(recio::free_list().t("  Primary particle no.").i(n).str());
      if (progress_due(n)) print_progress(n, ps);

      gentre(n);
      if (run_options.legacydet == 1) {
        scorefrag();
      } else {
        kv_score_stack_f();
      }
      if (beam_parameters.makeln == 1) writln(n);
      neutlo();

      const int32_t nsave = primary_counts.nsave;
      const int32_t nstat = primary_counts.nstat;
      const bool save_due = nsave > 0 && n % nsave == 0;
      bool stop = nstat > 0 && n >= nstat;
      if (signal_flags.sigint == 1) {
        kv_info(" Caught SIGINT. Save data and exit.");
        stop = true;
      }
      if (run_options.timer >= 0 && wall_seconds() - ps.run_start >= run_options.timer) {
        kv_info(recio::free_list().t("  Reached time limit specified ").t("by -t option.").str());
        stop = true;
      }
      if (stop || save_due || signal_flags.sigusr1 == 1) {
        if (signal_flags.sigusr1 == 1) kv_info(" Caught SIGUSR1. Saving data.");
        save_results(n);
        signal_flags.sigusr1 = 0;
      }
      if (stop) break;
    }
  }

  const long now = wall_seconds();
  const long loop_seconds = now - ps.loop_start;
  const int32_t final_rate = loop_seconds > 0 ? static_cast<int32_t>(n / loop_seconds) : 0;
  const std::string run_time = duration_text(now - ps.run_start);
  kv_info("");
  kv_info("Transport completed.");
  kv_info(recio::free_list().t("Run time:").t(run_time).t("     prim/sec:").i(final_rate).str());
  if (history_restarts.total != 0) {
    kv_info(recio::free_list().t("Histories restarted:").i(history_restarts.total).str());
  }
}

}  // namespace kv
