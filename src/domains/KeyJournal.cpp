#include "domains/KeyJournal.h"

#include "framework/FetchAhead.h"
#include "platform/memory/LargeMemory.h"

#include <cstdint>
#include <functional>
#include <iterator>
#include <string_view>
#include <utility>

void KeyJournal::Add(std::vector<std::string> keys) {
    if (mKeys.empty()) {
        mKeys = std::move(keys);
        return;
    }
    mKeys.insert(mKeys.end(), std::make_move_iterator(keys.begin()),
                 std::make_move_iterator(keys.end()));
}

std::vector<std::string> KeyJournal::Take() {
    std::vector<std::string> keys = std::exchange(mKeys, {});
    if (keys.size() < 2) {
        return keys;
    }
    // An open table of the kept keys, each slot with its key's hash: a key is compared only with
    // those of its own hash. Each key's slot is fetched a few keys ahead.
    std::vector<std::size_t> hashes(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        hashes[i] = std::hash<std::string_view>()(keys[i]);
    }
    std::size_t size = 16;
    while (size < 2 * keys.size()) {
        size *= 2;
    }
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t kept = 0; // 1 + the kept key's index; 0 for an empty slot
    };
    std::vector<Slot, memory::LargeAllocator<Slot>> slots(size);
    const std::size_t mask = size - 1;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i + framework::kFetchAhead < keys.size()) {
            __builtin_prefetch(&slots[hashes[i + framework::kFetchAhead] & mask]);
        }
        const auto hash = static_cast<std::uint32_t>(hashes[i] >> 32 ^ hashes[i]);
        std::size_t at = hashes[i] & mask;
        bool repeat = false;
        for (; slots[at].kept != 0; at = (at + 1) & mask) {
            if (slots[at].hash == hash && keys[slots[at].kept - 1] == keys[i]) {
                repeat = true;
                break;
            }
        }
        if (repeat) {
            continue;
        }
        slots[at] = {hash, static_cast<std::uint32_t>(kept + 1)};
        if (kept != i) {
            keys[kept] = std::move(keys[i]);
        }
        ++kept;
    }
    keys.resize(kept);
    return keys;
}
