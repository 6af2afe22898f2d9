/*
 * Lays out checkable tool buttons side by side in a button group whose ids are the segment
 * indexes, so selection, lookup and the action all go through the group.
 */
#include "framework/ui/SegmentedControl.h"

#include "framework/ui/ExceptionGuard.h"

#include <QButtonGroup>
#include <QToolButton>

namespace framework {

SegmentedControl::SegmentedControl(QWidget* parent, const std::vector<QString>& captions,
                                   int segmentWidth, int height)
    : QWidget(parent), mGroup(new QButtonGroup(this)) {
    mGroup->setExclusive(true);
    int x = 0;
    for (const QString& caption : captions) {
        auto* segment = new QToolButton(this);
        segment->setText(caption);
        segment->setCheckable(true);
        segment->setGeometry(x, 0, segmentWidth, height);
        // The number of buttons already added is the next id: 0, 1, 2, in caption order.
        mGroup->addButton(segment, static_cast<int>(mGroup->buttons().size()));
        x += segmentWidth;
    }
    resize(x, height);
    // idClicked comes from clicks alone, also on the segment already selected; setChecked does not
    // raise it.
    connect(mGroup, &QButtonGroup::idClicked, this, Guarded([this](int index) {
                if (onAction) {
                    onAction(index);
                }
            }));
}

int SegmentedControl::SegmentCount() const {
    return static_cast<int>(mGroup->buttons().size());
}

QAbstractButton* SegmentedControl::Segment(int index) const {
    return mGroup->button(index);
}

int SegmentedControl::SelectedIndex() const {
    return mGroup->checkedId();
}

void SegmentedControl::SetSelectedIndex(int index) {
    // Ids start at 0, so -1 or an index past the end finds no button and falls through to the
    // clearing below.
    if (QAbstractButton* const segment = mGroup->button(index)) {
        segment->setChecked(true);
        return;
    }
    // An exclusive group keeps one segment checked; unchecking needs it off for a moment.
    if (QAbstractButton* const checked = mGroup->checkedButton()) {
        mGroup->setExclusive(false);
        checked->setChecked(false);
        mGroup->setExclusive(true);
    }
}

} // namespace framework
