// Output sections: every quantity keyword, differential axes, units, file names and formats.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "keyword_fixture.hpp"

namespace {

using kvtest::keyword_run;
using kvtest::units;

// Each test writes detector text, loads it through a fresh keyword_run and checks what the parser
// leaves in r.ws: estimators with their pages, geometries and filters. Text that the run prints is
// read from r.out. The quantity table serves twice, first to generate the input and then as the
// expected page contents, so its row order is also the page order. Options that influence the
// result, such as progress and coffset, have to be set before load.
struct quantity_row {
  const char* word;
  int id;
  const char* unit;
  int norm_class;
};

// Several words may share one id as aliases: nzone and zone both give 18, let and dedx both give
// 35. The last column also drives the checks below, where 3 means the page needs a second
// accumulator.
const quantity_row quantity_rows[] = {
    {"energy", 1, "MeV", 2},
    {"fluence", 2, "/cm^2", 2},
    {"crossflu", 3, "/cm^2", 2},
    {"letflu", 4, "MeV/cm", 2},
    {"dose", 5, "MeV/g", 2},
    {"dlet", 6, "MeV/cm", 3},
    {"tlet", 7, "MeV/cm", 3},
    {"avgenergy", 8, "MeV", 3},
    {"avgbeta", 9, "", 3},
    {"spc", 10, "", 2},
    {"material", 11, "", 0},
    {"ddd", 12, "MeV/g", 2},
    {"alanine", 13, "Gy(RE)", 2},
    {"normcount", 14, "#", 2},
    {"petcount", 15, "/cm^3", 2},
    {"dletg", 16, "MeV/cm", 3},
    {"tletg", 17, "MeV/cm", 3},
    {"nzone", 18, "", 0},
    {"zone", 18, "", 0},
    {"nmedium", 19, "", 0},
    {"rho", 20, "g/cm^3", 0},
    {"1mevneq", 24, "/cm^2", 2},
    {"angle", 25, "deg", 3},
    {"e", 27, "MeV", 2},
    {"ekin", 27, "MeV", 2},
    {"enuc", 28, "MeV/nucleon", 2},
    {"eamu", 29, "MeV/amu", 2},
    {"a", 30, "", 2},
    {"amass", 31, "MeV/c^2", 2},
    {"gen", 33, "", 2},
    {"id", 34, "", 2},
    {"let", 35, "MeV/cm", 2},
    {"dedx", 35, "MeV/cm", 2},
    {"mdedx", 36, "MeV cm^2/g", 2},
    {"nkerma", 38, "Gy", 2},
    {"dosegy", 39, "Gy", 2},
    {"doseeqv", 40, "Sv", 2},
    {"eqvdose", 41, "Sv", 2},
    {"user", 42, "", 2},
    {"user1", 42, "", 2},
    {"user2", 43, "", 2},
    {"neqvdose", 44, "Sv", 2},
    {"z2beta2", 46, "e^2", 3},
    {"dz2beta2", 46, "e^2", 3},
    {"tz2beta2", 47, "e^2", 3},
    {"q", 48, "", 3},
    {"dq", 48, "", 3},
    {"tq", 49, "", 3},
    {"zeff2beta2", 53, "e^2", 3},
    {"dzeff2beta2", 53, "e^2", 3},
    {"tzeff2beta2", 54, "e^2", 3},
    {"count", 55, "", 1},
    {"normcountpoint", 56, "", 2},
    {"countpoint", 57, "", 1},
    {"moca_yf", 58, "MeV/cm", 3},
    {"moca_yd", 59, "MeV/cm", 3},
    {"qeff", 61, "", 3},
    {"dqeff", 61, "", 3},
    {"tqeff", 62, "", 3},
    {"mcpl", 63, "", 4},
};

TEST(ScoringOutput, EveryQuantityKeywordMakesItsPage) {
  std::string text =
      "Geometry zone\n  Name z\n  Zone [1:2]\n  Volume 1\nOutput\n  Filename q.bdo\n"
      "  Geo Z\n";
  // Quantities that keyword detectors never accumulate are refused (see the bad files).
  std::vector<quantity_row> rows;
  // Filtering comes before the text is built, so rows[i] and page i stay in step; skipping a word
  // only while writing the text would shift each later comparison.
  for (const quantity_row& q : quantity_rows)
    if (q.id != 3 && q.id != 4 && q.id != 10 && q.id != 15) rows.push_back(q);
  int n = 0;
  for (const quantity_row& q : rows) {
    std::string w = q.word;
    // The counter is tested before it is raised, so every second word is upper-cased: energy stays
    // as it is, FLUENCE is written in capitals, and so on.
    if (n++ % 2)
      for (char& c : w) c = static_cast<char>(std::toupper(c));  // any case
    // Each quantity has its own Variance line; the data_variance checks on every page below depend
    // on it.
    text += "  Quantity " + w + "\n  Variance\n";
  }
  keyword_run r;
  r.load(text);
  // The word trace has an id but no row in the table, because its page has no bins and is checked
  // in a test of its own. An unknown word gives 0, so 0 cannot serve as a quantity id.
  EXPECT_EQ(kv::_lookup_quantity("trace"), 26);
  EXPECT_EQ(kv::_lookup_quantity("doze"), 0);

  const kv::score_estimator& e = *r.ws->estimators[0];
  // A fatal check, because the loop runs to npages and indexes rows with it; more pages than rows
  // would read past the vector.
  ASSERT_EQ(e.npages, static_cast<int>(rows.size()));
  for (int i = 0; i < e.npages; ++i) {
    const quantity_row& q = rows[i];
    const kv::score_page& p = *e.pages[i];
    SCOPED_TRACE(q.word);
    EXPECT_EQ(kv::_lookup_quantity(q.word), q.id);
    EXPECT_EQ(p.quantity, q.id);
    EXPECT_EQ(p.page_index, static_cast<uint64_t>(i));
    EXPECT_EQ(units(p.unit, "/"), q.unit);
    EXPECT_EQ(p.norm_class, q.norm_class);
    // Zone [1:2] makes two zones, hence two values on an ordinary page. The mcpl page instead
    // expects 80000 * 2 = 160000.
    const uint64_t len = q.id == 63 ? 80000u * 2 : 2u;  // room for 10000 listed particles
    EXPECT_EQ(p.page_length, len);
    EXPECT_NE(p.data, nullptr);
    EXPECT_NE(p.data_variance, nullptr);
    // Class 3 pages must have the second data array and its variance, and the others must have
    // neither: dlet has both, dose has null pointers.
    EXPECT_EQ(p.two_accumulators, q.norm_class == 3);
    EXPECT_EQ(p.data2 != nullptr, q.norm_class == 3);
    EXPECT_EQ(p.data2_variance != nullptr, q.norm_class == 3);
    // Only nkerma (38) and neqvdose (44) get a medium without naming one. These are the two pages
    // behind the count of two WATER messages below.
    EXPECT_EQ(p.own_settings->nkmedium, q.id == 38 || q.id == 44 ? 7 : -1);
  }
  size_t defaults = 0;
  // Raising the position after each hit makes the next search start behind it; without that the
  // same hit would be found forever.
  for (size_t at = 0; (at = r.out.find("Defaulting to WATER", at)) != std::string::npos; ++at)
    ++defaults;
  EXPECT_EQ(defaults, 2u);
  EXPECT_NE(r.out.find("  Estimator 0 : q.bdo with " + std::to_string(rows.size()) + " page(s)"),
            std::string::npos);
}

// The four quantities differ in how many axes they give and in what order, so bins, units and page
// length can be told apart for each combination.
TEST(ScoringOutput, DifferentialAxesSizeThePageAndJoinUnits) {
  keyword_run r;
  r.load(R"(Geometry mesh
  Name m
  X 0 1 4
Output
  Filename d.bdo
  Geo m
  Quantity Fluence
  Diff1 0 100 10
  Diff1type E
  Quantity fluence
  Diff1 1 100 2 log
  Diff1type e
  Diff2 1e-3 10 3 LOG
  Diff2type enuc
  Quantity dose
  Diff2 0 1 5
  Diff1 0 2 3
  Diff1type let
  Quantity e
  Diff1type e
)");
  // The length is the number of mesh elements times both bin counts. X 0 1 4 gives 4 elements, so
  // the second row needs 4 * 2 * 3 = 24 and the first 4 * 10 * 1 = 40.
  struct row {
    uint64_t bins1, bins2;
    int axes, log1, log2;
    uint64_t length;
    const char* slash;
    const char* semicolon;
  };
  // In the third row the 5 bins of Diff2 still multiply the length, 4 * 3 * 5 = 60, although one
  // axis is counted. In the last row Diff1type without Diff1 adds its unit but no axis.
  const row rows[] = {
      {10, 1, 1, 0, 0, 40, "/cm^2/MeV", "/cm^2;MeV"},
      {2, 3, 2, 1, 1, 24, "/cm^2/MeV/MeV/nucleon", "/cm^2;MeV;MeV/nucleon"},
      {3, 5, 1, 0, 0, 60, "MeV/g/MeV/cm", "MeV/g;MeV/cm"},  // Diff1 last: one axis
      {1, 1, 0, 0, 0, 4, "MeV/MeV", "MeV;MeV"},
  };
  const kv::score_estimator& e = *r.ws->estimators[0];
  ASSERT_EQ(e.npages, 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const kv::score_page& p = *e.pages[i];
    EXPECT_EQ(p.diff1_bins, rows[i].bins1);
    EXPECT_EQ(p.diff2_bins, rows[i].bins2);
    EXPECT_EQ(p.diff_axes, rows[i].axes);
    EXPECT_EQ(p.diff1_log, rows[i].log1);
    EXPECT_EQ(p.diff2_log, rows[i].log2);
    EXPECT_EQ(p.page_length, rows[i].length);
    // Units contain slashes themselves, so the joined form cannot show where one ends; the
    // semicolon form shows that MeV/nucleon is a single entry.
    EXPECT_EQ(units(p.unit, "/"), rows[i].slash);
    EXPECT_EQ(units(p.unit, ";"), rows[i].semicolon);
  }
  // Bounds of a logarithmic axis are kept as written, 1e-3 and 10, not as their logarithms.
  EXPECT_DOUBLE_EQ(e.pages[1]->diff2_min, 1e-3);
  EXPECT_DOUBLE_EQ(e.pages[1]->diff2_max, 10.0);
  // All three axes carry a unit even though the geometry only sets X.
  EXPECT_EQ(units(r.geo("m").axis_unit, ";"), "cm;cm;cm");
}

TEST(ScoringOutput, FileNameGivesFormatAndInsertions) {
  struct row {
    const char* lines;
    bool progress;
    const char* coffset;
    const char* name;
    int format, zipped;
  };
  // An explicit format line after the name overrides the extension, so dose.bdz with txt is
  // neither format 2 nor zipped, whereas bdo leaves the zip flag set. An unknown extension such as
  // .xyz falls back to 2. The date pattern and offset go before the extension, with the pattern
  // still unexpanded, but a.gz gets neither.
  const row rows[] = {
      {"Filename dose.bdz", false, "", "dose.bdz", 2, 1},
      {"Filename dose.bdz\n Fileformat bdo", false, "", "dose.bdz", 2, 1},
      {"Filename dose.bdz\n Fileformat txt", false, "", "dose.bdz", 3, 0},
      {"Filename dose.bdz\n format CSV", false, "", "dose.bdz", 4, 0},
      {"Filename d.txt\n Fileformat bdz", false, "", "d.txt", 2, 1},
      {"Fileformat ascii\n Filename d.bdo", false, "", "d.bdo", 2, 0},  // the later line wins
      {"Filename d.CSV", false, "", "d.CSV", 4, 0},
      {"Filename d.Dat", false, "", "d.Dat", 3, 0},
      {"Filename d.txt", false, "", "d.txt", 3, 0},
      {"Filename d.xyz", false, "", "d.xyz", 2, 0},
      {"Filename dose.bdo", true, "0003", "dose_%Y%m%d_%H%M%S_0003.bdo", 2, 0},
      {"Filename dose.bdo", false, "0003", "dose_0003.bdo", 2, 0},
      {"Filename a.gz", true, "0003", "a.gz", 2, 0},
      {"Filename /abs/dir/x.bdo", false, "", "/abs/dir/x.bdo", 2, 0},
      {"Filename sub/../x.bdo", false, "", "sub/../x.bdo", 2, 0},
      {"Filename x.bdo\n Primaries 250", false, "", "x.bdo", 2, 0},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.lines);
    keyword_run r;
    // Both settings go in before load, since the expected names depend on them.
    r.o.progress = w.progress;
    std::snprintf(r.p.coffset, sizeof r.p.coffset, "%s", w.coffset);
    r.load(std::string("Geometry all\nOutput\n ") + w.lines + "\n Quantity dose\n", false);
    const kv::score_estimator& e = *r.ws->estimators[0];
    EXPECT_STREQ(e.name, w.name);
    EXPECT_EQ(e.format, w.format);
    EXPECT_EQ(e.zipped, w.zipped);
    EXPECT_EQ(e.workdir, r.p.workdir.c_str());
    // Only the row with a Primaries line contains 250; the others must keep the default of 1.
    EXPECT_DOUBLE_EQ(e.primaries, std::string(w.lines).find("250") != std::string::npos ? 250 : 1);
  }
}

