// Building the body and zone records of the geometry from card values, with their checks.
#pragma once

#include <cstdint>
#include <string>

namespace kv {

// Card values of one body: values(1..30) are u1-u6 of the body card followed by the values of
// its continuation cards; faces(1..6) are the ARB face codes.
struct body_card {
  double u[31] = {};      // u[1] .. u[30]
  int32_t face[31] = {};  // face[1] .. face[30]
};

// Empties the body, zone and CT placement blocks.
void clear_geometry();

// Checks the values of a body of type code `type` and appends its record as the next body;
// `where` names the card in error messages. Returns the body number.
int32_t store_body(int type, const body_card& card, const std::string& where);

// The record of the CT volume body from the placement in geo_ct_placement.
int32_t store_vox_body(const std::string& where);

// Zone records: a new zone, one entry (or_op: the entry opens a new term), the end of zones.
void begin_zone(const std::string& where = "");
void add_zone_entry(bool or_op, int32_t body, const std::string& where);
void end_zones();

// Body numbers that no zone names, flagged while the zones were read.
bool body_used(int32_t b);

}  // namespace kv
