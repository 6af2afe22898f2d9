#pragma once
// The modal window in which the user edits the bytes of one data value: a hex block viewer on the
// caller's buffer, a switch between overwrite and insert typing, and the buttons Cancel and Save.

#include "hexedit/HexBlockViewerOwner.h"

#include "framework/MemoryBlock.h"
#include "framework/ui/SegmentedControl.h"

#include <QDialog>

#include <string>

class QMenuBar;
class QPushButton;

namespace hexedit {

class HexBlockViewer;

class HexWin : public QDialog, private HexBlockViewerOwner {
    Q_OBJECT
public:
    static constexpr char kTitle[] = "Data for: ^0";

    // Shows the window modally on the buffer (edited in place, writeable) with the title
    // "Data for: " followed by the name; answers true only when the user saved. After false the
    // buffer may still hold the user's edits: a caller that must keep its bytes on Cancel passes
    // a copy (MemoryBlock::Clone).
    static bool Edit(framework::MemoryBlock buffer, const std::string& name);

    explicit HexWin(QWidget* parent = nullptr);
    ~HexWin() override;

    HexBlockViewer* hexView() const { return mHexView; }
    QPushButton* saveBut() const { return mSaveBut; }
    framework::SegmentedControl* SegmentedControl1() const { return mSegments; }
    QPushButton* cancelBut() const { return mCancelBut; }
    bool Accepted() const { return mAccepted; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    bool KeyDown(const std::string& key) override; // the viewer's key, first
    void saveBut_Action();
    void cancelBut_Action();
    void SegmentedControl1_Action(int index);
    void SegmentedControl1_Open();

    bool mAccepted = false;
    QMenuBar* mMenuBar = nullptr;
    HexBlockViewer* mHexView = nullptr;
    QPushButton* mSaveBut = nullptr;
    framework::SegmentedControl* mSegments = nullptr;
    QPushButton* mCancelBut = nullptr;
};

} // namespace hexedit
