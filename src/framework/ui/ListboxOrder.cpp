/*
 * Compares sibling rows and either checks that they stand in order or builds a sorted list of
 * pointers to them. Both ways go through Before, and each hands it a text comparison suited to its
 * own walk: neighbours for InOrder, places among the children for Sorted.
 */
#include "framework/ui/ListboxOrder.h"

#include "framework/TextCase.h"

#include <algorithm>
#include <utility>

namespace framework {

ListboxOrder::ListboxOrder(std::size_t column, bool descending, Answer answer, Text text,
                           ListboxSource* source)
    : mColumn(column), mDescending(descending), mAnswer(std::move(answer)), mText(std::move(text)),
      mSource(source) {}

template <class CompareTexts>
bool ListboxOrder::Before(const ListboxRow& a, const ListboxRow& b,
                          CompareTexts& compareTexts) const {
    // The owner's result counts only where it answered. Without a source a tie gives false both
    // ways round, as a sort needs.
    std::int64_t result = 0;
    if (!mAnswer(a, b, result)) {
        result = compareTexts(a, b);
    }
    if (result != 0) {
        return mDescending ? result > 0 : result < 0;
    }
    // Equal rows in the source's order, whichever the direction.
    return mSource != nullptr && mSource->SourceCompareEqualRows(a, b) < 0;
}

bool ListboxOrder::InOrder(const ListboxRow& parent) const {
    const auto& children = parent.children;
    // The source is asked for ascending order only, as its question carries no direction. Its yes
    // settles the matter without the owner's answer.
    if (children.size() < 2 ||
        (!mDescending && mSource != nullptr && mSource->SourceChildrenInOrder(parent, mColumn))) {
        return true;
    }
    // Each text is asked for once: the one of the row before is kept.
    const ListboxRow* keptRow = nullptr;
    std::string kept;
    const auto keptTexts = [&](const ListboxRow& a, const ListboxRow& b) -> std::int64_t {
        // b is the row before a. Over rows 0, 1, 2 the second comparison reads just row 2; after a
        // pair the owner answered, the kept text is an older row's and b is read here.
        if (keptRow != &b) {
            kept = mText(b);
        }
        std::string text = mText(a);
        const int result = CompareIgnoringCase(text, kept);
        kept = std::move(text);
        keptRow = &a;
        return result;
    };
    for (std::size_t i = 1; i < children.size(); ++i) {
        if (Before(*children[i], *children[i - 1], keptTexts)) {
            return false;
        }
    }
    return true;
}

std::vector<ListboxRow*> ListboxOrder::Sorted(const ListboxRow& parent) const {
    const auto& children = parent.children;
    // The texts ignoring case, by place among the children before the sort.
    std::vector<std::string> folded;
    folded.reserve(children.size());
    std::vector<ListboxRow*> sorted;
    sorted.reserve(children.size());
    for (const auto& child : children) {
        folded.push_back(FoldCase(mText(*child)));
        sorted.push_back(child.get());
    }
    const auto foldedTexts = [&](const ListboxRow& a, const ListboxRow& b) -> std::int64_t {
        // indexInParent finds the text because only the pointers in sorted move.
        return folded[static_cast<std::size_t>(a.indexInParent)].compare(
            folded[static_cast<std::size_t>(b.indexInParent)]);
    };
    // Stable, so without a source ties keep their places: ascending, b, A, a comes out as A, a, b.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const ListboxRow* a, const ListboxRow* b) {
        return Before(*a, *b, foldedTexts);
    });
    return sorted;
}

} // namespace framework
