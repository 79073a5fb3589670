// Geometry set-up called by the main transport routine.
#pragma once

namespace kv {

// Reads geo.dat (unit 16), writes and re-reads the scratch file (unit 17), loads the CT volume.
void geoini();

}  // namespace kv
