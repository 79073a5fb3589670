// Journal of the accumulator words changed during the current history.
#include <cstdint>
#include <cstring>
#include <vector>

#include "scoring/keyword/scoring_engine.hpp"

namespace kv {
namespace {

// One changed word: its address and its bits before the history first changed it (a double or
// an unsigned counter).
struct journal_entry {
  void* word;
  uint64_t previous;
};

// A word journaled in the history of the stamp; a slot of another stamp is free.
struct seen_slot {
  void* word;
  uint32_t stamp;
};

// Each word is journaled once per history, at its first change: a roll-back restores that
// value, and the journal stays as short as the set of words the history touches. The words
// already journaled are found in an open-addressing table, emptied at the end of each history
// by advancing the stamp. The capacities are kept from history to history, so that only the
// first long histories grow them; namespace-scope objects, so that recording a word passes no
// initialisation guard.
constexpr std::size_t initial_slots = 1 << 12;
std::vector<journal_entry> entries = [] {
  std::vector<journal_entry> v;
  v.reserve(initial_slots / 2);
  return v;
}();
std::vector<seen_slot> seen(initial_slots, seen_slot{nullptr, 0});
uint32_t stamp = 1;
// The last two words journaled or found: a bin and the page's event counter alternate.
void* recent[2] = {nullptr, nullptr};

std::size_t slot_of(const void* word, std::size_t mask) {
  // Words are 8-byte aligned: the low bits carry nothing. Eight neighbouring words, which a
  // track often scores one after the other, take eight neighbouring slots; the blocks of eight
  // are spread over the table, so that the bins of long pages do not form long runs of taken
  // slots.
  const uint64_t w = reinterpret_cast<uintptr_t>(word) >> 3;
  const uint64_t block = ((w >> 3) * 0x9E3779B97F4A7C15ull) >> 32;
  return static_cast<std::size_t>((block << 3) | (w & 7)) & mask;
}

// Inserts the word into the table; false when it is there already.
bool insert(void* word) {
  const std::size_t mask = seen.size() - 1;
  for (std::size_t s = slot_of(word, mask);; s = (s + 1) & mask) {
    seen_slot& slot = seen[s];
    if (slot.stamp != stamp) {
      slot = {word, stamp};
      return true;
    }
    if (slot.word == word) return false;
  }
}

// Doubles the table and enters the words of the history again.
void grow() {
  seen.assign(2 * seen.size(), seen_slot{nullptr, 0});
  stamp = 1;
  for (const journal_entry& e : entries) insert(e.word);
}

// Starts the next history with an empty table.
void next_history() {
  entries.clear();
  recent[0] = recent[1] = nullptr;
  if (++stamp == 0) {
    seen.assign(seen.size(), seen_slot{nullptr, 0});
    stamp = 1;
  }
}

}  // namespace

void kv_score_journal_record(void* word) {
  if (word == recent[0] || word == recent[1]) return;
  recent[1] = recent[0];
  recent[0] = word;
  if (!insert(word)) return;
  journal_entry e{word, 0};
  std::memcpy(&e.previous, word, sizeof e.previous);
  entries.push_back(e);
  if (2 * entries.size() > seen.size()) grow();
}

void kv_score_journal_rollback() {
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    std::memcpy(it->word, &it->previous, sizeof it->previous);
  next_history();
}

void kv_score_journal_clear() { next_history(); }

}  // namespace kv
