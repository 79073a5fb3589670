// Filter and Settings sections: every rule key and operator, the filter test, every settings key
// and the merge of a page's settings.
#include <gtest/gtest.h>

#include <string>

#include "keyword_fixture.hpp"
#include "media/media_tables.hpp"
#include "run/particles.hpp"

namespace {

using kvtest::keyword_run;

const char* const filter_file = R"(Geometry all
  Name a
  Volume 1
Filter
  Name rules
  Z ==6
  A =12
  E >10
  E <100 ! the comment rule still cuts here
  ENUC <= 50
  EAMU >= 1
  AMASS != 0
  AMU !=0.5 # and here
  ID !=   3 ! and here
  GEN !=1.7
  NPRIM <5
  T >3
  foo bar
Filter
  Name carbon
  z == 6
Filter
  Name window
  e > 10
  e < 100
Filter
  Name pernucleon
  enuc < 5
Filter
  Name notfirst
  gen != 1.7
Filter
  Name peramu
  eamu >= 10
Filter
  Name huge
  nprim < 1e20
  z > -1e20
Filter
  Name carbon
  z == 8
Output
  Filename f.bdo
  Quantity dose rules
  Quantity dose carbon window
  Quantity dose pernucleon
  Quantity dose notfirst
  Quantity dose peramu
  Quantity dose huge
)";

TEST(ScoringFilter, RuleKeysAndOperatorsAreStoredAsCodes) {
  keyword_run r;
  r.load(filter_file);
  const kv::score_filter& f = *r.ws->filters[0];
  EXPECT_STREQ(f.name, "rules");
  // A key that is no rule is named with its file and line, so that a typing error shows.
  for (const char* w : {"detect.dat line 17: unknown filter key 'T' is ignored.",
                        "detect.dat line 18: unknown filter key 'foo' is ignored."})
    EXPECT_NE((r.out + r.err).find(w), std::string::npos) << r.out << r.err;
  EXPECT_EQ(f.count, 0);
  // Set because page 0 names this filter; the second carbon filter is named by no page and stays
  // at 0.
  EXPECT_EQ(f.active, 1);
  EXPECT_EQ(f._emax, 1e99);
  struct rule {
    int type, op;
    double value;
  };
  // The operators are coded as < 1, <= 2, > 3, >= 4, == and = 5, != 6. The rules keep their order
  // in the file, and T and foo leave no entry, so 13 lines give 11 rules.
  const rule want[] = {{10, 5, 6}, {20, 5, 12},  {30, 3, 10}, {30, 1, 100}, {31, 2, 50}, {32, 4, 1},
                       {21, 6, 0}, {22, 6, 0.5}, {1, 6, 3},   {40, 6, 1.7}, {41, 1, 5}};
  // An assertion, since the loop below indexes both lists by the same number.
  ASSERT_EQ(f.rules.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(f.rules[i].type, want[i].type);
    EXPECT_EQ(f.rules[i].op, want[i].op);
    EXPECT_DOUBLE_EQ(f.rules[i].value, want[i].value);
  }
  const kv::score_page& p = *r.ws->estimators[0]->pages[1];
  ASSERT_EQ(p.nfilters, 2u);
  EXPECT_EQ(p.filters[0], r.ws->filters[1]);  // of two sections named carbon, the earlier
  EXPECT_EQ(r.ws->filters[7]->active, 0);
  EXPECT_STREQ(p.filters[1]->name, "window");
}

// If the exclamation mark were taken for a comment here, the rule would lose its operator and its
// number.
TEST(ScoringFilter, NotEqualOnTheLastLineWithoutNewline) {
  keyword_run r;
  r.load("Geometry all\nOutput\n Filename a.bdo\n Quantity dose\nFilter\n Name last\n Z !=6",
         false);
  const kv::score_filter& f = *r.ws->filters[0];
  ASSERT_EQ(f.rules.size(), 1u);
  EXPECT_EQ(f.rules[0].op, 6);
  EXPECT_EQ(f.rules[0].value, 6.0);
  EXPECT_EQ(f.active, 0);
}

