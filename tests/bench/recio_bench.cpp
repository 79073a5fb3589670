// Cost of formatted output and fixed-column input through cached format texts.
#include <benchmark/benchmark.h>

#include <string>

#include "recio/formatted_read.hpp"
#include "recio/formatted_write.hpp"
#include "recio/list_directed.hpp"

namespace {

void BM_FormatCard(benchmark::State& state) {
  // The array holds one value for each of the six D10.3 fields, with a negative value, a zero and
  // both small and large exponents among them.
  const double v[6] = {1.5, -2.25, 1234.5, 0.0, 1e-5, 3e12};
  for (auto _ : state) {
    std::string s = kv::recio::format("(2X,A3,1X,I4,6D10.3)", "RPP", 17, v);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_FormatCard);

void BM_ReadCard(benchmark::State& state) {
  // Columns 3-5 hold the name and 7-10 the integer 12. Of the ten-column reals after them, the
  // third has no decimal point, the fourth is blank and the sixth lies beyond the end of the card.
  const std::string card = "  RPP   12       1.0      -2.5     12345               3.0D1";
  std::string name;
  int n = 0;
  double v[6];
  for (auto _ : state) {
    auto st = kv::recio::read_format(card, "(2X,A3,1X,I4,6D10.3)", name, n, v);
    benchmark::DoNotOptimize(st);
  }
}
BENCHMARK(BM_ReadCard);

void BM_FreeList(benchmark::State& state) {
  for (auto _ : state) {
    std::string s = kv::recio::free_list().t("  Primary particle no.").i(12345).d(0.25).str();
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_FreeList);

}  // namespace
