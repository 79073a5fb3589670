// Detector files that are refused: status and message, naming the file and the line.
#include <gtest/gtest.h>

#include <string>

#include "keyword_fixture.hpp"
#include "media/media_tables.hpp"

namespace {

const char* const geo = "Geometry mesh\n  Name m\n";  // lines 1 and 2

// One refused file together with the way the process must end. The strings are borrowed, not
// copied, so whatever they point to has to outlive the table.
struct bad_file {
  const char* text;  // follows the mesh geometry above
  // Exit status of the process; none of the cases expects 0, which is what an accepted file ends
  // with.
  int status;
  // It needs to match just a part of the error output. Parentheses, brackets and plus signs that
  // are meant literally carry a double backslash, one for C++ and one for the expression.
  const char* message;  // regular expression; FILE stands for the path of detect.dat
};

// A trace name that, joined to the working directory, is longer than a path may be.
const std::string long_trace =
    "Output\nFilename " + std::string(4076, 't') + ".csv\n  Quantity trace\n";

const bad_file bad_files[] = {
    {"Quantity Dose\n", 78, "No 'Output' keyword found in detector configuration file."},
    {"Output\n  Filename a.bdo\n", 78, "No 'Quantity' keyword found"},
    {"Geometry meshh\nOutput\n Quantity dose\n", 78,
     "in FILE line 3: unknown geometry type 'meshh'"},
    {"  X 10 0 5\nOutput\n Quantity dose\n", 65,
     "upper bound must be larger than lower bound.*Parse error in detect.dat in line 3"},
    {"  Y 0 10\nOutput\n Quantity dose\n", 65, "Parse error in detect.dat in line 3"},
    {"  Z 0 10 0\nOutput\n Quantity dose\n", 65, "Parse error in detect.dat in line 3"},
    {"  Volume ! none\nOutput\n Quantity dose\n", 65, "Parse error in detect.dat in line 3"},
    {"Output\n  Geo nope\n  Quantity Dose\n", 65,
     "in FILE line 4: Geometry \"nope\" is not defined."},
    {"Output\n  Quantity dosee\n", 78, "In 'FILE' line #4: Unknown detector 'dosee'"},
    {"Output\n  Quantity\n", 65, "Parse error in detect.dat in line 4"},
    {"Output\n  Quantity Dose nofil\n", 78, "Filter or setting named 'nofil' was not defined."},
    {"Output\n  Quantity Dose late\nFilter\n  Name late\n", 78,
     "Filter or setting named 'late' was not defined."},
    {"Filter\n  Name x\nSettings\n  Name x\nOutput\n  Quantity Dose x\n", 78,
     "Filter name 'x' collides with similar setting name."},
    {"Filter\n  Z == 6\nOutput\n  Quantity Dose\n", 78,
     "in FILE line 3: Filter section has no Name."},
    {"Settings\n  Offset 1\nOutput\n  Quantity Dose\n", 78,
     "in FILE line 3: Settings section has no Name."},
    {"Filter\n  Name f\n  Z <<<=6\nOutput\n  Quantity Dose\n", 65,
     "in kv_filter split_op_arg\\(\\) parse error."},
    {"Settings\n  Name s\n  foo 1\nOutput\n  Quantity Dose\n", 78, "Unknown key 'foo' in line 5"},
    {"Settings\n  Name s\n  NKMedium lead\nOutput\n  Quantity Dose\n", 78,
     "in FILE line 5: Unknown medium specified for NKERMA detector. 'lead'"},
    {"Output\n  Quantity Dose\n  Diff1 0 10 5 log\n  Diff1type e\n", 78,
     "in line 5 in detect.dat: log bounds cannot be zero."},
    {"Output\n  Quantity Dose\n  Diff1 1 10 5\n  Diff1type e\n  Diff2 0 10 5 log\n", 78,
     "ERROR line 7 in detect.dat: log bounds cannot be zero."},
    {"Output\n  Quantity Dose\n  Diff1 0 10 5\n", 78,
     "in FILE line 4: differential axis of the page has no Diff1type or Diff2type."},
    {"Output\n  Quantity Dose\n  Diff2type e\n", 78, "in FILE line 4: differential axis"},
    {"Output\n  Quantity Dose\n  Diff1 0 10 5\n  Diff2 0 1 2\n  Diff1type e\n", 78,
     "in FILE line 4: differential axis"},
    {"Output\n  Quantity Dose\n  Diff1 5 5 5\n", 65, "Parse error in detect.dat in line 5"},
    {"Output\n  Quantity Dose\n  Diff1 0 10 5\n  Diff1type e\n  Diff2type e\n", 78,
     "in FILE line 4: Diff2type is given without a Diff2 axis"},
    {"Output\n  Quantity Dose\n  Diff2 0 1 5\n  Diff1 0 2 3\n  Diff1type e\n  Diff2type e\n", 78,
     "in FILE line 4: Diff2type is given without a Diff2 axis"},
    {"Output\n  Quantity Fluence\n  Diff1 0 10 5\n  Diff1type dose\n", 78,
     "in FILE line 4: quantity id 5 cannot serve as a differential axis"},
    {"Output\n  Quantity crossflu\n", 78,
     "in FILE line 4: quantity 'crossflu' is not scored by keyword detectors."},
    {"Output\n  Quantity PETCOUNT\n", 78, "in FILE line 4: quantity 'petcount' is not scored"},
    {"Output\n  Quantity Dose\n  Diff1 0 10 1e30\n  Diff1type e\n", 65,
     "Parse error in detect.dat in line 5"},
    {"Output\n  Diff1 0 10 5\n  Quantity Dose\n", 78,
     "in FILE line 4: 'Diff1' stands before the first Quantity line."},
    {"Output\n  Filename dose\n  Quantity Dose\n", 65,
     "_kv_discover_filetype: no suffix found in filename."},
    {"Output\n  Filename sub/../../dose.bdo\n  Quantity Dose\n", 78,
     "in FILE line 4: file name 'sub/../../dose.bdo' leaves the working directory."},
    {"Output\n  Filename d.bdo\n  Primaries many\n  Quantity Dose\n", 65,
     "Parse error in detect.dat in line 5"},
    {"Settings\n  Name s\n  MaxCount -5\nOutput\n  Quantity mcpl s\n", 78,
     "in FILE line 5: MaxCount -5 must not be negative."},
    // refused when the detectors are finished
    {"Geometry cyl\n  Name c\n  Y 7 8 2\nOutput\n  Filename c.bdo\n  Geo c\n  Quantity Dose\n", 78,
     "azimuth of cylinder 'c' starts at 7 rad, not below 2 pi."},
    {"Output\n  Quantity Dose\n", 78,
     "In detector configuration: no filename set in estimator number 1."},
    {"Output\n  Filename a.bdo\n  Quantity Dose\nOutput\n  Filename b.bdo\n", 78,
     "In detector configuration: No 'Quantity' set in estimator number 2 with filename: "
     "'b.bdo'."},
    {"Output\n  Filename nodir/t.csv\n  Quantity trace\n", 74,
     "_setup_trace: could not open the trace file .*nodir/t.csv for writing: No such file or "
     "directory"},
    {long_trace.c_str(), 78,
     "_setup_trace: working dir \\+ trace filename is a too long pathname."},
    {"Settings\n  Name s\n  MaxCount 2305843009213693953\nOutput\n  Filename l.bdo\n"
     "  Quantity mcpl s\n",
     69, "Could not allocate memory. malloc\\(\\) kv_score_setup_finalize\\(\\) page length"},
    {"Output\n  Filename t.csv\n  Quantity trace\n  Quantity dose\n", 78,
     "TRACE detector cannot be used together with other detectors in the same OUTPUT section."},
    {"Geometry zone\n  Name z\n  Zone [5:4]\nOutput\n  Filename z.bdo\n  Geo z\n  Quantity Dose\n",
     78, "in FILE line 3: in geometry setup: number of data elements < 1 :0"},
    {"Settings\n  Name s\n  Medium 200\nOutput\n  Filename d.bdo\n  Quantity Dose s\n", 78,
     "in FILE line 5: _setup_settings: unknown medium 200"},
    {"Settings\n  Name s\n  Medium 0\nOutput\n  Filename d.bdo\n  Quantity Dose s\n", 78,
     "in FILE line 5: _setup_settings: unknown medium 0"},
    {"Settings\n  Name s\n  Medium water\nOutput\n  Filename d.bdo\n  Quantity Dose s\n", 65,
     "Parse error in detect.dat in line 5"},
    // filter rules: only the operators <, <=, >, >=, ==, =, != and a finite number
    {"Filter\n  Name f\n  Z =<6\nOutput\n  Quantity Dose\n", 78,
     "in FILE line 5: unknown filter operator '=<' in '=<6'"},
    {"Filter\n  Name f\n  A 12\nOutput\n  Quantity Dose\n", 78,
     "in FILE line 5: unknown filter operator '' in '12'"},
    {"Filter\n  Name f\n  E >\nOutput\n  Quantity Dose\n", 78,
     "in FILE line 5: filter rule '>' has no number after its operator."},
    {"Filter\n  Name f\n  E < inf\nOutput\n  Quantity Dose\n", 78,
     "in FILE line 5: a number is not finite: '< inf'"},
    // numbers that are not finite, bin counts that are not whole, negative sizes
    {"  X 0 inf 5\nOutput\n Quantity dose\n", 78,
     "in FILE line 3: a number is not finite: '0 inf 5'"},
    {"  Point 0 nan 0\nOutput\n Quantity dose\n", 78, "in FILE line 3: a number is not finite"},
    {"  Z 0 10 2.5\nOutput\n Quantity dose\n", 78,
     "in FILE line 3: the bin count is not a whole number: '0 10 2.5'"},
    {"  Volume -2\nOutput\n Quantity dose\n", 78,
     "in FILE line 3: a Volume must not be negative: '-2'"},
    {"Output\n  Quantity Dose\n  Diff1 0 10 2.5\n  Diff1type e\n", 78,
     "in FILE line 5: the bin count is not a whole number: '0 10 2.5'"},
    {"Output\n  Quantity Dose\n  Diff2 0 nan 5\n", 78, "in FILE line 5: a number is not finite"},
    {"Output\n  Filename d.bdo\n  Primaries inf\n  Quantity Dose\n", 78,
     "in FILE line 5: a number is not finite: 'inf'"},
    {"Settings\n  Name s\n  Rescale -1\nOutput\n  Quantity Dose s\n", 78,
     "in FILE line 5: a Rescale must not be negative: '-1'"},
    {"Settings\n  Name s\n  Density -1.0\nOutput\n  Quantity Dose s\n", 78,
     "in FILE line 5: a Density must not be negative: '-1.0'"},
    {"Settings\n  Name s\n  Offset nan\nOutput\n  Quantity Dose s\n", 78,
     "in FILE line 5: a number is not finite: 'nan'"},
    {"Settings\n  Name s\n  Rescale two\nOutput\n  Quantity Dose s\n", 65,
     "Parse error in detect.dat in line 5"},
    // text after the numbers: "3OO" would read as 3 bins and "1,5" as 1
    {"  Z 0 30 3OO\nOutput\n Quantity dose\n", 78,
     "in FILE line 3: text follows the numbers: '0 30 3OO'"},
    {"  X 0 2 1,5\nOutput\n Quantity dose\n", 78,
     "in FILE line 3: text follows the numbers: '0 2 1,5'"},
    {"  Point 0 0 1 2\nOutput\n Quantity dose\n", 78,
     "in FILE line 3: text follows the numbers: '0 0 1 2'"},
    {"  Volume 5cm3\nOutput\n Quantity dose\n", 78,
     "in FILE line 3: text follows the numbers: '5cm3'"},
    {"Geometry zone\n  Name z\n  Zone 3x\nOutput\n Quantity dose\n", 78,
     "in FILE line 5: text follows the numbers: '3x'"},
    {"Geometry zone\n  Name z\n  Zone [1 : 2] 3\nOutput\n Quantity dose\n", 78,
     "in FILE line 5: text follows the numbers: '\\[1 : 2\\] 3'"},
    {"Geometry zone\n  Name z\n  Zone [1 : 2\nOutput\n Quantity dose\n", 78,
     "in FILE line 5: a zone range lacks its closing '\\]': '\\[1 : 2'"},
    {"Output\n  Quantity Dose\n  Diff1 0 10 5x\n  Diff1type e\n", 78,
     "in FILE line 5: text follows the numbers: '0 10 5x'"},
    {"Output\n  Quantity Dose\n  Diff1 0 10 1,5\n  Diff1type e\n", 78,
     "in FILE line 5: text follows the numbers: '0 10 1,5'"},
    {"Output\n  Quantity Dose\n  Diff2 1 10 5 log 2\n", 78,
     "in FILE line 5: text follows the numbers: '1 10 5 log 2'"},
    {"Output\n  Filename d.bdo\n  Primaries 1e6 protons\n  Quantity Dose\n", 78,
     "in FILE line 5: text follows the numbers: '1e6 protons'"},
    {"Settings\n  Name s\n  Rescale 2 x\nOutput\n  Quantity Dose s\n", 78,
     "in FILE line 5: text follows the numbers: '2 x'"},
    {"Settings\n  Name s\n  MaxCount 5O\nOutput\n  Quantity mcpl s\n", 78,
     "in FILE line 5: text follows the numbers: '5O'"},
    {"Filter\n  Name f\n  Z == 1,5\nOutput\n  Quantity Dose\n", 78,
     "in FILE line 5: text follows the number of the filter rule '== 1,5'"},
    {"Geometry plane\n  Name p\n  Point 0 0 1\nOutput\n  Filename p.bdo\n  Geo p\n"
     "  Quantity fluence\n",
     78, "in FILE line 3: the Vector \\(normal\\) of plane geometry 'p' has no length."},
    {"Output\n  Filename d.bdo\n  Format bdx\n  Quantity Dose\n", 78,
     "in FILE line 5: unknown Format \\(text, txt, ascii, dat, csv, bdo or bdz\\): 'bdx'"},
    {"Output\n  Filename d.bdo\n  Quantity Dose\nOutput\n  Filename e.bdo\n  Quantity Dose\n"
     "Output\n  Filename d.bdo\n  Quantity Dose\n",
     78,
     "in FILE line 9: Output section writes the file 'd.bdo', which Output section 1 writes "
     "too."},
};

// Each file goes through reading and finishing, because some mistakes, such as a missing file name
// or an output directory that does not exist, are found only in the second step.
TEST(BadDetectorsDeathTest, RefusedWithStatusAndMessage) {
  for (const bad_file& b : bad_files) {
    // Made anew for each case, before the child process starts, so that the expected message and
    // the file written by the child use the same path.
    kvtest::keyword_run r;
    std::string re = b.message;
    // Each search starts again at the beginning of the text, so the loop ends only if the path
    // itself does not contain the word FILE. The path becomes part of the expression, where its
    // dots match any character.
    for (size_t at; (at = re.find("FILE")) != std::string::npos;) re.replace(at, 4, r.p.detect);
    // The block runs in a child process, so neither the exit nor the changes to the workspace
    // reach this one. The workspace must be initialized before setup, and setup must come before
    // finalize. The closing exit with status 0 turns a wrongly accepted file into a failed
    // expectation instead of letting the child run on. The expression is matched against the error
    // stream; the text of the case is added to a failure report to tell which row it was.
    EXPECT_EXIT(
        {
          r.dir.write("detect.dat", std::string(geo) + b.text);
          kv::kv_score_workspace_init(r.ws);
          kv::kv_score_setup(r.p, r.o, *r.ws);
          kv::kv_score_setup_finalize(*r.ws);
          std::exit(0);
        },
        testing::ExitedWithCode(b.status), re)
        << b.text;
  }
  kvtest::keyword_run r;  // read as the keyword form though it has no Geometry
  // The file is written without the mesh geometry, as that would give it a section to recognize.
  // Finalize is not called, because setup alone has to refuse a file in which no section is found.
  EXPECT_EXIT(
      {
        r.dir.write("detect.dat", "* comments only\n");
        kv::kv_score_workspace_init(r.ws);
        kv::kv_score_setup(r.p, r.o, *r.ws);
        std::exit(0);
      },
      testing::ExitedWithCode(78), "Unknown format of detect.dat");
}

// A medium that mat.dat leaves undefined is known only when the detectors are finished; the
// message still names the line of the Medium key.
TEST(BadDetectorsDeathTest, MediumWithoutDensityNamesItsLine) {
  // Needs a test of its own, as a row of the table above can change the detector file but not the
  // medium tables.
  kvtest::keyword_run r;
  std::string re = "in " + r.p.detect + " line 5: _setup_settings: unknown medium 7";
  // The density is changed inside the child process, so the medium tables of this process, which
  // other tests use as well, stay as they were. It has to be set before finalize, which is where
  // the medium is looked up.
  EXPECT_EXIT(
      {
        kv::medium_tables.rhomed(7) = -1.0f;
        r.dir.write("detect.dat", std::string(geo) +
                                      "Settings\n  Name s\n  Medium 7\nOutput\n  Filename d.bdo\n"
                                      "  Quantity Dose s\n");
        kv::kv_score_workspace_init(r.ws);
        kv::kv_score_setup(r.p, r.o, *r.ws);
        kv::kv_score_setup_finalize(*r.ws);
        std::exit(0);
      },
      testing::ExitedWithCode(78), re);
}

// What may follow the numbers is still read: the word of a differential axis, a comment, blanks.
TEST(BadDetectors, ValuesWithoutTrailingTextAreStillRead) {
  // The counterpart to the refusals of trailing text: a check that is too strict would fail here.
  // The file is loaded in this process, since it must be accepted.
  kvtest::keyword_run r;
  // Blanks end the X and Zone lines, a comment follows the bin count of Z, and the words log and
  // lin follow the bin counts of the differential axes. The second geometry also closes the mesh
  // section, so its Volume belongs to the zone.
  r.load(std::string(geo) +
         "  X 0 4 4   \n  Z 0 30 3 # slices\nGeometry zone\n  Name z\n"
         "  Zone [2 : 3]  \n  Volume 8\nOutput\n  Filename d.bdo\n  Geo m\n  Quantity Fluence\n"
         "  Diff1 1 10 5 log\n  Diff1type e\n  Diff2 0 2 2 lin\n  Diff2type let\n");
  const kv::score_geometry& m = r.geo("m");
  // Index 0 is the X axis and index 2 the Z axis; the comment after the 3 must not be taken for
  // text that follows the numbers.
  EXPECT_EQ(m.nbin[0], 4);
  EXPECT_EQ(m.nbin[2], 3);
  // Both ends of the range are kept as written, blanks around the colon included.
  EXPECT_EQ(r.geo("z").zone_range[0], 2);
  EXPECT_EQ(r.geo("z").zone_range[1], 3);
  // The file has one Output section with one Quantity line, hence the first page of the first
  // estimator.
  const kv::score_page& page = *r.ws->estimators[0]->pages[0];
  EXPECT_EQ(page.diff1_bins, 5u);
  // The word after the bin count decides the spacing: log is stored as 1 and lin as 0. A log axis
  // must start above zero, which is why Diff1 runs from 1 here while the linear Diff2 may start at
  // 0.
  EXPECT_EQ(page.diff1_log, 1);
  EXPECT_EQ(page.diff2_bins, 2u);
  EXPECT_EQ(page.diff2_log, 0);
}

// Keys that no section knows are named with the file and the line, and the run goes on.
TEST(BadDetectors, UnknownKeysAreNamed) {
  // Loading has to succeed here: a misspelt key is reported but does not end the run, unlike a bad
  // value of a known key.
  kvtest::keyword_run r;
  r.load(std::string(geo) +
         "  Vol 8\n"
         "Output\n  Filename d.bdo\n  Quantitiy Dose\n  Quantity Dose\n  Diff1typ e\n"
         "Filter\n  Name f\n  Energy > 3\n  Quantity Dose f\n  Variance\n");
  // Both streams are joined, so the check does not depend on which of them a message is written
  // to.
  const std::string all = r.out + r.err;
  // Here the path is searched for as plain text, so nothing in it or in the messages needs
  // escaping.
  for (const std::string w : {"line 3: unknown geometry key 'Vol' is ignored.",
                              "line 6: unknown output key 'Quantitiy' is ignored.",
                              "line 8: unknown output key 'Diff1typ' is ignored.",
                              "line 11: unknown filter key 'Energy' is ignored.",
                              "line 12: Quantity stands outside an Output section and is ignored.",
                              "line 13: key 'Variance' stands outside any section and is ignored."})
    EXPECT_NE(all.find("in " + r.p.detect + " " + w), std::string::npos) << w << "\n" << all;
  // The ignored lines neither start another estimator nor remove the one that the Output section
  // made.
  EXPECT_EQ(r.ws->nestimators, 1u);
}

}  // namespace
