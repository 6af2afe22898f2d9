#pragma once
// Loops over many keys of large tables, each key's look-up waiting on memory: the places of the
// keys some steps ahead are fetched first, so that the waits overlap.

#include <cstddef>

namespace framework {

// How many steps ahead a key's places are fetched: far enough to hide a trip to memory, near
// enough that what was fetched is still in the cache when its step comes.
inline constexpr std::size_t kFetchAhead = 8;

// Calls body(i) for each i from 0 to count, in order. Before it, fetch(i, false) for the step
// twice kFetchAhead ahead, which starts fetching the first place of key i (a slot of a table's
// index), and fetch(i, true) for the step kFetchAhead ahead, which reads that place and starts
// fetching the next one (the entry the slot names). fetch must change nothing.
template <class Fetch, class Body>
void ForEachFetchingAhead(std::size_t count, Fetch&& fetch, Body&& body) {
    for (std::size_t i = 0; i < count; ++i) {
        if (i + 2 * kFetchAhead < count) {
            fetch(i + 2 * kFetchAhead, false);
        }
        if (i + kFetchAhead < count) {
            fetch(i + kFetchAhead, true);
        }
        body(i);
    }
}

} // namespace framework
