// Whole runs on inputs that a reader refuses or warns about: each message names the file, the
// line where there is one, and the reason.
#include <gtest/gtest.h>
#include <regex.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "support/test_support.hpp"

namespace {

namespace fs = kvtest::fs;

using files = std::vector<std::pair<std::string, std::string>>;

// Built from a count and a character, because a string made from the literal "\0" would end at
// once and be empty.
const std::string nul(1, '\0');
const std::string bom = "\xEF\xBB\xBF";

// Reads a file of the run fixture as text, so that a row can change one spot and keep the rest
// valid.
std::string fixture(const std::string& name) {
  return kvtest::read_file(kvtest::test_data("run/" + name));
}

// The fixture beam with one more line (line 6).
std::string beam_with(const std::string& line) { return fixture("beam.dat") + line; }

// A CT cube named by the card after VOX; four voxels of 1 cm.
std::string ct_geo(const std::string& name_card) { return kvtest::ct_box_geo_named(name_card); }
// The sizes here must agree with ct_cube: 4 x 1 x 1 voxels of 2 bytes are 8 bytes. A pixel size of
// 10.0 is the 1 cm voxel in millimetres.
const std::string ct_hed =
    "version 1.4\ndimx 4\ndimy 1\ndimz 1\npixel_size 10.0\nslice_distance 10.0\n"
    "num_bytes 2\nbyte_order aix\n";
const std::string ct_cube(8, '\0');  // four voxels of value 0 (water)
// A complete CT run, from which a row spoils one file through with(). It is built before main()
// and after ct_hed and ct_cube, which it copies, so it has to stay below them. The fixture's
// mat.dat gets a second medium for the voxels.
const files ct_files = {{"geo.dat", ct_geo("   ct\n")},
                        {"mat.dat", fixture("mat.dat") + "MEDIUM 2\nVOXMED\nEND\n"},
                        {"ct.hed", ct_hed},
                        {"ct.ctx", ct_cube}};

// Lays the files of more over base: a name already there gets the new text, a new name is
// appended. base is taken by value, so the shared ct_files stays as it was for the next row.
files with(files base, const files& more) {
  for (const auto& m : more) {
    bool replaced = false;
    for (auto& b : base)
      if (b.first == m.first) b.second = m.second, replaced = true;
    if (!replaced) base.push_back(m);
  }
  return base;
}

// True when the extended regular expression matches somewhere in text.
bool contains(const std::string& text, const std::string& pattern) {
  // The pattern is in the POSIX extended syntax, so a literal dot, bracket or backslash must be
  // escaped in the tables. Without REG_NEWLINE a dot also matches a line end, and ^ and $ stand
  // for the ends of the whole text. The search stops at a NUL byte in text, as regexec takes a C
  // string.
  regex_t re;
  if (regcomp(&re, pattern.c_str(), REG_EXTENDED | REG_NOSUB) != 0) {
    // A pattern that does not compile is a mistake in the table. It is reported as a failure of
    // its own, so that it is not taken for a missing message.
    ADD_FAILURE() << "bad pattern " << pattern;
    return false;
  }
  const bool found = regexec(&re, text.c_str(), 0, nullptr, 0) == 0;
  regfree(&re);
  return found;
}

// Text of the modulator file in the USEBMOD rows. The row with zone 2.7 runs through with it, so
// the refusals in the other rows come from the zone number.
const std::string rifi = "0\n0 0.0\n0.5 0.2\n1.0 0.0\n";

// A symlink loop in the place of the named file.
const char* const loop = "<loop>";

// One run of korvesta: the files that differ from the fixture, and the exit status and message the
// run must give.
struct bad_run {
  const char* what;
  // A name the fixture does not have, such as rifi.dat, is added to the directory.
  files replaced;  // of the tests/data/run fixture; the text loop makes a symlink loop
  int status;
  const char* message;  // regular expression searched for in standard error and in the log
};

// The message is on the console and, as the log is written from the start of the run, in the
// log.
void expect_run(const bad_run& b) {
  // Adds the row's name to each failure below, as the rows of a table share these checks.
  SCOPED_TRACE(b.what);
  kvtest::temp_dir dir("kv-msg");
  // The full fixture goes in first and the row's files are written over it, so a row lists just
  // what it changes.
  for (const char* f : {"beam.dat", "geo.dat", "mat.dat", "detect.dat"})
    dir.copy_fixture(std::string("run/") + f);
  for (const auto& [name, text] : b.replaced) {
    // Compares the text, not the pointer, as one side is a std::string.
    if (text == loop) {
      // A symlink cannot be created over an existing file, so the fixture's copy has to go first.
      // For a name that is not there, such as ct.hed, the removal does nothing.
      fs::remove(dir / name);
      // The two links point at each other: mat.dat leads to mat.dat.2 and that back to mat.dat.
      // Opening either one fails with "Too many levels of symbolic links". The targets are bare
      // names, resolved in the directory of the link.
      fs::create_symlink(name + ".2", dir / name);
      fs::create_symlink(name, dir / (name + ".2"));
    } else {
      dir.write(name, text);
    }
  }
  // With -n 0 no particles are transported, so the run is about reading the input and setting up.
  const auto r = kvtest::run_korvesta({"-n", "0", "."}, dir.path(), 60.0);
  EXPECT_EQ(r.status, b.status) << r.err;
  // Both streams are searched together, because warnings and errors go to one and plain
  // information to the other.
  EXPECT_TRUE(contains(r.out + r.err, b.message)) << r.out << r.err;
  // The log is checked when the run has left one; a run that ends without a log is judged by its
  // console text alone.
  if (fs::exists(dir / "korvesta.log")) {
    const std::string log = dir.read("korvesta.log");
    EXPECT_TRUE(contains(log, b.message)) << log;
  }
}

TEST(InputMessages, ModulatorZoneMustBeAZoneOfTheGeometry) {
  const bad_run rows[] = {
      {"zone beyond the zones",
       {{"beam.dat", beam_with("USEBMOD 99 rifi.dat\n")}, {"rifi.dat", rifi}},
       78,
       "in \\./beam\\.dat line 6: USEBMOD zone 99 is outside 1 to 2, the zones of "
       "\\./geo\\.dat\\."},
      {"negative zone",
       {{"beam.dat", beam_with("USEBMOD -3 rifi.dat\n")}, {"rifi.dat", rifi}},
       78,
       "in \\./beam\\.dat line 6: USEBMOD zone '-3' is not a zone number \\(1 or more\\)\\."},
      // beyond the 32-bit range the truncation to an integer has no defined value
      {"zone beyond int",
       {{"beam.dat", beam_with("USEBMOD 2147483648 rifi.dat\n")}, {"rifi.dat", rifi}},
       78,
       "in \\./beam\\.dat line 6: USEBMOD zone '2147483648' is not a zone number"},
      {"zone written as a real",
       {{"beam.dat", beam_with("USEBMOD 1e9 rifi.dat\n")}, {"rifi.dat", rifi}},
       78,
       "in \\./beam\\.dat line 6: USEBMOD zone 1000000000 is outside 1 to 2"},
      {"the last zone is a zone",
       {{"beam.dat", beam_with("USEBMOD 2.7 rifi.dat\n")}, {"rifi.dat", rifi}},
       0,
       "Beam modulator is attached to zone number: 2\n"},
  };
  for (const bad_run& b : rows) expect_run(b);
}

// Lines that a reader reads in part, or skips, as its file format prescribes: the run goes on
// and the log says which line.
TEST(InputMessages, LinesReadInPartOrSkippedAreNamed) {
  // 130 characters are past the limit of 127 that the last row's message states.
  std::string long_key(130, 'K');
  const std::string mat = fixture("mat.dat");
  // The status is 0 in these rows: the run must finish and still name the line. In "NSTAT 3", NUL,
  // "0 0" the text that counts ends after the 3.
  const bad_run rows[] = {
      {"NUL before a beam key",
       {{"beam.dat", beam_with(nul + "NSTAT 5 0\n")}},
       0,
       "File \\./beam\\.dat, line 6: a NUL byte ends the line's text; what follows it is not "
       "read\\."},
      {"NUL inside a beam value",
       {{"beam.dat", beam_with("NSTAT 3" + nul + "0 0\n")}},
       0,
       "File \\./beam\\.dat, line 6: a NUL byte ends the line's text"},
      {"NUL before a media key",
       {{"mat.dat", mat.substr(0, 9) + nul + "TITLE x\n" + mat.substr(9)}},
       0,
       "File \\./mat\\.dat, line 2: a NUL byte ends the line's text; what follows it is not "
       "read\\."},
      {"MEDIUM number not its place",
       {{"mat.dat", "MEDIUM 7" + mat.substr(8)}},
       0,
       "Warning in mat\\.dat \\(\\./mat\\.dat\\), line 1: MEDIUM 7 is medium 1 by its place in "
       "the file; the number after MEDIUM is not used\\."},
      {"leading quote",
       {{"mat.dat", "'RHO 2.0\n" + mat}},
       0,
       "Warning in mat\\.dat \\(\\./mat\\.dat\\), line 1: the card does not start with a "
       "keyword"},
      {"keyword of 130 characters",
       {{"mat.dat", mat + long_key + " 1\n"}},
       0,
       "Warning in mat\\.dat \\(\\./mat\\.dat\\), line 7: the keyword has 127 characters or "
       "more, the card is ignored\\."},
  };
  for (const bad_run& b : rows) expect_run(b);
}

TEST(InputMessages, FixedColumnDetectorsBeyondTheTableAreNamed) {
  // 501 zone detectors of one zone each: the last card is the first one not read.
  std::string detect;
  for (int i = 1; i <= 501; ++i) {
    // The blanks in the card are part of the test, since the fixed-column form finds its fields by
    // position. The detector names z1 to z501 differ.
    char card[100];
    std::snprintf(card, sizeof card,
                  "ZONE               1         1                  -1      DOSEz%d\n", i);
    detect += card;
  }
  expect_run({"501 detectors",
              {{"detect.dat", detect}},
              0,
              "In \\./detect\\.dat line 501: the detector table is full \\(500 detectors\\); this "
              "card and those after it are not read\\."});
  // The last "ZONE" is the start of card 501, so cutting there leaves exactly 500 cards. In the
  // pattern, " +" stands for one or more blanks before 500; no plus sign is printed.
  expect_run({"500 detectors",
              {{"detect.dat", detect.substr(0, detect.rfind("ZONE"))}},
              0,
              "Number of detectors initialized   : +500 "});
}

TEST(InputMessages, UnusableFilesAreNamedWithTheReason) {
  // The status tells the kinds of failure apart. Content that cannot be used gives 65. A file that
  // cannot be opened gives 74, except beam.dat, which gives 69. The byte-order mark in mat.dat
  // stands before a comment line and is refused all the same. Control characters are expected in
  // the message as escapes, such as \x7F for the byte 7F, so that they do not reach the console
  // raw.
  const bad_run rows[] = {
      {"empty ct.hed", with(ct_files, {{"ct.hed", ""}}), 65,
       "CT header .*/ct\\.hed holds none of the header keys \\(num_bytes, dimx, \\.\\.\\.\\): it "
       "is empty or holds only comments\\."},
      {"comment-only ct.hed", with(ct_files, {{"ct.hed", "! a header\n# of comments\n\n"}}), 65,
       "CT header .*/ct\\.hed holds none of the header keys"},
      {"blank CT name card", with(ct_files, {{"geo.dat", ct_geo("\n")}}), 65,
       "geo\\.dat line 4: the CT name card after the VOX card is blank\\."},
      {"empty geo.dat",
       {{"geo.dat", ""}},
       65,
       "\\./geo\\.dat is empty: it holds no cards, only blank or comment lines\\."},
      {"comment-only geo.dat",
       {{"geo.dat", "* nothing but\n< comments\n"}},
       65,
       "\\./geo\\.dat is empty: it holds no cards, only blank or comment lines\\."},
      {"geo.dat without END of bodies",
       {{"geo.dat", fixture("geo.dat").substr(0, fixture("geo.dat").find("  END"))}},
       65,
       "\\./geo\\.dat ends before the END body card"},
      {"byte-order mark in beam.dat",
       {{"beam.dat", bom + fixture("beam.dat")}},
       65,
       "File \\./beam\\.dat line 1 starts with a UTF-8 byte-order mark \\(bytes EF BB BF\\)"},
      {"byte-order mark in geo.dat",
       {{"geo.dat", bom + fixture("geo.dat")}},
       65,
       "File \\./geo\\.dat line 1 starts with a UTF-8 byte-order mark"},
      {"byte-order mark in mat.dat",
       {{"mat.dat", bom + "* water\n" + fixture("mat.dat")}},
       65,
       "File \\./mat\\.dat line 1 starts with a UTF-8 byte-order mark"},
      {"byte-order mark in detect.dat",
       {{"detect.dat", bom + fixture("detect.dat")}},
       65,
       "File \\./detect\\.dat line 1 starts with a UTF-8 byte-order mark"},
      {"byte-order mark in ct.hed", with(ct_files, {{"ct.hed", bom + ct_hed}}), 65,
       "File .*/ct\\.hed line 1 starts with a UTF-8 byte-order mark"},
      {"byte-order mark in a spot list",
       {{"beam.dat", beam_with("USECBEAM spots.dat\n")}, {"spots.dat", bom + "0.1 0 0 0.5 1\n"}},
       65,
       "File \\./spots\\.dat line 1 starts with a UTF-8 byte-order mark"},
      {"control character in a side file name",
       {{"beam.dat", beam_with("USECBEAM sp\x01ots.dat\n")}},
       65,
       "in \\./beam\\.dat line 6: the file name 'sp\\\\x01ots\\.dat' holds a control character\\."},
      {"control character in the CT name", with(ct_files, {{"geo.dat", ct_geo("   c\x7ft\n")}}), 65,
       "geo\\.dat line 4: the file name 'c\\\\x7Ft' holds a control character\\."},
      {"symlink loop for mat.dat",
       {{"mat.dat", loop}},
       74,
       "Cannot open \\./mat\\.dat: Too many levels of symbolic links"},
      {"symlink loop for beam.dat",
       {{"beam.dat", loop}},
       69,
       "cannot open file \\./beam\\.dat for reading: Too many levels of symbolic links\\."},
      {"symlink loop for ct.hed", with(ct_files, {{"ct.hed", loop}}), 74,
       "Cannot open .*/ct\\.hed: Too many levels of symbolic links"},
      {"symlink loop for ct.ctx", with(ct_files, {{"ct.ctx", loop}}), 74,
       "Cannot open .*/ct\\.ctx: Too many levels of symbolic links"},
  };
  for (const bad_run& b : rows) expect_run(b);
}

// Root reads every file whatever its mode: run as root, the case runs korvesta as the user
// nobody through setpriv, in a directory open to it.
TEST(InputMessages, UnreadableFileIsNamedWithTheReason) {
  // The set-up is that of expect_run(), written out here because the run may need another user.
  kvtest::temp_dir dir("kv-msg");
  for (const char* f : {"beam.dat", "geo.dat", "mat.dat", "detect.dat"})
    dir.copy_fixture(std::string("run/") + f);
  // With no permission bits the open fails for any ordinary user, even the owner of the file.
  fs::permissions(dir / "mat.dat", fs::perms::none);
  kvtest::run_result r;
  if (geteuid() == 0) {
    // Without setpriv root could read the file anyway and the expected error would not occur, so
    // the test is skipped.
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv to leave root with";
    // The user nobody must be able to enter the directory, read the other inputs and create files
    // there.
    fs::permissions(dir.path(), fs::perms::all);
    r = kvtest::run_program("/usr/bin/setpriv",
                            {"--reuid=65534", "--regid=65534", "--clear-groups",
                             kvtest::korvesta_path(), "-n", "0", "."},
                            dir.path(), 60.0);
  } else {
    r = kvtest::run_korvesta({"-n", "0", "."}, dir.path(), 60.0);
  }
  EXPECT_EQ(r.status, 74);
  EXPECT_NE(r.err.find("Cannot open ./mat.dat: Permission denied"), std::string::npos) << r.err;
}

// '%' is part of an Output name; only -p makes the name a time-stamp pattern.
TEST(InputMessages, PercentInAnOutputNameIsExpandedOnlyWithProgress) {
  // Both rounds use the same detector file, so -p alone accounts for the difference in the name.
  for (const bool progress : {false, true}) {
    SCOPED_TRACE(progress ? "-p" : "no -p");
    kvtest::temp_dir dir("kv-msg");
    for (const char* f : {"beam.dat", "geo.dat", "mat.dat"})
      dir.copy_fixture(std::string("run/") + f);
    dir.write("detect.dat",
              "Geometry mesh\n  Name m\n  Z 0 30 3\nOutput\n  Filename d%d_%%.bdo\n"
              "  Geo m\n  Quantity Dose\n");
    std::vector<std::string> args = {"-n", "0", "."};
    // The option goes in front of the other arguments, ahead of the directory.
    if (progress) args.insert(args.begin(), "-p");
    const auto r = kvtest::run_korvesta(args, dir.path(), 60.0);
    EXPECT_EQ(r.status, 0) << r.err;
    // The name is looked up in the directory, as with -p it depends on the time of the run.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().extension() == ".bdo") names.push_back(e.path().filename().string());
    // Stops the test unless there is exactly one output file, because names[0] is read next.
    ASSERT_EQ(names.size(), 1u);
    if (progress) {
      // the day of the month, a literal '%', then the time stamp
      EXPECT_TRUE(contains(names[0], "^d[0-3][0-9]_%_[0-9]{8}_[0-9]{6}\\.bdo$")) << names[0];
    } else {
      // Without -p the name is kept to the letter: %d is not replaced and %% is not reduced to one
      // percent sign.
      EXPECT_EQ(names[0], "d%d_%%.bdo");
    }
  }
}

}  // namespace