TEST(ScoringOutput, EstimatorsWithoutGeoShareTheDefaultGeometry) {
  keyword_run r;
  r.load(R"(Geometry mesh
  Name m
Output
  Filename a.bdo
  Quantity Dose
Output
  Filename b.bdo
  Quantity Fluence
Output
  Filename c.bdo
  Geo m
  Quantity Dose
)");
  // Two estimators lack a Geo line, yet there are two geometries, not three: m and one shared
  // default.
  ASSERT_EQ(r.ws->ngeometries, 2u);
  const kv::score_geometry& all = r.geo("__GEOALL__");
  EXPECT_EQ(all.type, 7);
  EXPECT_EQ(all.data_elements, 1u);
  EXPECT_EQ(all.inverse_volumes[0], 1.0);
  EXPECT_EQ(all.used, 1);
  EXPECT_EQ(units(all.axis_unit, ";"), "cm^3");
  // Comparing addresses proves that both estimators point at the same object and not at equal
  // copies.
  EXPECT_EQ(r.ws->estimators[0]->geometry, &all);
  EXPECT_EQ(r.ws->estimators[1]->geometry, &all);
  EXPECT_EQ(r.ws->estimators[2]->geometry, &r.geo("m"));
  // This message counts estimators from 1, while the setup summary counts from 0, so b.bdo is
  // number 2 here and Estimator 1 in the next check.
  EXPECT_NE(r.out.find("No 'Geometry' attached to estimator number 2 with filename: 'b.bdo'"),
            std::string::npos);
  EXPECT_NE(r.out.find("  Estimator 1 : b.bdo with 1 page(s)"), std::string::npos);
  EXPECT_NE(r.out.find("Parsing " + r.p.detect + "..."), std::string::npos);
  EXPECT_NE(r.out.find("  detector parsing completed.\n"), std::string::npos);
  EXPECT_NE(r.out.find("  detector setup completed.\n"), std::string::npos);
}

