// Cost of the reaction generator's per-interaction clearing and of turning 50 cascade products
// into transport kinds in the laboratory frame. The allocs counter must stay 0.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <new>

#include "deexcitation/reaction_blocks.hpp"
#include "reaction/event_products.hpp"
#include "reaction/generator_entry.hpp"
#include "run/random.hpp"
#include "run/secondary_particle_table.hpp"

namespace {
// Counts the calls of the replaced operator new in the whole program, the benchmark library's own
// included, so a benchmark must take the difference of two readings. It is a plain long without
// locking, which suits single-threaded benchmarks only.
long allocations = 0;
}  // namespace

// Counting replacement of the global allocation functions.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  ++allocations;
  // malloc(0) may return null, which would look like exhausted memory here, so a request of 0
  // bytes asks for 1.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Memory from the replaced operator new comes from malloc, so both forms of delete must hand it to
// free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

void set_capacities() {
  auto& t = kv::secondary_particle_table;
  t.nspt1 = 6;
  t.nspt2 = 400;
  t.nsnu1 = 10;
  t.nsnu2 = 51;
  t.in_dir(1) = 0.3f;
  t.in_dir(2) = 0.6f;
  t.in_dir(3) = 0.8f;
}

void BM_ClearEvent(benchmark::State& state) {
  set_capacities();
  // Read after the set-up, so that only allocations from here on count.
  const long before = allocations;
  for (auto _ : state) {
    kv::clear_event();
    benchmark::DoNotOptimize(kv::memorx.pme(1, 1));
  }
  // The total over the whole loop, not a mean per iteration: a single allocation in any iteration
  // shows.
  state.counters["allocs"] = static_cast<double>(allocations - before);
}
BENCHMARK(BM_ClearEvent);

// 50 cascade products: nucleons, charged and neutral pions, in random directions.
void fill_products() {
  const int32_t codes[] = {1120, 1220, 120, -120, 110};
  const int32_t charges[] = {1, 0, 1, -1, 0};
  const double masses[] = {0.94, 0.94, 0.14, 0.14, 0.14};
  kv::init_ran(4711);
  for (int32_t e = 1; e <= 50; ++e) {
    // The three arrays share this index. It starts at 1 for e = 1 and returns to 0 at e = 5, so 50
    // products hold ten of each kind.
    const int k = e % 5;
    const double p = 0.1 + kv::grn(), ct = 1.0 - 2.0 * kv::grn(), phi = 6.2831853 * kv::grn();
    const double st = std::sqrt(1.0 - ct * ct);
    kv::memorx.pme(4, e) = p * st * std::cos(phi);
    kv::memorx.pme(5, e) = p * st * std::sin(phi);
    kv::memorx.pme(6, e) = p * ct;
    kv::memorx.pme(9, e) = masses[k];
    // Kinetic energy from momentum and mass: p = 0.5 with mass 0.94 gives 1.0647 - 0.94 = 0.1247.
    kv::memorx.pme(8, e) = std::sqrt(p * p + masses[k] * masses[k]) - masses[k];
    kv::memorx.ime(1, e) = charges[k];
    kv::idpme_block.idpme(e) = codes[k];
  }
}

void BM_Convert50Products(benchmark::State& state) {
  set_capacities();
  kv::clear_event();
  // Filled once, outside the timed loop, so that the random draws are not part of the conversion's
  // cost.
  fill_products();
  const long before = allocations;
  for (auto _ : state) {
    int32_t kspt = 0;
    kv::orxcon(50, kspt);
    kv::to_laboratory();
    kv::convert_kinds();
    benchmark::DoNotOptimize(kv::secondary_particle_table.spt(1, 50));
  }
  state.counters["allocs"] = static_cast<double>(allocations - before);
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_Convert50Products);

}  // namespace
