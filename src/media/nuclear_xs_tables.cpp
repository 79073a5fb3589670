// Index tables of the hadron-nucleus compilation and the nucleus-nucleus formula's parameters.
#include "media/media_tables.hpp"

namespace kv {

void fill_crosec(farray<float, max_xs_points + 1, 3, num_xs_nuclei, num_xs_rows>& c);

namespace {

constexpr int32_t invern[num_xs_nuclei] = {1,  101, 2,  3,  4,  6,  7,  8,  11, 13,
                                           14, 20,  26, 29, 42, 48, 50, 74, 82, 92};

// Energy dependence of the transparency term of the nucleus-nucleus formula.
constexpr float cx[50] = {1.98f,  560.0f, 1.624f, 0.2336f, 195.0f, -1.112f, 1.427f, 200.0f, 0.07f,
                          0.87f,  20.0f,  -1.55f, 2.1f,    700.0f, -1.01f,  1.08f,  400.0f, -0.59f,
                          0.94f,  560.0f, 1.585f, 0.178f,  195.0f, -1.768f, 1.652f, 2.45f,  225.0f,
                          -2.25f, 2.0f,   100.0f, -4.61f,  3.18f,  185.0f,  -3.0f,  2.4f,   185.0f,
                          -3.0f,  2.4f,   185.0f, -4.77f,  3.18f,  185.0f,  -4.77f, 3.18f,  225.0f,
                          -2.25f, 2.0f,   100.0f, -4.61f,  3.18f};

// The tabulated nucleus of an id and, for the others, the neighbours in mass: the nearest
// nuclei of the compilation below and above in Z (D and Li have no points of their own).
void fill_index(nuclear_xs_tables_block& t) {
  constexpr int32_t direct[] = {1, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  auto z_of = [&](int32_t i) { return t.invern(i) == 101 ? 1 : t.invern(i); };
  for (long id = 1; id <= num_nuclides; ++id) t.nrec(id) = -1;
  for (int32_t i : direct) {
    t.nrec(t.invern(i)) = i;
    t.pair(1, t.invern(i)) = i;
    t.pair(2, t.invern(i)) = i;
  }
  for (int32_t z = 1; z <= 100; ++z) {
    if (t.nrec(z) >= 0) continue;
    int32_t below = 0, above = 0;
    for (int32_t i : direct) {
      if (z_of(i) < z) below = i;
      if (z_of(i) > z && above == 0) above = i;
    }
    if (above == 0) above = below = 20;
    t.pair(1, z) = below;
    t.pair(2, z) = above;
  }
  const int32_t special[][3] = {{101, 1, 3},   {102, 1, 3},  {103, 19, 20}, {104, 1, 3},
                                {105, 3, 5},   {106, 5, 6},  {107, 20, 20}, {108, 20, 20},
                                {109, 20, 20}, {110, 20, 20}};
  for (const auto& s : special) {
    t.nrec(s[0]) = -1;
    t.pair(1, s[0]) = s[1];
    t.pair(2, s[0]) = s[2];
  }
}

nuclear_xs_tables_block make_tables() {
  nuclear_xs_tables_block t;
  for (long i = 1; i <= num_xs_nuclei; ++i) t.invern(i) = invern[i - 1];
  for (long i = 1; i <= 50; ++i) t.cx(i) = cx[i - 1];
  fill_index(t);
  fill_crosec(t.crosec);
  return t;
}

}  // namespace

const nuclear_xs_tables_block nuclear_xs_tables = make_tables();

}  // namespace kv
