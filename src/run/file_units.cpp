/*
 * Looks unit numbers up in the table of program units and opens files on them; a failed open
 * becomes a fatal message worded from that table.
 */
#include "run/file_units.hpp"

#include "run/messages.hpp"
#include "run/paths.hpp"

namespace kv {

const program_unit* find_program_unit(int unit) {
  for (const program_unit& u : program_units)
    if (u.number == unit) return &u;
  return nullptr;
}

void open_unit_or_end(int unit, const std::string& path, recio::file_status status) {
  const recio::io_status st = recio::open_unit(unit, path, {.status = status});
  if (st.ok()) {
    if (status == recio::file_status::old) kv_refuse_byte_order_mark(path.c_str());
    return;
  }
  // The table only supplies wording here; a unit without a row opens like the others.
  const program_unit* row = find_program_unit(unit);
  kv_err(std::string("Cannot open ") + (row ? row->what : "the file") + " " + path + " on unit " +
             std::to_string(unit) + ": " + st.message,
         ex::ioerr);
}

}  // namespace kv
