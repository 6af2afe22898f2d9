// plistconv IN OUT --format xml|binary
// Converts a property-list file (XML or binary) into the given format. A file that does not parse
// prints the error on standard error and exits 1 without writing OUT; wrong usage exits 2.

#include "platform/cf/CFData.h"
#include "platform/cf/CFError.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/cf/CFString.h"
#include "platform/plist/OwnedCF.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

struct Arguments {
    std::string in;
    std::string out;
    CFPropertyListFormat format = 0;
};

CFPropertyListFormat formatNamed(const std::string& name) {
    if (name == "xml") {
        return kCFPropertyListXMLFormat_v1_0;
    }
    return name == "binary" ? CFPropertyListFormat{kCFPropertyListBinaryFormat_v1_0} : 0;
}

std::optional<Arguments> parseArguments(int argc, char** argv) {
    Arguments arguments;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--format" && i + 1 < argc && arguments.format == 0) {
            const std::string name = argv[++i];
            arguments.format = formatNamed(name);
            if (arguments.format == 0) {
                return std::nullopt;
            }
        } else if (arg.empty() || arg.starts_with("--")) {
            return std::nullopt;
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.size() != 2 || arguments.format == 0) {
        return std::nullopt;
    }
    arguments.in = paths[0];
    arguments.out = paths[1];
    return arguments;
}

std::string describe(CFErrorRef error) {
    const plist::OwnedCF text = plist::adopt(CFErrorCopyDescription(error));
    const auto str = static_cast<CFStringRef>(text.get());
    const CFIndex length = CFStringGetLength(str);
    CFIndex size = 0;
    CFStringGetBytes(str, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false, nullptr, 0,
                     &size);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    CFStringGetBytes(str, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false,
                     reinterpret_cast<UInt8*>(utf8.data()), size, &size);
    return utf8;
}

int fail(const std::string& path, const std::string& message) {
    std::cerr << "plistconv: " << path << ": " << message << '\n';
    return kFailed;
}

int convert(const Arguments& arguments) {
    std::ifstream in(arguments.in, std::ios::binary);
    if (!in) {
        return fail(arguments.in, "cannot be opened");
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const plist::OwnedCF input = plist::adopt(CFDataCreate(
        nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
    CFErrorRef read_error = nullptr;
    const plist::OwnedCF value =
        plist::adopt(CFPropertyListCreateWithData(nullptr, static_cast<CFDataRef>(input.get()),
                                                  kCFPropertyListImmutable, nullptr, &read_error));
    const plist::OwnedCF owned_read_error = plist::adopt(read_error);
    if (!value) {
        return fail(arguments.in,
                    read_error != nullptr ? describe(read_error) : "not a property list");
    }
    CFErrorRef write_error = nullptr;
    const plist::OwnedCF output = plist::adopt(
        CFPropertyListCreateData(nullptr, value.get(), arguments.format, 0, &write_error));
    const plist::OwnedCF owned_write_error = plist::adopt(write_error);
    if (!output) {
        return fail(arguments.out,
                    write_error != nullptr ? describe(write_error) : "cannot be written");
    }
    const auto data = static_cast<CFDataRef>(output.get());
    std::ofstream out(arguments.out, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), CFDataGetLength(data));
    out.close();
    if (!out) {
        std::remove(arguments.out.c_str());
        return fail(arguments.out, "cannot be written");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<Arguments> arguments = parseArguments(argc, argv);
    if (!arguments) {
        std::cerr << "usage: plistconv IN OUT --format xml|binary\n";
        return kUsage;
    }
    return convert(*arguments);
}