TEST(ScoringFilter, CheckPassesOnlyParticlesThatMeetEveryRule) {
  keyword_run r;
  r.load(filter_file);
  // Generation is set after the initialization, so that the value given by the caller is the one
  // that counts.
  auto particle = [](int jpart, int z, int a, int gen = 0) {
    kv::particle_record p{};
    kv::kv_particle_init(jpart, z, a, p);
    p.generation = gen;
    return p;
  };
  struct row {
    int page;
    kv::particle_record p;
    double e;
    int pass;
  };
  // The energy is divided by the nucleon number for page 2, so carbon at 48 MeV gives 4 and
  // passes, while 72 MeV gives 6 and fails the limit of 5. Page 4 divides by the mass instead: 10
  // / 1.007 = 9.93 is below 10, and 11 / 1.007 = 10.92 is above it.
  const row rows[] = {
      {1, particle(25, 6, 12), 50, 1},   // carbon in the window
      {1, particle(25, 6, 12), 100, 0},  // upper bound excluded
      {1, particle(25, 6, 12), 10, 0},
      {1, particle(2, 1, 1), 50, 0},    // not carbon
      {2, particle(25, 6, 12), 48, 1},  // 4 MeV per nucleon
      {2, particle(25, 6, 12), 72, 0},
      {2, particle(12, 0, 0), 4, 1},    // a photon compares its energy
      {3, particle(2, 1, 1, 1), 5, 0},  // 1.7 is compared as 1
      {3, particle(2, 1, 1, 2), 5, 1},
      {3, particle(2, 1, 1, 0), 5, 1},
      {4, particle(2, 1, 1), 10, 0},  // 10 MeV / 1.007 u
      {4, particle(2, 1, 1), 11, 1},
      {4, particle(12, 0, 0), 10, 1},  // massless: the energy itself
      {5, particle(2, 1, 1), 1, 1},    // bounds beyond the integer range
  };
  const kv::score_estimator& e = *r.ws->estimators[0];
  testing::internal::CaptureStderr();
  for (const row& w : rows) {
    const kv::score_page& p = *e.pages[w.page];
    EXPECT_EQ(kv::kv_score_filter_check(p.filters, p.nfilters, w.e, w.p), w.pass)
        << "page " << w.page << " E " << w.e << " jpart " << w.p.jpart;
  }
  // A page without filters scores each particle, and the null list must not be read when the count
  // is 0.
  EXPECT_EQ(kv::kv_score_filter_check(nullptr, 0, 1.0, particle(2, 1, 1)), 1);
  // The reader refuses rules without a known operator; one made otherwise warns and passes.
  kv::score_filter odd;
  // Built by hand with an operator code that no operator text maps to. The proton's nucleon number
  // of 1 differs from 12, so the pass comes from the unknown operator and not from a match.
  odd.rules.push_back({20, -1, 12.0});
  kv::score_filter* odd_list[] = {&odd};
  EXPECT_EQ(kv::kv_score_filter_check(odd_list, 1, 1.0, particle(2, 1, 1)), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("_filter_int: Unknown operator -1"), std::string::npos);
}

