// Unit ids of quantities and geometry axes, and their texts.
#include <cstdlib>
#include <cstring>

#include "run/messages.hpp"
#include "scoring/keyword/keyword_detectors.hpp"

namespace kv {
namespace {

// Gives quantities and geometry axes a numeric unit id and turns such ids into text. _assign_units
// stores the ids in the geometries and pages of a workspace, taking them from quantity_units and a
// rule per geometry type. _lookup_unit and _make_dunit search the text table by id and return heap
// strings that the caller must free.
struct unit_text {
  int32_t id;
  const char* text;
};

constexpr unit_text unit_texts[] = {
    {1, "a.u."},        {2, "%"},       {3, "%%"},      {4, "rel.units"},    {10, "cm"},
    {11, "cm^2"},       {12, "cm^3"},   {13, "/cm"},    {14, "/cm^2"},       {15, "/cm^3"},
    {16, "m"},          {17, "m^2"},    {18, "m^3"},    {19, "/m"},          {20, "/m^2"},
    {21, "/m^3"},       {22, "g/cm^3"}, {23, "kg/m^3"}, {30, "keV/um"},      {31, "MeV/cm"},
    {32, "MeV cm^2/g"}, {40, "MeV/g"},  {41, "Gy"},     {42, "Gy(RBE)"},     {43, "Gy(RE)"},
    {44, "Sv"},         {45, "Rad"},    {46, "Rem"},    {50, "deg"},         {51, "rad"},
    {52, "sr"},         {60, "#"},      {70, "MeV"},    {71, "MeV/nucleon"}, {72, "MeV/amu"},
    {81, "MeV/c^2"},    {82, "u"},      {83, "e"},      {84, "e^2"}};

// Unit id of quantity ids 1 to 62 (index = id - 1).
constexpr int32_t quantity_units[62] = {
    70, 14, 14, 31, 40, 31, 31, 70, 0,  -1, 90, 40, 43, 60, 15, 31, 31, 91, 90, 22, 0,
    14, 14, 14, 50, -1, 70, 71, 72, 80, 81, 82, 0,  0,  31, 32, 10, 41, 41, 44, 44, -2,
    -2, 44, 84, 84, 84, 0,  0,  83, 83, 84, 84, 84, -1, -1, -1, 31, 31, 0,  0,  0};

// An id that is not in the table, such as -1, gives an empty text and never null, so callers can
// measure and copy the result directly.
const char* unit_of(int32_t id) {
  for (const unit_text& u : unit_texts)
    if (u.id == id) return u.text;
  return "";
}

}  // namespace

char* _lookup_unit(int32_t id) {
  char* s = strdup(unit_of(id));
  if (!s) kv_error(ex::unavailable, "_lookup_unit(): could not allocate memory.\n");
  return s;
}

// Joins up to three unit texts: ids 31, 10 and -1 with a blank as separator give "MeV/cm cm". An
// empty second or third text is left out together with its separator.
char* _make_dunit(int32_t id1, int32_t id2, int32_t id3, const char* separator) {
  const char* t[3] = {unit_of(id1), unit_of(id2), unit_of(id3)};
  const size_t sep = std::strlen(separator);
  // Both separators and the terminator are counted even if a text is skipped, so this upper bound
  // guarantees that the unchecked strcpy and strcat calls stay within the 40 bytes.
  if (std::strlen(t[0]) + std::strlen(t[1]) + std::strlen(t[2]) + 2 * sep + 1 > 39)
    kv_error(ex::software, "_make_dunit(): string units are too long.\n");
  char* s = static_cast<char*>(std::malloc(40));
  if (!s) kv_error(ex::unavailable, "_make_dunit(): could not allocate memory.\n");
  std::strcpy(s, t[0]);
  for (int i = 1; i < 3; ++i) {
    if (t[i][0] == '\0') continue;
    std::strcat(s, separator);
    std::strcat(s, t[i]);
  }
  return s;
}

int32_t _quantity_unit(int32_t quantity) {
  // The table starts at id 1, so id 5 reads index 4 and gives 40, "MeV/g". Ids outside 1 to 62
  // give -1.
  return quantity >= 1 && quantity <= 62 ? quantity_units[quantity - 1] : -1;
}

namespace {
void _geometry_axis_units(int32_t type, int32_t (&units)[3]) {
  // Axes that the type does not set keep -1, which has no text.
  units[0] = units[1] = units[2] = -1;
  switch (type) {
    case score_geo::mesh:
    case score_geo::plane:
    case score_geo::voxel:
      units[0] = units[1] = units[2] = 10;
      break;
    case score_geo::cylinder:  // radius, azimuth, z
      units[0] = 10;
      units[1] = 51;
      units[2] = 10;
      break;
    case score_geo::all:
      units[0] = 12;
      break;
    case score_geo::cylsurf:
      units[0] = 11;
      break;
    default:
      break;
  }
}
}  // namespace

// Relies on the section counts that kv_score_setup stores only at its end, so it must run after
// the detectors file has been read.
void _assign_units(workspace_scorer& ws) {
  for (uint64_t i = 0; i < ws.ngeometries; ++i)
    _geometry_axis_units(ws.geometries[i]->type, ws.geometries[i]->axis_unit);
  for (uint64_t e = 0; e < ws.nestimators; ++e) {
    const score_estimator& est = *ws.estimators[e];
    for (int32_t p = 0; p < est.npages; ++p) {
      score_page& page = *est.pages[p];
      // Slot 0 is the unit of the scored quantity; slots 1 and 2 are those of the differential
      // axes.
      page.unit[0] = _quantity_unit(page.quantity);
      page.unit[1] = _quantity_unit(page.diff1_type);
      page.unit[2] = _quantity_unit(page.diff2_type);
    }
  }
}

}  // namespace kv
