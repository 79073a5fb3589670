/*
 * Reads a detectors file through once, counts its section keys and decides from the counts which
 * of the two input forms it has. kv_score_is_new_format opens the file, hands it to
 * _count_sections and closes it again, so a later reader starts afresh. An incomplete mixture of
 * sections is reported as a configuration error. _parse_error gives section readers a common way
 * to report a bad line.
 */
#include "scoring/keyword/format_detect.hpp"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "run/messages.hpp"
#include "scoring/keyword/keyword_detectors.hpp"

namespace kv {

int _count_sections(input_file& kvf, uint64_t& ngeo, uint64_t& nest, uint64_t& nfil, uint64_t& nset,
                    uint64_t& npag) {
  ngeo = nest = nfil = nset = npag = 0;
  struct section {
    const char* name;
    uint64_t& count;
  };
  // Each entry refers to the caller's own counter, so adding to s.count updates the output
  // argument directly.
  const section sections[] = {{"geometry", ngeo},
                              {"filter", nfil},
                              {"settings", nset},
                              {"output", nest},
                              {"quantity", npag}};
  char* line = nullptr;
  char* key = nullptr;
  char* value = nullptr;
  int lineno = 0;
  while (kv_readline_key(kvf, line, key, value, lineno) != -1) {
    for (const section& s : sections)
      if (key && strcasecmp(key, s.name) == 0) ++s.count;
    std::free(line);
    line = nullptr;
  }

  // Filter and Settings keys play no part in the decision, so a file holding only those yields 0.
  int keyword_form = 0;
  if (ngeo > 0) {
    if (nest == 0)
      kv_error(ex::config, "No 'Output' keyword found in detector configuration file.\n");
    if (npag == 0)
      kv_error(ex::config, "No 'Quantity' keyword found in detector configuration file.\n");
    keyword_form = 1;
  } else if (nest > 0 || npag > 0) {
    kv_error(ex::config, "No 'Geometry' keyword found in detector configuration file.\n");
  }
  std::rewind(kvf.fp);
  return keyword_form;
}

void _parse_error(int lineno) {
  kv_error(ex::dataerr, "Parse error in detect.dat in line %i\n", lineno);
}

int kv_score_is_new_format(const char* path) {
  input_file* kvf = new (std::nothrow) input_file{};
  if (!kvf) kv_error_malloc("kv_score_is_new_format()");
  kv_fopen(*kvf, path);
  uint64_t ngeo, nest, nfil, nset, npag;
  int keyword_form = _count_sections(*kvf, ngeo, nest, nfil, nset, npag);
  kv_fclose(kvf);
  delete kvf;
  return keyword_form;
}

}  // namespace kv
