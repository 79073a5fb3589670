// Journal of the accumulator words changed during the current history.
#include <cstring>
#include <vector>

#include "scoring/keyword/scoring_engine.hpp"

namespace kv {
namespace {

// One changed word: its address and its previous bits (a double or an unsigned counter).
struct journal_entry {
  void* word;
  uint64_t previous;
};

// The capacity is kept from history to history, so that only the first long histories grow it.
// A namespace-scope object, so that recording a word passes no initialisation guard.
std::vector<journal_entry> entries = [] {
  std::vector<journal_entry> v;
  v.reserve(1 << 16);
  return v;
}();

std::vector<journal_entry>& journal() { return entries; }

}  // namespace

void kv_score_journal_record(void* word) {
  journal_entry e{word, 0};
  std::memcpy(&e.previous, word, sizeof e.previous);
  journal().push_back(e);
}

void kv_score_journal_rollback() {
  auto& j = journal();
  for (auto it = j.rbegin(); it != j.rend(); ++it)
    std::memcpy(it->word, &it->previous, sizeof it->previous);
  j.clear();
}

void kv_score_journal_clear() { journal().clear(); }

}  // namespace kv
