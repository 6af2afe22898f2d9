#pragma once
// The order of a list's rows sorted by one column, level by level: the owner's answer where it
// gives one, else the column's texts ignoring case, in the column's direction; rows equal by that
// stand as the list's source orders them (ListboxSource::SourceCompareEqualRows), else as they
// stood. Plain C++, no Qt: the list sorts with it (Listbox::Sort) and puts the children of an
// expansion in place with it while a column is chosen.

#include "framework/ui/ListboxRows.h"
#include "framework/ui/ListboxSource.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace framework {

class ListboxOrder {
public:
    // The owner's order of two rows: true when it answers, with result negative, 0 or positive.
    using Answer =
        std::function<bool(const ListboxRow& a, const ListboxRow& b, std::int64_t& result)>;
    // The text of a row in the sorted column.
    using Text = std::function<std::string(const ListboxRow& row)>;

    // source may be null; column is the one its answers are asked for.
    ListboxOrder(std::size_t column, bool descending, Answer answer, Text text,
                 ListboxSource* source);

    // Whether the children of parent stand in this order. Each text is asked for once.
    bool InOrder(const ListboxRow& parent) const;
    // The children of parent in this order; each text is asked for once. Nothing moves: the rows
    // stand as they did while they are compared.
    std::vector<ListboxRow*> Sorted(const ListboxRow& parent) const;

private:
    // Whether a goes before b, by compareTexts where the owner does not answer.
    template <class CompareTexts>
    bool Before(const ListboxRow& a, const ListboxRow& b, CompareTexts& compareTexts) const;

    std::size_t mColumn;
    bool mDescending;
    Answer mAnswer;
    Text mText;
    ListboxSource* mSource;
};

} // namespace framework
