// libFuzzer entry for the property-list readers: FUZZ_binary frames every input as binary;
// FUZZ_xml hands it to the codec as it is, which picks the XML or the old-style text reader.
// Whatever parses must also write in both formats, and what is written must read back; nothing
// may leak.

#include "platform/cf/CoreFoundation.h"
#include "platform/plist/OwnedCF.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using plist::adopt;
using plist::OwnedCF;

OwnedCF parse(const UInt8* bytes, std::size_t size, CFOptionFlags mutability) {
    const OwnedCF data = adopt(CFDataCreate(nullptr, bytes, static_cast<CFIndex>(size)));
    CFErrorRef error = nullptr;
    OwnedCF value = adopt(CFPropertyListCreateWithData(nullptr, static_cast<CFDataRef>(data.get()),
                                                       mutability, nullptr, &error));
    const OwnedCF owned_error = adopt(error);
    if (!value == !error) {
        std::abort(); // exactly one of value and error
    }
    return value;
}

void writeAndReadBack(CFTypeRef value, CFPropertyListFormat format) {
    const OwnedCF written = adopt(CFPropertyListCreateData(nullptr, value, format, 0, nullptr));
    if (!written) {
        return; // null values and dates without calendar form have no XML or binary form
    }
    const auto data = static_cast<CFDataRef>(written.get());
    const OwnedCF again =
        parse(CFDataGetBytePtr(data), static_cast<std::size_t>(CFDataGetLength(data)), 0);
    if (!again) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const UInt8* bytes, std::size_t size) {
#if defined(FUZZ_binary)
    // Every input goes to the binary reader.
    static constexpr char kMagic[] = "bplist00";
    if (size < 8 || std::memcmp(bytes, kMagic, 8) != 0) {
        std::string framed(kMagic);
        framed.append(reinterpret_cast<const char*>(bytes), size);
        return LLVMFuzzerTestOneInput(reinterpret_cast<const UInt8*>(framed.data()), framed.size());
    }
#endif
    const CFIndex live = _CFGetLiveObjectCount();
    {
        const OwnedCF value = parse(bytes, size, size % 3);
        if (value) {
            writeAndReadBack(value.get(), kCFPropertyListXMLFormat_v1_0);
            writeAndReadBack(value.get(), kCFPropertyListBinaryFormat_v1_0);
        }
    }
    if (_CFGetLiveObjectCount() != live) {
        std::abort();
    }
    return 0;
}
