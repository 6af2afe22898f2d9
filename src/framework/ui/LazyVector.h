#pragma once
// A vector that costs one pointer until it holds something, with a few facts about it kept in the
// same block: most rows of a list have no children, and a row whose cells its list's source tells
// keeps none. The subset of std::vector the rows use.
//
// Facts is default-constructible and answers Kept(): whether the facts are worth keeping with no
// items. clear() and resize(0) let the block go unless they are; facts() made the block where
// there was none, and answers default facts while there is none.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace framework {

template <class T, class Facts> class LazyVector {
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    bool empty() const { return !mBlock || mBlock->items.empty(); }
    std::size_t size() const { return mBlock ? mBlock->items.size() : 0; }
    T& operator[](std::size_t i) { return mBlock->items[i]; }
    const T& operator[](std::size_t i) const { return mBlock->items[i]; }
    T& front() { return mBlock->items.front(); }
    T& back() { return mBlock->items.back(); }
    const T& front() const { return mBlock->items.front(); }
    const T& back() const { return mBlock->items.back(); }
    iterator begin() { return mBlock ? mBlock->items.begin() : iterator(); }
    iterator end() { return mBlock ? mBlock->items.end() : iterator(); }
    const_iterator begin() const { return mBlock ? mBlock->items.cbegin() : const_iterator(); }
    const_iterator end() const { return mBlock ? mBlock->items.cend() : const_iterator(); }
    void push_back(T&& item) { Made().items.push_back(std::move(item)); }
    iterator insert(const_iterator at, T&& item) {
        return Made().items.insert(at, std::move(item));
    }
    iterator erase(const_iterator at) { return mBlock->items.erase(at); }
    void resize(std::size_t count) {
        if (count > 0) {
            Made().items.resize(count);
        } else if (mBlock && mBlock->facts.Kept()) {
            std::vector<T>().swap(mBlock->items);
        } else {
            mBlock.reset();
        }
    }
    void clear() { resize(0); }
    // The items become these; the facts stay.
    void assign(std::vector<T>&& items) {
        if (items.empty()) {
            clear();
        } else {
            Made().items = std::move(items);
        }
    }

    const Facts& facts() const {
        static const Facts none{};
        return mBlock ? mBlock->facts : none;
    }
    Facts& facts() { return Made().facts; }

private:
    struct Block {
        std::vector<T> items;
        Facts facts;
    };
    Block& Made() {
        if (!mBlock) {
            mBlock = std::make_unique<Block>();
        }
        return *mBlock;
    }

    std::unique_ptr<Block> mBlock;
};

} // namespace framework