TEST(ScoringSettings, EveryKeyIsReadAndAttachedSectionsMerge) {
  // The media used below need a density before the file is loaded, as a medium without one is
  // refused.
  kv::medium_tables.rhomed(1) = 1.0f;
  kv::medium_tables.rhomed(3) = 1.85f;
  keyword_run r;
  r.load(R"(Geometry all
  Name a
  Volume 1
Settings
  Name s1
  Medium 1
  NKMedium Bone
  Offset 0.5
Settings
  name s2
  Density 1.2
  Rescale 2
  SiteDiameter 10
  MaxCount 007
  rho 1.3
Settings
  Name s3
  Medium 03
Output
  Filename s.bdo
  Quantity dose s1 s2
  Quantity nkerma s1
  Quantity mcpl s2
  Quantity dose s2 s3
  Quantity dose
)");
  ASSERT_EQ(r.ws->nsettings, 3u);
  const kv::score_settings& s2 = *r.ws->settings[1];
  EXPECT_EQ(s2.count, 1);
  // A flag and not a count: three pages name s2.
  EXPECT_EQ(s2.attached, 1);
  // Read as decimal in spite of the leading zeros.
  EXPECT_EQ(s2.maxcount, 7);
  EXPECT_EQ(r.ws->settings[2]->medium, 3);  // decimal, not octal

  struct row {
    int medium, nkmedium;
    double medium_density, density, offset, rescale, site;
    int64_t maxcount;
    int source;
  };
  // Where sections are joined, a later one overrides the values it sets and leaves the others
  // alone. Density is 1.3 because rho sets the same value as Density and comes last. The source is
  // 2 when a density was given last, 1 when a medium was and 0 for neither: s1 s2 ends with the
  // density of s2, while s2 s3 ends with medium 3 although 1.3 is still stored. The last row shows
  // the defaults. 1.85f stays a float, as the double 1.85 would differ from the stored value.
  const row rows[] = {
      {1, 3, 1.0, 1.3, 0.5, 2, 10, 7, 2}, {1, 3, 1.0, 0, 0.5, 1, 500, 0, 1},
      {-1, -1, 0, 1.3, 0, 2, 10, 7, 2},   {3, -1, 1.85f, 1.3, 0, 2, 10, 7, 1},
      {-1, -1, 0, 0, 0, 1, 500, 0, 0},
  };
  const kv::score_estimator& e = *r.ws->estimators[0];
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // The merged values belong to the page, so s2 can serve several pages with different partners.
    const kv::score_settings& s = *e.pages[i]->own_settings;
    EXPECT_EQ(s.medium, rows[i].medium);
    EXPECT_EQ(s.nkmedium, rows[i].nkmedium);
    EXPECT_DOUBLE_EQ(s.medium_density, rows[i].medium_density);
    EXPECT_DOUBLE_EQ(s.density, rows[i].density);
    EXPECT_DOUBLE_EQ(s.offset, rows[i].offset);
    EXPECT_DOUBLE_EQ(s.rescale, rows[i].rescale);
    EXPECT_DOUBLE_EQ(s.site_diameter, rows[i].site);
    EXPECT_EQ(s.maxcount, rows[i].maxcount);
    EXPECT_EQ(s.density_source, rows[i].source);
  }
  EXPECT_EQ(e.pages[2]->page_length, 8u * 7u);  // MaxCount particles of 8 doubles
  EXPECT_EQ(e.pages[2]->list_width, 8);
  // The nkerma page gets Bone from s1, so no default medium is needed.
  EXPECT_EQ(r.out.find("Defaulting to WATER"), std::string::npos);
}

// The codes run from 1 in the order of this list, so bone is 3, and the mixed spelling shows that
// upper and lower case are treated alike.
TEST(ScoringSettings, EveryNkmediumNameHasItsCode) {
  const char* const names[] = {"a150",       "AIR",        "bone", "Muscle",
                               "te_methane", "TE_PROPANE", "water"};
  std::string text = "Geometry all\nOutput\n Filename n.bdo\n Quantity dose\n";
  for (const char* n : names)
    text += std::string("Settings\n Name ") + n + "\n NKMedium " + n + "\n";
  keyword_run r;
  r.load(text, false);
  // Sections that no page names are still stored, in file order, which lets the index stand for
  // the name.
  ASSERT_EQ(r.ws->nsettings, std::size(names));
  for (size_t i = 0; i < std::size(names); ++i)
    EXPECT_EQ(r.ws->settings[i]->nkmedium, static_cast<int>(i) + 1) << names[i];
}

}  // namespace
