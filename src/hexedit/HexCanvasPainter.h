#pragma once
// Paints the hex edit control: background and stripes, the selection's figures, the offset, hex
// and text columns with their dividers, and the caret. Every paint is complete: it runs the
// layout pass, which reads the shown rows' bytes from the owner afresh.

#include <string>
#include <vector>

class QPainter;

namespace hexedit {

class HexCanvasMetrics;
class HexEditCore;

class HexCanvasPainter {
public:
    HexCanvasPainter(HexEditCore& core, const HexCanvasMetrics& metrics, QPainter& painter)
        : mCore(core), mMetrics(metrics), mPainter(painter) {}

    // Lays out and draws everything; the metrics must have been checked on the painter.
    void Paint();

private:
    void PaintBackground();
    void PaintSelection();
    void PaintText();
    void PaintInsertion();
    void DrawRows(const std::vector<std::string>& rows, double x, double firstBaseline);
    void DrawDivider(int x);

    HexEditCore& mCore;
    const HexCanvasMetrics& mMetrics;
    QPainter& mPainter;
};

} // namespace hexedit
