#include "framework/ui/Clipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

#include <memory>

namespace framework {

namespace {

QByteArray Bytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QString TypeName(std::string_view type) {
    return QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size()));
}

} // namespace

void Clipboard::Put(std::string_view text, const std::vector<RawData>& raw) {
    auto mime = std::make_unique<QMimeData>();
    // UTF-8 bytes, shared by both names of plain text: Qt converts them only when a reader asks
    // for the text.
    const QByteArray utf8 = Bytes(text);
    mime->setData(QStringLiteral("text/plain;charset=utf-8"), utf8);
    mime->setData(QStringLiteral("text/plain"), utf8);
    for (const RawData& flavour : raw) {
        mime->setData(TypeName(flavour.type), Bytes(flavour.bytes));
    }
    // The clipboard takes the mime data over.
    QGuiApplication::clipboard()->setMimeData(mime.release());
}

std::string Clipboard::Text() {
    return QGuiApplication::clipboard()->text().toStdString();
}

std::optional<std::string> Clipboard::Raw(std::string_view type) {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    const QString name = TypeName(type);
    if (mime == nullptr || !mime->hasFormat(name)) {
        return std::nullopt;
    }
    const QByteArray bytes = mime->data(name);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace framework
