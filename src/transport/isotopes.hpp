// Natural isotope compositions of the elements, used to choose a target nucleus.
#pragma once

#include <array>
#include <cstdint>

#include "recio/farray.hpp"

namespace kv {

constexpr long max_isotopes = 500;            // isotopes of all elements together
constexpr long max_isotope_elements = 110;    // element indices
constexpr int max_isotopes_per_element = 10;  // the most of any element (tin)
constexpr int natural_isotope_entries = 108;  // 107 elements and special nuclides, end marker

struct natural_isotope {
  float a;        // mass number
  float percent;  // natural abundance, percent
};

// One element of the built-in table; the symbol "ZZ" or a count of -1 ends the table.
struct natural_isotope_entry {
  char symbol[3];
  int32_t z;
  int32_t count;
  natural_isotope isotopes[max_isotopes_per_element];
};
extern const natural_isotope_entry natural_isotope_table[natural_isotope_entries];

// Run-time isotope tables built by initis.
struct isotope_tables_block {
  farray<int32_t, 2, max_isotope_elements> nucadr;  // first and last position per element
  farray<float, max_isotopes> aist;                 // mass number per position
  farray<float, max_isotopes> perc;                 // percent per position
  farray<float, max_isotopes> abunor;               // cumulative abundance within the element
  int32_t izmax;                                    // element indices with data
  int32_t seed = 1;  // state of the isotope choice's own minimal-standard generator
};
inline isotope_tables_block isotope_tables;

// initis: builds the run-time tables from the built-in table; called once during set-up.
void initis();
// amixis(nuclid): mass number of an isotope of element nuclid drawn by natural abundance, -1
// when none is listed; an index outside 1..IZMAX ends the run.
float amixis(const int32_t& nuclid);

}  // namespace kv
