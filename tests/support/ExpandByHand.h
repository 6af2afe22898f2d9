#pragma once
// A click on the disclosure triangle of a list's row: the view expands it, as it does for the
// user.

#include "framework/ui/Listbox.h"

#include <QTreeView>

#include <gtest/gtest.h>

#include <cstdint>

inline void ExpandByHand(framework::Listbox& list, std::int64_t row) {
    ASSERT_GE(row, 0) << "no such row";
    list.SyncView();
    QTreeView* const view = list.View();
    QModelIndex index = view->model()->index(0, 0);
    for (std::int64_t i = 0; i < row; ++i) {
        index = view->indexBelow(index);
    }
    ASSERT_EQ(index.data().toString().toStdString(), list.Cell(row, 0));
    view->expand(index);
    ASSERT_TRUE(list.Expanded(row));
}
