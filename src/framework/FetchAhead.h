#pragma once
// Loops over many keys of large tables, each key's look-up waiting on memory: the places of the
// keys some steps ahead are fetched first, so that the waits overlap.

#include <cstddef>

namespace framework {

// How many steps ahead a key's places are fetched: far enough to hide a trip to memory, near
// enough that what was fetched is still in the cache when its step comes.
inline constexpr std::size_t kFetchAhead = 8;

// Starts fetching the first bytes of an object (its header) that a later step reads.
inline void FetchObject(const void* object) {
    __builtin_prefetch(object);
}

// Calls body(i) for each i from 0 to count, in order. Before it, first(i) for the step three
// times kFetchAhead ahead, which starts fetching what key i's place is found from (the key
// itself, for its hash); fetch(i, false) for the step twice kFetchAhead ahead, which starts
// fetching the first place of key i (a slot of a table's index); and fetch(i, true) for the step
// kFetchAhead ahead, which reads that place and starts fetching the next one (the entry the slot
// names). first and fetch must change nothing.
template <class First, class Fetch, class Body>
void ForEachFetchingAhead(std::size_t count, First&& first, Fetch&& fetch, Body&& body) {
    for (std::size_t i = 0; i < count; ++i) {
        if (i + 3 * kFetchAhead < count) {
            first(i + 3 * kFetchAhead);
        }
        if (i + 2 * kFetchAhead < count) {
            fetch(i + 2 * kFetchAhead, false);
        }
        if (i + kFetchAhead < count) {
            fetch(i + kFetchAhead, true);
        }
        body(i);
    }
}

// The same where what a key's place is found from is at hand already (no first step).
template <class Fetch, class Body>
void ForEachFetchingAhead(std::size_t count, Fetch&& fetch, Body&& body) {
    ForEachFetchingAhead(
        count, [](std::size_t) {}, fetch, body);
}

} // namespace framework
