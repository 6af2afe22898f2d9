#pragma once
// The framework's segmented control: a row of equally wide segments of which at most one is
// selected. A click on a segment selects it and raises the action with its index (inside the
// exception guard); selecting by program raises nothing.

#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QButtonGroup;

namespace framework {

class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    SegmentedControl(QWidget* parent, const std::vector<QString>& captions, int segmentWidth,
                     int height);

    int SegmentCount() const;
    QAbstractButton* Segment(int index) const;
    // -1 when no segment is selected.
    int SelectedIndex() const;
    // An index outside the segments selects none.
    void SetSelectedIndex(int index);

    std::function<void(int index)> onAction;

private:
    QButtonGroup* mGroup = nullptr;
};

} // namespace framework
