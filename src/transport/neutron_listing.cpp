#include "transport/neutron_listing.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "recio/formatted_write.hpp"
#include "recio/fortran.hpp"
#include "run/messages.hpp"
#include "run/run_blocks.hpp"
#include "transport/particle_tree.hpp"

namespace kv {

namespace {

// The listing is opened at its first record and stays open for the rest of the run.
std::FILE* listing = nullptr;

std::FILE* open_listing() {
  if (listing == nullptr) {
    listing = std::fopen(input_file_paths.fname_neutron, "w");
    if (listing == nullptr) {
      kv_error(ex::ioerr, "Cannot open the neutron-source listing %s: %s\n",
               input_file_paths.fname_neutron, std::strerror(errno));
    }
  }
  return listing;
}

}  // namespace

void writln(const int32_t& n) {
  // Row 1 is the store's header; a count beyond the store cannot come from a finished history.
  int32_t count = isourn(7, 1);
  if (count > neutron_store_capacity - 1) count = static_cast<int32_t>(neutron_store_capacity - 1);
  if (count <= 0) return;
  std::FILE* f = open_listing();
  float words[8];
  for (int32_t row = 2; row <= count + 1; ++row) {
    for (int w = 1; w <= 8; ++w) words[w - 1] = sourn(w, row);
    const std::string record =
        recio::format("(I9,I5,8E11.4)", n, fort::int_(sourn(9, row)), std::span(words));
    std::fputs(record.c_str(), f);
    std::fputc('\n', f);
  }
  // Each history's records reach the file before the next history starts.
  if (std::fflush(f) != 0) {
    kv_error(ex::ioerr, "Cannot write the neutron-source listing %s: %s\n",
             input_file_paths.fname_neutron, std::strerror(errno));
  }
}

}  // namespace kv
