// The stand-in's property-list codec entry points: each picks the reader or writer of the format
// and turns a failure into NULL plus an owned CFError. Reading recognises the format by itself
// (binary, XML, old-style text), so this is the one door to every reader of the program.

#include "platform/cf/CFData.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/plist/BinaryPlistReader.h"
#include "platform/plist/BinaryPlistWriter.h"
#include "platform/plist/OpenStepPlistReader.h"
#include "platform/plist/PlistBuilder.h"
#include "platform/plist/PlistError.h"
#include "platform/plist/PlistText.h"
#include "platform/plist/XmlPlistReader.h"
#include "platform/plist/XmlPlistWriter.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

using plist::OwnedCF;

constexpr std::string_view kBinaryPrefix = "bplist";

bool isBinary(const UInt8* bytes, std::size_t length) {
    return length >= kBinaryPrefix.size() &&
           std::memcmp(bytes, kBinaryPrefix.data(), kBinaryPrefix.size()) == 0;
}

OwnedCF readAny(CFDataRef data, CFOptionFlags options, CFPropertyListFormat* format) {
    if (data == nullptr || CFDataGetLength(data) == 0) {
        plist::throwCorrupt("Cannot read a property list from empty data");
    }
    const UInt8* bytes = CFDataGetBytePtr(data);
    const auto length = static_cast<std::size_t>(CFDataGetLength(data));
    plist::PlistBuilder builder(options, data);
    OwnedCF result;
    CFPropertyListFormat found = kCFPropertyListBinaryFormat_v1_0;
    if (isBinary(bytes, length)) {
        result = plist::BinaryPlistReader(bytes, length, builder).read();
    } else if (const plist::PlistText text(bytes, length); text.isXml()) {
        result = plist::XmlPlistReader(text.text(), builder).read();
        found = kCFPropertyListXMLFormat_v1_0;
    } else {
        result = plist::OpenStepPlistReader(text.text(), builder).read();
        found = kCFPropertyListOpenStepFormat;
    }
    if (format != nullptr) {
        *format = found;
    }
    return result;
}

void freeText(void* text, const UInt8*) {
    std::free(text);
}

// The data of the text, without copying it.
CFDataRef createData(plist::TextBuffer::Text text) {
    const auto* bytes = reinterpret_cast<const UInt8*>(text.bytes.get());
    const auto length = static_cast<CFIndex>(text.length);
    return _CFDataCreateWithBytesNoCopy(bytes, length, freeText, text.bytes.release());
}

void checkWritable(CFPropertyListRef plist) {
    if (plist == nullptr) {
        plist::throwUnwritable("There is no property list to write");
    }
}

OwnedCF writeAny(CFPropertyListRef plist, CFPropertyListFormat format) {
    checkWritable(plist);
    if (format == kCFPropertyListXMLFormat_v1_0) {
        return plist::adopt(createData(plist::XmlPlistWriter().write(plist)));
    }
    if (format == kCFPropertyListBinaryFormat_v1_0) {
        return plist::BinaryPlistWriter().write(plist);
    }
    plist::throwUnwritable("Property lists cannot be written in format " + std::to_string(format));
}

void report(const plist::PlistError& failure, CFErrorRef* error) {
    if (error != nullptr) {
        *error = plist::createError(failure.code(), failure.what());
    }
}

} // namespace

CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef, CFDataRef data,
                                               CFOptionFlags options, CFPropertyListFormat* format,
                                               CFErrorRef* error) {
    if (error != nullptr) {
        *error = nullptr;
    }
    try {
        return readAny(data, options, format).release();
    } catch (const plist::PlistError& failure) {
        report(failure, error);
        return nullptr;
    }
}

CFDataRef CFPropertyListCreateData(CFAllocatorRef, CFPropertyListRef plist,
                                   CFPropertyListFormat format, CFOptionFlags, CFErrorRef* error) {
    if (error != nullptr) {
        *error = nullptr;
    }
    try {
        return static_cast<CFDataRef>(writeAny(plist, format).release());
    } catch (const plist::PlistError& failure) {
        report(failure, error);
        return nullptr;
    }
}

CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef, CFPropertyListRef plist) {
    try {
        checkWritable(plist);
        return createData(
            plist::XmlPlistWriter(plist::XmlLayout::Document, plist::XmlUncarried::Reference)
                .write(plist));
    } catch (const plist::PlistError&) {
        return nullptr;
    }
}

CFDataRef _CFPropertyListCreateXMLFragment(CFAllocatorRef, CFPropertyListRef plist,
                                           CFErrorRef* error) {
    if (error != nullptr) {
        *error = nullptr;
    }
    try {
        checkWritable(plist);
        return createData(
            plist::XmlPlistWriter(plist::XmlLayout::Fragment, plist::XmlUncarried::Reference)
                .write(plist));
    } catch (const plist::PlistError& failure) {
        report(failure, error);
        return nullptr;
    }
}
