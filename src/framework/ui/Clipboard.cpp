#include "framework/ui/Clipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>
#include <QUtf8StringView>

#include <cstring>
#include <memory>

namespace framework {

namespace {

QByteArray Bytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QString TypeName(std::string_view type) {
    return QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size()));
}

std::size_t CopyInto(const QByteArray& bytes,
                     const std::function<char*(std::size_t length)>& room) {
    const auto length = static_cast<std::size_t>(bytes.size());
    if (length > 0) {
        std::memcpy(room(length), bytes.constData(), length);
    }
    return length;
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
    std::string text;
    TextInto([&text](std::size_t length) {
        text.resize(length);
        return text.data();
    });
    return text;
}

std::size_t Clipboard::TextInto(const std::function<char*(std::size_t length)>& room) {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (mime == nullptr) {
        return 0;
    }
    // Text that came as UTF-8, as Put leaves it, goes over as it lies; Qt would take it to UTF-16
    // and back. Anything else comes as Qt reads it, its bad sequences replaced.
    const QString utf8Type = QStringLiteral("text/plain;charset=utf-8");
    if (mime->hasFormat(utf8Type)) {
        const QByteArray bytes = mime->data(utf8Type);
        if (QUtf8StringView(bytes.constData(), bytes.size()).isValidUtf8()) {
            return CopyInto(bytes, room);
        }
    }
    return CopyInto(mime->text().toUtf8(), room);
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