TEST(ScoringOutput, TracePagesGetTheirFileAndTheFirstTenPrimaries) {
  keyword_run r;
  kvtest::temp_dir elsewhere("kwabs");
  const std::string absolute = (elsewhere / "trace4.csv").string();
  // The raw string is closed before the last name so that the absolute path can be spliced in.
  // That block also puts Quantity before Filename, so the trace file must open whichever line
  // comes first.
  r.load(R"(Geometry all
  Name a
Filter
  Name protons
  z == 1
Output
  Filename trace1.csv
  Quantity trace
Output
  Filename trace2.csv
  Quantity trace protons
Output
  Filename trace3.csv
  Quantity Trace
Output
  Quantity Trace
  Filename )" +
         absolute + "\n");
  ASSERT_EQ(r.ws->nfilters, 4u);              // one automatic filter per trace without its own
  EXPECT_TRUE(kvtest::fs::exists(absolute));  // an absolute name is not joined
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const kv::score_estimator& e = *r.ws->estimators[i];
    const kv::score_page& p = *e.pages[0];
    // A trace forces format 5, although a .csv name otherwise gives 4.
    EXPECT_EQ(e.format, 5);
    EXPECT_NE(e.trace_file, nullptr);
    if (i < 3) {
      EXPECT_TRUE(kvtest::fs::exists(r.dir / e.name));
    }
    // A trace page stores no bins, so even diff1_bins is 0, where an ordinary quantity without an
    // axis has 1.
    EXPECT_EQ(p.page_length, 0u);
    EXPECT_EQ(p.diff1_bins, 0u);
    ASSERT_EQ(p.nfilters, 1u);
    const kv::score_filter& f = *p.filters[0];
    EXPECT_EQ(f.active, 1);
    // The filter named on the Quantity line takes the place of the automatic one, so this page
    // still has exactly one filter and the rule checks below do not apply to it.
    if (i == 1) {
      EXPECT_STREQ(f.name, "protons");
      continue;
    }
    ASSERT_EQ(f.rules.size(), 1u);
    EXPECT_EQ(f.rules[0].type, 41);
    EXPECT_EQ(f.rules[0].op, 2);
    EXPECT_EQ(f.rules[0].value, 10.0);
  }
}

}  // namespace
