// Element table and ICRU material data against their reference rows.
#include "media/element_data.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "media/media_tables.hpp"
#include "run/messages.hpp"
#include "support/test_support.hpp"

namespace {

using namespace kv;

// Checks the element table and the ICRU material lookups against literal reference values and
// against rules swept over whole id ranges. The reference rows pin chosen nuclides and compounds
// to exact floats; the sweeps then cover the ids between them, where a slip in one entry would
// otherwise go unseen. These tests only read the shared tables, so they can run in any order.
// Invalid requests end the program, so each one runs in a child process, and the log that child
// leaves on disk is read afterwards.
struct element_case {
  int id;
  const char* symbol;
  float z, a, rho, ival, radl, ivgas, ivcond;
};

// Reference rows of the element table, special nuclides included.
const element_case element_cases[] = {
    {1, " H", 1, 1.00797f, 0.0808f, 19.2f, 63.047f, 19.2f, 19.2f},
    {2, "He", 2, 4.0026f, 0.19f, 41.8f, 94.3221f, 41.8f, 47.2f},
    {6, " C", 6, 12.01115f, 2.26f, 78.0f, 42.6983f, 70.0f, 81.0f},
    {7, " N", 7, 14.0067f, 1.14f, 82.0f, 37.9879f, 82.0f, 82.0f},
    {8, " O", 8, 15.9994f, 1.568f, 95.0f, 34.2381f, 97.0f, 106.0f},
    {9, " F", 9, 18.9984f, 1.5f, 115.0f, 32.9303f, 115.0f, 112.0f},
    {13, "Al", 13, 26.9815f, 2.702f, 166.0f, 24.0111f, 166.0f, 187.6f},
    {17, "Cl", 17, 35.453f, 2.2f, 174.0f, 19.2783f, 174.0f, 180.0f},
    {20, "Ca", 20, 40.08f, 1.55f, 191.0f, 16.1442f, 191.0f, 215.8f},
    {26, "Fe", 26, 55.847f, 7.86f, 286.0f, 13.8389f, 286.0f, 323.2f},
    {29, "Cu", 29, 63.54f, 8.9333f, 322.0f, 12.8616f, 322.0f, 363.9f},
    {82, "Pb", 82, 207.19f, 11.34f, 823.0f, 6.3688f, 823.0f, 930.0f},
    {92, " U", 92, 238.03f, 18.9f, 890.0f, 5.999f, 890.0f, 1005.7f},
    {101, " D", 1, 2.0f, 0.0808f, 19.2f, 63.047f, 19.2f, 19.2f},
    {102, " T", 1, 3.0f, 0.0808f, 19.2f, 63.047f, 19.2f, 19.2f},
    {103, " U", 92, 235.0f, 18.9f, 890.0f, 5.999f, 890.0f, 1005.7f},
    {104, "He", 2, 3.0f, 0.19f, 41.8f, 94.3221f, 41.8f, 47.2f},
    {105, "Li", 3, 6.0f, 0.534f, 40.0f, 82.7559f, 40.0f, 45.2f},
    {106, " B", 5, 10.0f, 2.5f, 76.0f, 52.6868f, 76.0f, 85.9f},
    {107, "Pu", 94, 240.0f, 19.737f, 921.0f, 6.0f, 921.0f, 1040.7f},
    {108, "ZZ", 1, 1.0f, 1.0f, 10.0f, 5.0f, 10.0f, 10.0f},
    {110, "ZZ", 1, 1.0f, 1.0f, 10.0f, 5.0f, 10.0f, 10.0f},
};

// Floats are compared for equality, not within a tolerance, so an entry must be the same float as
// the literal here. Ids 101 to 107 are nuclides with a charge and mass of their own, such as 103
// with Z = 92 and A = 235.
TEST(ElementTable, ReferenceRows) {
  for (const auto& c : element_cases) {
    SCOPED_TRACE(c.id);
    const auto& t = element_table;
    // Exactly two characters are taken, so a one-letter symbol has to keep its leading blank, as
    // in " H".
    EXPECT_EQ(std::string(t.symb(c.id).data(), 2), c.symbol);
    EXPECT_EQ(t.znuc(c.id), c.z);
    EXPECT_EQ(t.atwei(c.id), c.a);
    EXPECT_EQ(t.elrho(c.id), c.rho);
    EXPECT_EQ(t.elival(c.id), c.ival);
    EXPECT_EQ(elradl(c.id), c.radl);
    EXPECT_EQ(elivc(c.id, 1), c.ivgas);
    EXPECT_EQ(elivc(c.id, 2), c.ivcond);
  }
}

TEST(ElementTable, ColumnRules) {
  // Two characters per id without separators: id 6 starts at offset 2 * 5 = 10 and reads " C".
  const std::string symbols =
      " HHeLiBe B C N O FNeNaMgAlSi P SClAr KCaScTi VCrMnFeCoNiCuZnGaGeAsSeBrKrRbSr YZrNbMoTcRuRh"
      "PdAgCdInSnSbTe IXeCsBaLaCePrNdPmSmEuGdTbDyHoErTmYbLuHfTa WReOsIrPtAuHgTlPbBiPoAtRnFrRaAcTh"
      "Pa UNpPuAmCmBkCfEsFm D T UHeLi BPuZZZZZZ";
  for (int id = 1; id <= 110; ++id) {
    SCOPED_TRACE(id);
    EXPECT_EQ(std::string(element_table.symb(id).data(), 2), symbols.substr(2 * (id - 1), 2));
    // From 101 on the id is no longer the charge, so the rules below stop at 100.
    if (id > 100) continue;
    EXPECT_EQ(element_table.znuc(id), static_cast<float>(id));
    const float ival = element_table.elival(id);
    // Carbon and oxygen have a gas value of their own: 70 against 78 in the table, and 97 against
    // 95.
    if (id != 6 && id != 8) {
      EXPECT_EQ(elivc(id, 1), ival);
    }
    // Outside these six elements the condensed value is the table value times 1.13, rounded to one
    // decimal: aluminium gives 1.13 * 166 = 187.58, stored as 187.6. The tolerance is therefore
    // just over half of 0.1.
    const bool cond_exception = id == 1 || id == 6 || id == 7 || id == 8 || id == 9 || id == 17;
    if (!cond_exception) {
      EXPECT_NEAR(elivc(id, 2), 1.13f * ival, 0.0501f);
    }
    if (id >= 93) {
      EXPECT_EQ(elradl(id), 6.0f);
    }
    EXPECT_GT(element_table.elrho(id), 0.0f);
  }
  for (int id : {10, 61, 85, 87, 89, 97, 98, 99, 100}) EXPECT_EQ(element_table.elrho(id), 1.0f);
}

TEST(IcruData, ReferenceCompositions) {
  struct compound {
    int id;
    float rho;
    std::vector<std::pair<int, float>> parts;
  };
  // Parts are pairs of charge and weight fraction in ascending charge. Ids 276 and 277 share one
  // composition and differ only in density, so a mix-up of the two shows in icru_rho alone.
  const compound cases[] = {
      {99,
       1.127f,
       {{1, 0.101327f},
        {6, 0.775501f},
        {7, 0.035057f},
        {8, 0.052316f},
        {9, 0.017422f},
        {20, 0.018378f}}},
      {104, 0.00120479f, {{6, 0.000124f}, {7, 0.755267f}, {8, 0.231781f}, {18, 0.012827f}}},
      {276, 1.0f, {{1, 0.111894f}, {8, 0.888106f}}},
      {277, 0.000756182f, {{1, 0.111894f}, {8, 0.888106f}}},
      {278, 0.87f, {{1, 0.094935f}, {6, 0.905065f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(icru_rho(c.id), c.rho);
    ASSERT_EQ(icru_nelem(c.id), static_cast<int>(c.parts.size()));
    // The lookups count elements from 1, the vector from 0.
    for (int n = 1; n <= icru_nelem(c.id); ++n) {
      EXPECT_EQ(icru_elz(n, c.id), c.parts[n - 1].first);
      EXPECT_EQ(icru_elfrac(n, c.id), c.parts[n - 1].second);
    }
  }
  // Element carbon (6) and graphite (906) have different densities, 2.0 and 1.7, although both
  // consist of carbon alone.
  for (auto [id, rho] : {std::pair{1, 8.3748e-5f},
                         {6, 2.0f},
                         {7, 0.00116528f},
                         {8, 0.00133151f},
                         {82, 11.35f},
                         {906, 1.7f}})
    EXPECT_EQ(icru_rho(id), rho) << id;
}

TEST(IcruData, PackedListIsConsistent) {
  int used = 0;
  for (int id = 99; id <= 278; ++id) {
    const int n = icru_nelem(id);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 14);
    float sum = 0;
    for (int k = 1; k <= n; ++k) {
      sum += icru_elfrac(k, id);
      if (k > 1) {
        // Strictly ascending charges also rule out an element listed twice in one compound.
        EXPECT_LT(icru_elz(k - 1, id), icru_elz(k, id)) << id;
      }
    }
    // With six decimals, as in the reference compositions, 14 fractions can be off by 14 * 0.5e-6
    // = 7e-6 at worst, which stays within the tolerance.
    EXPECT_NEAR(sum, 1.0f, 1e-5f) << id;
    EXPECT_GT(icru_rho(id), 0.0f);
    used += n;
  }
  // The total over all 180 compounds shows an entry lost or added even where that compound's
  // fractions still sum to one.
  EXPECT_EQ(used, 633);
  EXPECT_EQ(icru_nelem(118), 14);
}

TEST(IcruData, ElementsGraphiteAndStates) {
  EXPECT_EQ(icru_nelem(906), 1);
  EXPECT_EQ(icru_elz(1, 906), 6);
  EXPECT_EQ(icru_elz(1, 26), 26);
  // Index 0 is accepted for a single element and gives the whole weight; only an index above 1 is
  // refused, as the death test shows.
  EXPECT_EQ(icru_elfrac(0, 8), 1.0f);
  const std::pair<int, int> states[] = {{7, 0},   {906, 0}, {104, 1}, {276, 2},
                                        {277, 1}, {161, 1}, {99, 2}};
  for (auto [id, s] : states) EXPECT_EQ(icru_state(id), s) << id;
}

TEST(IcruDataDeath, InvalidRequestsEndTheRun) {
  const std::pair<std::function<void()>, const char*> cases[] = {
      {[] { icru_elfrac(2, 8); }, "ICRU<99 906 only one element"},
      {[] { icru_elz(2, 906); }, "ICRU_ID 906 has only one element"},
      {[] { icru_elz(2, 5); }, "ICRU<99 906 only one element"},
      {[] { icru_rho(279); }, "invalid ICRU_ID"},
      {[] { icru_nelem(0); }, "invalid ICRU_ID"},
  };
  // The errors go through the message system: on standard error and in the log.
  for (const auto& [call, text] : cases) {
    // A new directory for each case means that the text found in the log can only come from that
    // case.
    kvtest::temp_dir dir("icru");
    const std::string log = (dir / "icru.log").string();
    EXPECT_EXIT(
        {
          kv_setup_logger(log.c_str(), 4);
          call();
        },
        testing::ExitedWithCode(78), text);
    // The same string serves as a pattern above and as plain text here, which works because none
    // of the messages contains a regex metacharacter.
    EXPECT_NE(dir.read("icru.log").find(text), std::string::npos) << text;
  }
}

}  // namespace
