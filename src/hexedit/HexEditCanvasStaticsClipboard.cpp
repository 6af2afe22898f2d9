// HexEditCanvasStatics: the system clipboard, which carries the text form and the private flavour.
#include "hexedit/HexEditCanvasStatics.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

#include <memory>

namespace hexedit::HexEditCanvasStatics {

// Both forms travel in one mime object, so they replace the clipboard's content together. The
// bytes 41 42 appear as "AB" when asText is set and as "4142" otherwise; the flavour is the same
// in both cases.
void PutDataIntoClipboard(const std::string& bytes, bool asText) {
    auto mime = std::make_unique<QMimeData>();
    const QString text =
        asText ? QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()))
               : QString::fromStdString(DataToHex(bytes));
    mime->setText(text);
    const std::string flavour = EncodeHexData(bytes);
    mime->setData(QString::fromLatin1(kHexDataFlavour),
                  QByteArray(flavour.data(), static_cast<qsizetype>(flavour.size())));
    // The clipboard takes the mime data over.
    QGuiApplication::clipboard()->setMimeData(mime.release());
}

std::optional<std::string> HexData() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    const QString type = QString::fromLatin1(kHexDataFlavour);
    if (mime == nullptr || !mime->hasFormat(type)) {
        return std::nullopt;
    }
    const QByteArray raw = mime->data(type);
    // The string is built with an explicit size because the header and the data may hold zero
    // bytes, which would end a plain C string early.
    return DecodeHexData(std::string(raw.constData(), static_cast<std::size_t>(raw.size())));
}

// Gives the empty string when the clipboard holds no text.
std::string ClipboardText() {
    return QGuiApplication::clipboard()->text().toStdString();
}

} // namespace hexedit::HexEditCanvasStatics
