// The stand-in's property-list codec entry points: each picks the reader or writer of the format
// and turns a failure into NULL plus an owned CFError. Reading recognises the format by itself
// (binary, XML, old-style text), so this is the one door to every reader of the program.

#include "platform/cf/CFData.h"
#include "platform/cf/CFOwned.h"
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

// The length is tested first, so the comparison does not run past the end of shorter input.
// Whatever follows the six letters is not looked at here.
bool isBinary(const UInt8* bytes, std::size_t length) {
    return length >= kBinaryPrefix.size() &&
           std::memcmp(bytes, kBinaryPrefix.data(), kBinaryPrefix.size()) == 0;
}

// The XML document's text where the parser may write into it: converted text where it lies,
// UTF-8 in the data given up for the read, or else in a copy of its own.
OwnedCF readXml(plist::PlistText& text, const UInt8* bytes, CFMutableDataRef given,
                plist::PlistBuilder& builder) {
    // Only the size of this view is good for the whole function; on the route through given, its
    // pointer may go stale.
    const std::string_view utf8 = text.text();
    if (char* converted = text.convertedText()) {
        // Converted text already has a zero byte after it, so no room need be made, and no data
        // object is passed because the characters lie in a string.
        return plist::XmlPlistReader({converted, utf8.size(), nullptr}, builder).read();
    }
    // Says whether the parser will write one byte past the text, in which case both routes below
    // must provide that byte.
    const bool byte_after = plist::XmlPlistReader::writesByteAfter(utf8);
    if (given != nullptr) {
        // Measured before the data grows, since growth may move the bytes and leave both pointers
        // stale. After a UTF-8 byte order mark the offset is 3; otherwise it is 0.
        const auto offset = reinterpret_cast<const UInt8*>(utf8.data()) - bytes;
        if (byte_after) {
            CFDataIncreaseLength(given, 1); // may move the bytes
        }
        // The pointer is fetched again after the growth and moved past any byte order mark.
        char* const start = reinterpret_cast<char*>(CFDataGetMutableBytePtr(given)) + offset;
        return plist::XmlPlistReader({start, utf8.size(), given}, builder).read();
    }
    // The caller still owns its bytes here, so the parser gets a private copy, which is kept until
    // read() has returned.
    const cf::Owned<CFMutableDataRef> copy(CFDataCreateMutable(nullptr, 0));
    // For 100 bytes of text this makes room for 101 when the parser writes after the end, else for
    // 100.
    CFDataSetLength(copy.get(), static_cast<CFIndex>(utf8.size() + (byte_after ? 1 : 0)));
    char* const start = reinterpret_cast<char*>(CFDataGetMutableBytePtr(copy.get()));
    std::memcpy(start, utf8.data(), utf8.size());
    return plist::XmlPlistReader({start, utf8.size(), copy.get()}, builder).read();
}

// given: data itself when the caller gave it up for the read, else NULL.
OwnedCF readAny(CFDataRef data, CFMutableDataRef given, CFOptionFlags options,
                CFPropertyListFormat* format) {
    // Missing and empty data fail alike, before any byte is looked at.
    if (data == nullptr || CFDataGetLength(data) == 0) {
        plist::throwCorrupt("Cannot read a property list from empty data");
    }
    const UInt8* bytes = CFDataGetBytePtr(data);
    const auto length = static_cast<std::size_t>(CFDataGetLength(data));
    OwnedCF result;
    CFPropertyListFormat found = kCFPropertyListBinaryFormat_v1_0;
    if (isBinary(bytes, length)) {
        // Large data values share the bytes of the document, which must not change after: bytes
        // given up move into a data of their own.
        const OwnedCF document = given != nullptr
                                     ? plist::adopt(_CFDataCreateTakingRange(
                                           given, CFRangeMake(0, CFDataGetLength(given))))
                                     : plist::retain(data);
        // From here on the bytes are reached through this object alone: when they were given up,
        // the pointer taken from data at the top may no longer be good.
        const auto shared = static_cast<CFDataRef>(document.get());
        plist::PlistBuilder builder(options, shared);
        // The length from the top still fits, because the whole range was taken.
        result = plist::BinaryPlistReader(CFDataGetBytePtr(shared), length, builder).read();
    } else if (plist::PlistText text(bytes, length); text.isXml()) {
        plist::PlistBuilder builder(options, data);
        // The text object must outlive this call, since converted text lies inside it.
        result = readXml(text, bytes, given, builder);
        found = kCFPropertyListXMLFormat_v1_0;
    } else {
        plist::PlistBuilder builder(options, data);
        // Old-style text is read through a constant view, so given plays no part on this route.
        result = plist::OpenStepPlistReader(text.text(), builder).read();
        found = kCFPropertyListOpenStepFormat;
    }
    // Reached only after a successful read; a read that throws leaves the caller's format as it
    // was.
    if (format != nullptr) {
        *format = found;
    }
    return result;
}

// The block is freed through the first argument, which is the pointer that createData releases.
void freeText(void* text, const UInt8*) {
    std::free(text);
}

// The data of the text, without copying it.
CFDataRef createData(plist::TextBuffer::Text text) {
    // Pointer and length are read before release() empties the owner. Inside the call below, the
    // order in which arguments are evaluated would not be fixed.
    const auto* bytes = reinterpret_cast<const UInt8*>(text.bytes.get());
    const auto length = static_cast<CFIndex>(text.length);
    return _CFDataCreateWithBytesNoCopy(bytes, length, freeText, text.bytes.release());
}

// Shared by all the writing entry points, so that a NULL value fails as a PlistError before a
// writer sees it.
void checkWritable(CFPropertyListRef plist) {
    if (plist == nullptr) {
        plist::throwUnwritable("There is no property list to write");
    }
}

// Formats other than XML and binary throw, so old-style text can be read but not written.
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

// The caller owns the error stored here; without a place to store it, none is created.
void report(const plist::PlistError& failure, CFErrorRef* error) {
    if (error != nullptr) {
        *error = plist::createError(failure.code(), failure.what());
    }
}

} // namespace

CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef, CFDataRef data,
                                               CFOptionFlags options, CFPropertyListFormat* format,
                                               CFErrorRef* error) {
    // Cleared first, so a successful call leaves NULL and not an error from an earlier one.
    if (error != nullptr) {
        *error = nullptr;
    }
    try {
        // release() hands the reference to the caller, who must release the value. A PlistError
        // from any depth of the read ends in the handler below.
        return readAny(data, nullptr, options, format).release();
    } catch (const plist::PlistError& failure) {
        report(failure, error);
        return nullptr;
    }
}

// Passes the same data as document and as bytes given up, so the read may write into them,
// lengthen them or move them out. A caller must not count on the contents afterwards, even when
// the read fails.
CFPropertyListRef _CFPropertyListCreateWithDataInPlace(CFMutableDataRef data, CFOptionFlags options,
                                                       CFPropertyListFormat* format,
                                                       CFErrorRef* error) {
    if (error != nullptr) {
        *error = nullptr;
    }
    try {
        return readAny(data, data, options, format).release();
    } catch (const plist::PlistError& failure) {
        report(failure, error);
        return nullptr;
    }
}

// The allocator and the options have no effect; the format alone picks the writer.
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

// There is no error argument, so NULL is the only sign of failure. It builds its own writer to ask
// for XmlUncarried::Reference, which writeAny does not, and must therefore check for NULL itself.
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

// Writes with the same XmlUncarried setting as CFPropertyListCreateXMLData but in the Fragment
// layout, and reports why it failed.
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
