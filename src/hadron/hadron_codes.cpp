/*
 * Translates hadron identity codes into flavours, names, charge and strangeness, and builds codes
 * from constituents. flavor splits a code into its digits, and label, charge, is and flavob all
 * start from its result; idpars goes the other way, and forid and backid link codes to the
 * low-energy index. For mixed neutral mesons flavor draws the quark content at random, so even
 * asking for a name or a charge advances the random sequence, and it may also write the shared
 * flavour_memory.
 */
#include "hadron/hadron_codes.hpp"

#include <cstdlib>
#include <cstring>

#include "recio/fortran.hpp"
#include "run/random.hpp"

namespace kv {

namespace {

// Names of the table positions 1..52 of the codes below 100: particle, antiparticle.
constexpr const char* llep[52][2] = {
    {"UP", "UB"},      {"DN", "DB"},      {"ST", "SB"},     {"CH", "CB"},      {"BT", "BB"},
    {"TP", "TB"},      {"Y", "YB"},       {"X", "XB"},      {"GL", "ERR"},     {"GM", "ERR"},
    {"NUE", "ANUE"},   {"E-", "E+"},      {"NUM", "ANUM"},  {"MU-", "MU+"},    {"NUT", "ANUT"},
    {"TAU-", "TAU+"},  {"ERR", "ERR"},    {"ERR", "ERR"},   {"ERR", "ERR"},    {"KS", "ERR"},
    {"ERR", "KL"},     {"UPSS", "UBSS"},  {"DNSS", "DBSS"}, {"STSS", "SBSS"},  {"CHSS", "CBSS"},
    {"BTSS", "BBSS"},  {"TPSS", "TBSS"},  {"ERR", "ERR"},   {"ERR", "ERR"},    {"GLSS", "ERR"},
    {"GMSS", "ERR"},   {"NESS", "ANESS"}, {"E-SS", "E+SS"}, {"NMSS", "ANMSS"}, {"MU-SS", "MU+SS"},
    {"NTSS", "ANTSS"}, {"T-SS", "T+SS"},  {"ERR", "ERR"},   {"ERR", "ERR"},    {"W+SS", "W-SS"},
    {"Z0SS", "ERR"},   {"W+", "W-"},      {"H10", "AH10"},  {"H20", "AH20"},   {"H30", "AH30"},
    {"H4+", "H4-"},    {"H5+", "H5-"},    {"H6+", "H6-"},   {"H7++", "H7--"},  {"H8++", "H8--"},
    {"H9++", "H9--"},  {"Z0", ""}};

// Ordered by a1 + a2 (a2 - 1) / 2 with a1 <= a2, the position that label computes.
constexpr const char* lqq[21] = {"UU0.", "UD0.", "DD0.", "US0.", "DS0.", "SS0.", "UC0.",
                                 "DC0.", "SC0.", "CC0.", "UB0.", "DB0.", "SB0.", "CB0.",
                                 "BB0.", "UT0.", "DT0.", "ST0.", "CT0.", "BT0.", "TT0."};

// Spin-0 mesons in the order of label's position formula; lmes1 holds the spin-1 partners at the
// same positions.
constexpr const char* lmes0[64] = {
    "PI0", "PI+", "ETA", "PI-", "K+",  "K0",  "ETAP", "AK0", "K-",  "AD0", "D-",  "F-",  "ETAC",
    "F+",  "D+",  "D0",  "UB.", "DB.", "SB.", "CB.",  "BB.", "BC.", "BS.", "BD.", "BU.", "UT.",
    "DT.", "ST.", "CT.", "BT.", "TT.", "TB.", "TC.",  "TS.", "TD.", "TU.", "UY.", "DY.", "SY.",
    "CY.", "BY.", "TY.", "YY.", "YT.", "YB.", "YC.",  "YS.", "YD.", "YU.", "UX.", "DX.", "SX.",
    "CX.", "BX.", "TX.", "YX.", "XX.", "XY.", "XT.",  "XB.", "XC.", "XS.", "XD.", "XU."};
constexpr const char* lmes1[64] = {
    "RHO0", "RHO+", "OMEG", "RHO-", "K*+", "K*0", "PHI", "AK*0", "K*-", "AD*0", "D*-",
    "F*-",  "JPSI", "F*+",  "D*+",  "D*0", "UB*", "DB*", "SB*",  "CB*", "UPSL", "BC*",
    "BS*",  "BD*",  "BU*",  "UT*",  "DT*", "ST*", "CT*", "BT*",  "TT*", "TB*",  "TC*",
    "TS*",  "TD*",  "TU*",  "UY*",  "DY*", "SY*", "CY*", "BY*",  "TY*", "YY*",  "YT*",
    "YB*",  "YC*",  "YS*",  "YD*",  "YU*", "UX*", "DX*", "SX*",  "CX*", "BX*",  "TX*",
    "YX*",  "XX*",  "XY*",  "XT*",  "XB*", "XC*", "XS*", "XD*",  "XU*"};

// Baryons of spin digit 0, ordered by baryon_position. "ERR" fills positions without a state, such
// as three equal flavours; lbar1 has the same layout for spin digit 1.
constexpr const char* lbar0[109] = {
    "ERR",  "P",    "N",    "ERR",  "ERR",  "S+",   "S0",   "S-",   "L",    "XI0",  "XI-",
    "ERR",  "ERR",  "ERR",  "SC++", "SC+",  "SC0",  "LC+",  "USC.", "DSC.", "SSC.", "SDC.",
    "SUC.", "UCC.", "DCC.", "SCC.", "ERR",  "ERR",  "ERR",  "ERR",  "UUB.", "UDB.", "DDB.",
    "DUB.", "USB.", "DSB.", "SSB.", "SDB.", "SUB.", "UCB.", "DCB.", "SCB.", "CCB.", "CSB.",
    "CDB.", "CUB.", "UBB.", "DBB.", "SBB.", "CBB.", "ERR",  "ERR",  "ERR",  "ERR",  "ERR",
    "UTT.", "UDT.", "DDT.", "DUT.", "UST.", "DST.", "SST.", "SDT.", "SUT.", "UCT.", "DCT.",
    "SCT.", "CCT.", "CST.", "CDT.", "CUT.", "UBT.", "DBT.", "SBT.", "CBT.", "BBT.", "BCT.",
    "BST.", "BDT.", "BUT.", "UTT.", "DTT.", "STT.", "CTT.", "BTT.", "ERR",  "ERR",  "ERR",
    "ERR",  "ERR",  "ERR",  "UUY.", "UDY.", "DDY.", "DUY.", "USY.", "DSY.", "SSY.", "SDY.",
    "SUY.", "UUX.", "UDX.", "DDX.", "DUX.", "USX.", "DSX.", "SSX.", "SDX.", "SUX."};
constexpr const char* lbar1[109] = {
    "DL++", "DL+",  "DL0",  "DL-",  "ERR",  "S*+",  "S*0",  "S*-",  "ERR",  "XI*0", "XI*-",
    "OM-",  "ERR",  "ERR",  "UUC*", "UDC*", "DDC*", "ERR",  "USC*", "DSC*", "SSC*", "ERR",
    "ERR",  "UCC*", "DCC*", "SCC*", "CCC*", "ERR",  "ERR",  "ERR",  "UUB*", "UDB*", "DDB*",
    "ERR",  "USB*", "DSB*", "SSB*", "ERR",  "ERR",  "UCB*", "DCB*", "SCB*", "CCB*", "ERR",
    "ERR",  "ERR",  "UBB*", "DBB*", "SBB*", "CBB*", "BBB*", "ERR",  "ERR",  "ERR",  "ERR",
    "UTT*", "UDT*", "DDT*", "ERR",  "UST*", "DST*", "SST*", "ERR",  "ERR",  "UCT*", "DCT*",
    "SCT*", "CCT*", "ERR",  "ERR",  "ERR",  "UBT*", "DBT*", "SBT*", "CBT*", "BBT*", "ERR",
    "ERR",  "ERR",  "ERR",  "UTT*", "DTT*", "STT*", "CTT*", "BTT*", "TTT*", "ERR",  "ERR",
    "ERR",  "ERR",  "ERR",  "UUY*", "UDY*", "DDY*", "ERR",  "USY*", "DSY*", "SSY*", "ERR",
    "ERR",  "UUX*", "UDX*", "DDX*", "ERR",  "USX*", "DSX*", "SSX*", "ERR",  "ERR"};

// Charges in units of e/3, position INDEX + 1 (codes below 100) or |flavour| + 1.
constexpr int32_t ichrg[53] = {0,  2,  -1, -1, 2, -1, 2,  -1, 2,  0, 0,  0, -3, 0, -3, 0,  -3, 0,
                               -3, 0,  0,  0,  2, -1, -1, 2,  -1, 2, -1, 2, 0,  0, 0,  -3, 0,  -3,
                               0,  -3, 0,  -3, 3, 0,  3,  0,  0,  0, 3,  3, 3,  6, 6,  6,  0};

// Low-energy index: code and name.
struct low_energy_entry {
  int32_t code;
  // Must equal the name that label writes, since backid finds the entry by comparing names.
  const char* name;
};
// The order is the index itself: forid reads by position, and the index ranges in the header
// (antibaryons 19..36, proton 37) depend on it.
constexpr low_energy_entry low_energy_table[n_low_energy] = {
    {120, "PI+"},    {-120, "PI-"},    {130, "K+"},     {-130, "K-"},     {230, "K0"},
    {-230, "AK0"},   {110, "PI0"},     {220, "ETA"},    {330, "ETAP"},    {121, "RHO+"},
    {-121, "RHO-"},  {131, "K*+"},     {-131, "K*-"},   {231, "K*0"},     {-231, "AK*0"},
    {111, "RHO0"},   {221, "OMEG"},    {331, "PHI"},    {-1120, "AP"},    {-1220, "AN"},
    {-1130, "AS-"},  {-2230, "AS+"},   {-1230, "AS0"},  {-2330, "AXI+"},  {-1330, "AXI0"},
    {-2130, "AL"},   {-1111, "ADL--"}, {-1121, "ADL-"}, {-2221, "ADL+"},  {-1221, "ADL0"},
    {-1131, "AS*-"}, {-2231, "AS*+"},  {-1231, "AS*0"}, {-2331, "AXI*+"}, {-1331, "AXI*0"},
    {-3331, "AOM+"}, {1120, "P"},      {1220, "N"},     {1130, "S+"},     {2230, "S-"},
    {1230, "S0"},    {2330, "XI-"},    {1330, "XI0"},   {2130, "L"},      {1111, "DL++"},
    {1121, "DL+"},   {2221, "DL-"},    {1221, "DL0"},   {1131, "S*+"},    {2231, "S*-"},
    {1231, "S*0"},   {2331, "XI*-"},   {1331, "XI*0"},  {3331, "OM-"}};

// Meson mixing of idpars by flavour (1..3) and spin (0, 1).
constexpr double pmix1s[2][3] = {{0.25, 0.25, 0.5}, {0.5, 0.5, 1.0}};
// idpars adds an entry of each table to one draw and truncates both sums. For a draw below 1, an
// entry of 1.0 makes that step certain and 0.0 rules it out.
constexpr double pmix2s[2][3] = {{0.5, 0.5, 1.0}, {0.0, 0.0, 1.0}};
constexpr double spin_probability = 0.5;  // vector meson and spin-3/2 baryon

// Writes name blank-padded to 8 characters.
void put_name(char* lab, const char* name) {
  // Exactly 8 characters are written, with no terminator; longer names are cut.
  std::size_t n = std::strlen(name);
  if (n > 8) n = 8;
  std::memcpy(lab, name, n);
  std::memset(lab + n, ' ', 8 - n);
}

// Antibaryon name: "A" in front, trailing charge signs exchanged; "ERR" stays.
void put_anti_name(char* lab, const char* name) {
  // The marker for an empty table place must stay recognisable, so it gets no prefix.
  if (std::strcmp(name, "ERR") == 0) {
    put_name(lab, name);
    return;
  }
  char buf[9];
  buf[0] = 'A';
  std::size_t n = std::strlen(name);
  // Seven characters leave room for the "A" within the 8-character name. "DL++" becomes "ADL--",
  // as in the low-energy table.
  if (n > 7) n = 7;
  for (std::size_t i = 0; i < n; ++i) {
    char c = name[i];
    if (c == '+')
      c = '-';
    else if (c == '-')
      c = '+';
    buf[i + 1] = c;
  }
  buf[n + 1] = '\0';
  put_name(lab, buf);
}

// Zero counts as positive.
int32_t sgn(int32_t v) { return v < 0 ? -1 : 1; }

// Codes 20 and -20 are different states (KS and KL) with positions 20 and 21, which moves the
// following codes up by one. Codes from 80 continue at 42, so 90 gives 52, the place of Z0.
int32_t low_table_index(int32_t i, int32_t id) {
  if (i <= 19) return i;
  if (id == 20) return 20;
  if (i <= 79) return i + 1;
  return i + nqlidx - 79;
}

// Numbers baryons in blocks by third flavour k. A block for k <= 6 holds k * k places, so the sum
// of the smaller squares is its offset; later blocks hold 9 places. 2130 (l = 2, j = 1, k = 3)
// gives 5 + 1 + 2 + 1 = 9, the place of "L", while 1230 gives 5 + 1 + 1 = 7, "S0".
int32_t baryon_position(int32_t l, int32_t j, int32_t k) {
  const int32_t m = l - 1 > j - 1 ? l - 1 : j - 1;
  const int32_t tail = m * m + l + (l - j > 0 ? l - j : 0);
  if (k <= 6) return k * (k - 1) * (2 * k - 1) / 6 + tail;
  return 91 + 9 * (k - 7) + tail;
}

}  // namespace

// Reads the code as digits l, j, k and s. Baryons fill all three flavours with the sign of id,
// while mesons leave ifl1 at 0 and give ifl3 the opposite sign: 1120 yields 1, 1, 2 and 120 yields
// 0, 1, -2.
void flavor(const int32_t& id, int32_t& ifl1, int32_t& ifl2, int32_t& ifl3, int32_t& jspin,
            int32_t& index) {
  const int32_t i = std::abs(id);
  const int32_t s = i % 10;
  const int32_t k = (i / 10) % 10;
  const int32_t j = (i / 100) % 10;
  const int32_t l = i / 1000;
  jspin = s;
  if (id == 0) {
    ifl1 = ifl2 = ifl3 = jspin = index = 0;
    return;
  }
  // Diquark codes end in 00, such as 1200. They must be caught before the baryon branch, which
  // would give them a baryon table position.
  if (i >= 100 && i % 100 == 0) {
    ifl1 = fort::sign(l, id);
    ifl2 = fort::sign(j, id);
    ifl3 = 0;
    jspin = 0;
    index = 0;
    return;
  }
  // Codes below 100 have no flavours here, not even the quark codes; callers use index for them.
  if (j == 0) {
    ifl1 = ifl2 = ifl3 = 0;
    jspin = 0;
    index = low_table_index(i, id);
    return;
  }
  if (l == 0) {
    ifl1 = 0;
    ifl2 = fort::sign(j, id);
    ifl3 = fort::sign(k, -id);
    // Mesons follow the 52 low positions, with 36 places per spin: 120 gives 41 + 11 + 1 + 1 = 54.
    index = nqlidx + 11 + j + k * (k - 1) / 2 + 36 * s;
    if (is_mixed_flavour_meson(id)) {
      int32_t f;
      if (id == hcode::eta || id == hcode::eta_prime) {
        // The first draw gives s sbar with probability 0.25; otherwise a second draw chooses
        // evenly between u and d, so each of those has 0.375.
        f = fort::int_(rndmd() + 0.25) + 2;
        if (f == 2) f = fort::int_(rndmd() + 0.5) + 1;
      } else {
        f = fort::int_(rndmd() + 0.5) + 1;
      }
      ifl2 = fort::sign(f, id);
      ifl3 = fort::sign(f, -id);
      // A caller arms the memory by setting word 1 to -1. Storing id there disarms it, so later
      // draws do not overwrite the record.
      if (flavour_memory.words(1) == -1) {
        flavour_memory.words(1) = id;
        flavour_memory.words(2) = ifl1;
        flavour_memory.words(3) = ifl2;
        flavour_memory.words(4) = ifl3;
        flavour_memory.words(5) = jspin;
        flavour_memory.words(6) = index;
      }
    }
    return;
  }
  ifl1 = fort::sign(l, id);
  ifl2 = fort::sign(j, id);
  ifl3 = fort::sign(k, id);
  // Baryons start after both meson multiplets, and spin digit 1 adds another 109 places.
  index = nqlidx + 11 + 36 * nmesmul + 109 * s + baryon_position(l, j, k);
}

void label(char* lab, const int32_t& id) {
  int32_t ifl1, ifl2, ifl3, jspin, index;
  flavor(id, ifl1, ifl2, ifl3, jspin, index);
  const int32_t i = std::abs(id);
  // Puts back the flavours written in the code, because the name must not follow the random
  // choice: 110 drawn as 2, -2 would otherwise be named "ETA".
  if (is_mixed_flavour_meson(id)) {
    ifl2 = fort::sign((i / 100) % 10, id);
    ifl3 = fort::sign((i / 10) % 10, -id);
  }
  if (i < 100) {
    // id must not be 0, since flavor then returns index 0 and the table positions start at 1.
    put_name(lab, id > 0 ? llep[index - 1][0] : llep[index - 1][1]);
    return;
  }
  const int32_t spin = i % 10;
  if (i < 1000 && i % 100 != 0) {
    // With a spin digit above 1, lab is left as the caller passed it.
    if (spin > 1) return;
    // The larger value m is the quark and the smaller n the antiquark, whichever came first in the
    // code.
    const int32_t m = ifl2 > ifl3 ? ifl2 : ifl3;
    const int32_t n = ifl2 > ifl3 ? ifl3 : ifl2;
    const int32_t a = m - 1 > -n - 1 ? m - 1 : -n - 1;
    // Places are grouped in squares by the larger flavour, a + 1. For -120, m = 2 and n = -1 give
    // a = 1 and 1 + 2 + 1 = 4, "PI-"; for 120, m = 1 and n = -2 give 2, "PI+".
    const int32_t pos = a * a + m + (m + n > 0 ? m + n : 0);
    put_name(lab, spin == 0 ? lmes0[pos - 1] : lmes1[pos - 1]);
    return;
  }
  if (i % 100 == 0) {
    const int32_t a1 = std::abs(ifl1), a2 = std::abs(ifl2);
    const char* name = lqq[a1 + a2 * (a2 - 1) / 2 - 1];
    if (id > 0) {
      put_name(lab, name);
    } else {
      char buf[9] = "A";
      std::strncat(buf, name, 7);
      put_name(lab, buf);
    }
    return;
  }
  if (spin > 1) return;
  // Removes the offsets that flavor added, leaving 1..109; both functions must change together.
  const int32_t pos = index - nqlidx - 11 - 36 * nmesmul - 109 * spin;
  const char* name = spin == 0 ? lbar0[pos - 1] : lbar1[pos - 1];
  if (id > 0)
    put_name(lab, name);
  else
    put_anti_name(lab, name);
}

double charge(const int32_t& id) {
  int32_t ifl1, ifl2, ifl3, jspin, index;
  flavor(id, ifl1, ifl2, ifl3, jspin, index);
  if (std::abs(id) < 100) return sgn(id) * ichrg[index] / 3.0;
  // Summing in thirds keeps the total an exact integer until the division: 1120 gives 2 + 2 - 1 =
  // 3, hence 1.0. A mixed meson's flavour and antiflavour cancel, so the random choice does not
  // show.
  int32_t sum = 0;
  for (const int32_t f : {ifl1, ifl2, ifl3})
    if (f != 0) sum += sgn(f) * ichrg[std::abs(f)];
  return sum / 3.0;
}

int32_t is(const int32_t& id) {
  int32_t ifl1, ifl2, ifl3, jspin, index;
  flavor(id, ifl1, ifl2, ifl3, jspin, index);
  int32_t s = 0;
  for (const int32_t f : {ifl1, ifl2, ifl3}) {
    // An s sbar pair drawn for a mixed meson cancels to 0 as well.
    if (f == 3) --s;
    if (f == -3) ++s;
  }
  return s;
}

int32_t ib(const int32_t& id) {
  if (id >= 1000) return 1;
  if (id <= -1000) return -1;
  return 0;
}

// A meson gives its two flavours as they stand, so iq is an antiquark for a code such as -120. A
// baryon gives up one of its three flavours with equal chance, and the other two form the diquark.
void flavob(const int32_t& id, int32_t& iq, int32_t& idq) {
  int32_t ifl1, ifl2, ifl3, jspin, index;
  flavor(id, ifl1, ifl2, ifl3, jspin, index);
  if (ifl1 == 0) {
    iq = ifl2;
    idq = ifl3;
    return;
  }
  const int32_t k = fort::int_(3.0 * rndmd() + 1.0);
  int32_t a, b;
  if (k == 1) {
    iq = ifl1;
    a = ifl2;
    b = ifl3;
  } else if (k == 2) {
    iq = ifl2;
    a = ifl1;
    b = ifl3;
  } else {
    iq = ifl3;
    a = ifl1;
    b = ifl2;
  }
  // The smaller flavour goes first, the order that the diquark names need, and the diquark takes
  // the sign of the removed quark. Taking flavour 2 out of 1120 leaves 1100; taking a 1 leaves
  // 1200.
  int32_t lo = std::abs(a), hi = std::abs(b);
  if (lo > hi) std::swap(lo, hi);
  idq = fort::sign(1000 * lo + 100 * hi, iq);
}

int32_t idpars(const int32_t& ifl1, const int32_t& ifl2, const int32_t& kforce,
               const int32_t& kspin) {
  // The spin is forced only if kforce is nonzero and kspin is 1 (spin digit 1) or 2 (spin digit
  // 0); otherwise it is drawn.
  const bool forced = kforce != 0 && (kspin == 1 || kspin == 2);
  const int32_t forced_spin = kspin == 1 ? 1 : 0;
  const bool dq1 = ifl1 % 100 == 0, dq2 = ifl2 % 100 == 0;
  if (!dq1 && !dq2) {
    // Drawn even when the spin is forced, so forcing does not shift the random sequence; the
    // baryon branch below skips its draw instead.
    const double u = rndmd();
    const int32_t s = forced ? forced_spin : fort::int_(u + spin_probability);
    int32_t f1 = ifl1, f2 = ifl2;
    // A flavour with its own antiflavour becomes a mixed neutral state; the tables cover flavours
    // 1 to 3. For u ubar at spin 0, v below 0.5 gives n = 0 (110), v below 0.75 gives 1 (220) and
    // the rest gives 2 (330). f1 is set positive so that the code is positive too.
    if (f1 + f2 == 0) {
      const int32_t f = std::abs(f1);
      const double v = rndmd();
      const int32_t n = fort::int_(pmix1s[s][f - 1] + v) + fort::int_(v + pmix2s[s][f - 1]);
      f1 = n + 1;
      f2 = -(n + 1);
    }
    const int32_t a1 = std::abs(f1), a2 = std::abs(f2);
    const int32_t a = a1 < a2 ? a1 : a2, b = a1 < a2 ? a2 : a1;
    // The sign follows the constituent of smaller flavour, in either argument order: 1 with -2
    // gives 120, and 3 with -1 gives -130.
    const int32_t sign_from = a2 < a1 ? f2 : f1;
    return fort::sign(100 * a + 10 * b + s, sign_from);
  }
  // Quark and diquark in either order; the diquark's flavours carry its sign.
  const int32_t q = dq1 ? ifl2 : ifl1;
  const int32_t dq = dq1 ? ifl1 : ifl2;
  int32_t f[3] = {std::abs(q), std::abs(dq) / 1000, (std::abs(dq) / 100) % 10};
  // Three exchanges sort the flavours in ascending order, the digit order of the codes.
  if (f[0] > f[1]) std::swap(f[0], f[1]);
  if (f[1] > f[2]) std::swap(f[1], f[2]);
  if (f[0] > f[1]) std::swap(f[0], f[1]);
  int32_t s;
  // Three equal flavours exist only with spin digit 1, which overrides a forced spin.
  if (f[0] == f[1] && f[1] == f[2])
    s = 1;
  else
    s = forced ? forced_spin : fort::int_(rndmd() + spin_probability);
  int32_t code;
  // Three different flavours at spin digit 0 have two states, told apart by the order of the first
  // two digits: 1, 2, 3 becomes 1230 or 2130 with equal chance.
  if (s == 1 || f[0] == f[1] || f[1] == f[2]) {
    code = 1000 * f[0] + 100 * f[1] + 10 * f[2] + s;
  } else {
    const double v = rndmd();
    code = v > 0.5 ? 1000 * f[0] + 100 * f[1] + 10 * f[2] : 1000 * f[1] + 100 * f[0] + 10 * f[2];
  }
  // Quark and diquark must carry the same sign, so that of ifl1 serves for both.
  return fort::sign(code, ifl1);
}

// lidx must lie in 1..54; it is not checked.
void forid(const int32_t& lidx, int32_t& id) { id = low_energy_table[lidx - 1].code; }

void backid(const int32_t& id, int32_t& lidx) {
  char lab[8];
  // label may return without writing, so the blanks make sure that such a code matches no entry
  // and lidx stays 0.
  std::memset(lab, ' ', sizeof lab);
  label(lab, id);
  lidx = 0;
  for (int k = 0; k < n_low_energy; ++k) {
    char name[8];
    put_name(name, low_energy_table[k].name);
    // Both names are padded to 8 characters, so all 8 bytes can be compared without a terminator.
    if (std::memcmp(name, lab, 8) == 0) lidx = k + 1;
  }
}

}  // namespace kv
