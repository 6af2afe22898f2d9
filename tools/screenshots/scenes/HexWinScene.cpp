// The data window on a 300-byte value, with a selection across two rows.
#include "Scene.h"

#include "hexedit/HexBlockViewer.h"
#include "hexedit/HexWin.h"

#include "framework/MemoryBlock.h"

#include <string>

VM_SCREENSHOT_SCENE(HexWin) {
    std::string bytes = "Vellumark keeps the preferences of every application in one place.";
    // The sentence fills bytes 0 to 65 and the formula the other 234: byte 66 is (66 * 37 + 11) %
    // 256 = 149. As 37 is odd, no value repeats within the filling.
    for (int i = static_cast<int>(bytes.size()); i < 300; ++i) {
        bytes.push_back(static_cast<char>((i * 37 + 11) % 256));
    }
    hexedit::HexWin window;
    window.setWindowTitle(QStringLiteral("Data for: AppleColorSyncMap"));
    window.hexView()->ShowData(framework::MemoryBlock::FromString(bytes), true, false);
    window.hexView()->SetSelection(20, 27);
    window.show();
    shots.Take(QStringLiteral("HexWin"), window);
}
