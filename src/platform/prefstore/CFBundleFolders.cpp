// Bundles made from folders: the layout of a bundle folder, its info dictionary read with the
// codec, and the program's own main bundle. Nothing here runs code from a bundle.
#include "platform/cf/CFBundle.h"

#include "platform/cf/CFArray.h"
#include "platform/cf/CFBundleInternal.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFError.h"
#include "platform/cf/CFOwned.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/cf/CFString.h"
#include "platform/cf/CFURL.h"
#include "platform/prefstore/DomainFile.h"
#include "platform/prefstore/StoreLayout.h"

#include "framework/FileLookup.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using cf::Owned;

// A code of the Cocoa error domain: the executable cannot be loaded.
constexpr CFIndex kExecutableNotLoadableError = 3587;

// A file name on disk need not be valid UTF-8, which is why IsBundleFolder tests the result before
// comparing it.
cf::Owned<CFStringRef> MakeString(const std::string& utf8) {
    return Owned<CFStringRef>(
        CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(utf8.data()),
                                static_cast<CFIndex>(utf8.size()), kCFStringEncodingUTF8, false));
}

// Gives nothing when the URL has no file system form or when that form does not fit in 4096 bytes
// with its closing zero. A relative URL is resolved against its base first.
std::optional<fs::path> FolderPath(CFURLRef url) {
    std::vector<UInt8> buffer(4096);
    if (!CFURLGetFileSystemRepresentation(url, true, buffer.data(),
                                          static_cast<CFIndex>(buffer.size()))) {
        return std::nullopt;
    }
    return fs::path(reinterpret_cast<const char*>(buffer.data()));
}

Owned<CFURLRef> URLOf(const fs::path& path, bool isDirectory) {
    const std::string text = path.string();
    return Owned<CFURLRef>(CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size()),
        isDirectory));
}

// Where a bundle keeps its parts: Contents/ in the usual layout, the folder itself in the flat one.
fs::path SupportFolder(const fs::path& folder) {
    // The overload with an error code does not throw, so a Contents that cannot be examined counts
    // as absent and the layout as flat.
    std::error_code error;
    const fs::path contents = folder / "Contents";
    return fs::is_directory(contents, error) ? contents : folder;
}

std::optional<fs::path> InfoFile(const fs::path& folder) {
    // Where Contents/ exists, only that folder is searched; an Info.plist lying beside it is not
    // found.
    return framework::FindFileIgnoringCase(SupportFolder(folder), "Info.plist");
}

// The info dictionary; an empty one when the file is missing, is no regular file (a FIFO in a
// crafted bundle must not block us) or holds no dictionary.
Owned<CFDictionaryRef> ReadInfo(const fs::path& folder) {
    if (const std::optional<fs::path> file = InfoFile(folder)) {
        prefstore::FileSnapshot info = prefstore::DomainFile::Read(*file);
        // Any other state falls through to the empty dictionary, so callers can look up keys
        // without testing for null.
        if (info.state == prefstore::FileSnapshot::State::Parsed) {
            return std::move(info.values);
        }
    }
    return Owned<CFDictionaryRef>(CFDictionaryCreate(nullptr, nullptr, nullptr, 0,
                                                     &kCFTypeDictionaryKeyCallBacks,
                                                     &kCFTypeDictionaryValueCallBacks));
}

// Gives null when the key is missing or its value is of another type, such as a number, since the
// file can hold any property-list type there. The string is borrowed from info and must not be
// used after info is released.
CFStringRef StringEntry(CFDictionaryRef info, const char* key) {
    const void* value = CFDictionaryGetValue(info, __CFStringMakeConstantString(key));
    return value != nullptr && CFGetTypeID(value) == CFStringGetTypeID()
               ? static_cast<CFStringRef>(value)
               : nullptr;
}

// The caller owns the new bundle. Its identifier argument is null when info has no string under
// that key.
CFBundleRef MakeBundle(const fs::path& folder, CFDictionaryRef info) {
    const Owned<CFURLRef> url = URLOf(folder, true);
    return cf::create<cf::FolderBundle>(url.get(), info, StringEntry(info, "CFBundleIdentifier"));
}

// The folder of a bundle made from one; nothing for a system bundle.
std::optional<fs::path> BundleFolder(CFBundleRef bundle, const char* function) {
    const cf::FolderBundle* folder = cf::folderBundle(bundle, function);
    return folder ? FolderPath(folder->url) : std::nullopt;
}

// Builds the URL without looking whether the part exists. For /x/Foo.app with a Contents folder,
// "Resources" gives /x/Foo.app/Contents/Resources, and an empty part gives the support folder
// itself. The caller owns the URL.
CFURLRef CopyPartURL(CFBundleRef bundle, const char* part, const char* function) {
    const std::optional<fs::path> folder = BundleFolder(bundle, function);
    return folder ? URLOf(SupportFolder(*folder) / part, true).release() : nullptr;
}

bool IsBundleFolder(const fs::path& folder, CFStringRef type) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        return false;
    }
    // With a type, the extension alone decides and no info file is needed; without one, the folder
    // must have an Info.plist. The type is compared without its dot: for "Foo.Plugin", "Plugin"
    // matches the type "plugin".
    if (type != nullptr) {
        const std::string extension = folder.extension().string(); // with its "."
        const Owned<CFStringRef> name = MakeString(extension.empty() ? "" : extension.substr(1));
        return name && !extension.empty() &&
               CFStringCompare(name.get(), type, kCFCompareCaseInsensitive) == 0;
    }
    return InfoFile(folder).has_value();
}

// An info file counts as the program's own only if it names an identifier. Otherwise the four
// entries below are set over a copy of it, replacing values already there, while its other keys
// stay. Either way the main bundle ends up with an identifier.
Owned<CFDictionaryRef> MainBundleInfo(const fs::path& executable) {
    Owned<CFDictionaryRef> info = ReadInfo(executable.parent_path());
    if (StringEntry(info.get(), "CFBundleIdentifier") != nullptr) {
        return info;
    }
    // ReadInfo's dictionary is immutable, so the entries go into a mutable copy; capacity 0 sets
    // no limit on its size.
    const Owned<CFMutableDictionaryRef> own(CFDictionaryCreateMutableCopy(nullptr, 0, info.get()));
    const std::string id(prefstore::StoreLayout::kCurrentApplicationID);
    // The temporary string is released at the end of the statement, and the dictionary's own
    // reference keeps the value alive.
    CFDictionarySetValue(own.get(), CFSTR("CFBundleIdentifier"), MakeString(id).get());
    CFDictionarySetValue(own.get(), CFSTR("CFBundleName"), CFSTR("Vellumark"));
    CFDictionarySetValue(own.get(), CFSTR("CFBundleExecutable"),
                         MakeString(executable.filename().string()).get());
    CFDictionarySetValue(own.get(), CFSTR("CFBundleShortVersionString"), CFSTR(VM_VERSION));
    return Owned<CFDictionaryRef>(CFDictionaryCreateCopy(nullptr, own.get()));
}

} // namespace

// Throws for an argument that is no URL but returns null for a URL that leads to no folder. A
// folder without a readable Info.plist still becomes a bundle, with an empty info dictionary and
// no identifier.
CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundle_url) {
    if (bundle_url == nullptr || CFGetTypeID(bundle_url) != CFURLGetTypeID()) {
        throw std::invalid_argument("CFBundleCreate: the URL is NULL or not a URL");
    }
    const std::optional<fs::path> folder = FolderPath(bundle_url);
    std::error_code error;
    if (!folder || !fs::is_directory(*folder, error)) {
        return nullptr;
    }
    return MakeBundle(*folder, ReadInfo(*folder).get());
}

CFArrayRef CFBundleCreateBundlesFromDirectory(CFAllocatorRef, CFURLRef directory_url,
                                              CFStringRef bundle_type) {
    const std::optional<fs::path> folder = FolderPath(directory_url);
    std::error_code error;
    if (!folder || !fs::is_directory(*folder, error)) {
        return nullptr;
    }
    std::vector<fs::path> entries;
    // An error in the middle of the listing ends it quietly, and the entries found so far are
    // kept.
    for (fs::directory_iterator it(*folder, error), end; !error && it != end; it.increment(error)) {
        if (IsBundleFolder(it->path(), bundle_type)) {
            entries.push_back(it->path());
        }
    }
    // A directory is listed in no set order; sorting by path gives callers the same order each
    // time.
    std::sort(entries.begin(), entries.end());
    // Holds the references until the array has taken its own, then drops them on return, leaving
    // the array as the owner. The raw pointers in refs stay good when this vector grows, because
    // only the holders move, not the bundles. When nothing matched, the result is an empty array,
    // not null.
    std::vector<Owned<CFBundleRef>> bundles;
    std::vector<const void*> refs;
    for (const fs::path& entry : entries) {
        bundles.emplace_back(MakeBundle(entry, ReadInfo(entry).get()));
        refs.push_back(bundles.back().get());
    }
    return CFArrayCreate(nullptr, refs.data(), static_cast<CFIndex>(refs.size()),
                         &kCFTypeArrayCallBacks);
}

CFBundleRef CFBundleGetMainBundle() {
    // Made once, on the first call, and kept for the life of the program, so callers must not
    // release it. A failure to read the link is kept as well: later calls return null without
    // trying again.
    static const Owned<CFBundleRef> main = [] {
        std::error_code error;
        const fs::path executable = fs::read_symlink("/proc/self/exe", error);
        if (error) {
            return Owned<CFBundleRef>();
        }
        // The bundle folder is the one that holds the executable: for /opt/tool/bin/run it is
        // /opt/tool/bin, and its Info.plist is looked for from there.
        return Owned<CFBundleRef>(
            MakeBundle(executable.parent_path(), MainBundleInfo(executable).get()));
    }();
    return main.get();
}

// The dictionary is lent by the bundle: the caller must retain it to keep it longer than the
// bundle.
CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle) {
    const cf::FolderBundle* folder = cf::folderBundle(bundle, "CFBundleGetInfoDictionary");
    return folder ? folder->info : nullptr;
}

CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key) {
    const CFDictionaryRef info = CFBundleGetInfoDictionary(bundle);
    if (key == nullptr || CFGetTypeID(key) != CFStringGetTypeID()) {
        throw std::invalid_argument("CFBundleGetValueForInfoDictionaryKey: the key is no string");
    }
    // The value is borrowed too, and null stands both for a missing key and for a bundle without a
    // folder.
    return info ? CFDictionaryGetValue(info, key) : nullptr;
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) {
    const cf::FolderBundle* folder = cf::folderBundle(bundle, "CFBundleCopyBundleURL");
    // The extra reference belongs to the caller, who must release it.
    return folder ? static_cast<CFURLRef>(CFRetain(folder->url)) : nullptr;
}

CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle) {
    const std::optional<fs::path> folder = BundleFolder(bundle, "CFBundleCopyExecutableURL");
    const CFStringRef name =
        folder ? StringEntry(CFBundleGetInfoDictionary(bundle), "CFBundleExecutable") : nullptr;
    // Covers three cases at once: no folder, no CFBundleExecutable entry, and an entry that is no
    // string.
    if (name == nullptr) {
        return nullptr;
    }
    // Room for the longest UTF-8 form of the name and its closing zero. The vector starts out as
    // zeros, so a conversion that writes nothing leaves an empty name, which the loop below turns
    // down.
    std::vector<UInt8> bytes(static_cast<size_t>(
        CFStringGetMaximumSizeForEncoding(CFStringGetLength(name), kCFStringEncodingUTF8) + 1));
    CFStringGetCString(name, reinterpret_cast<char*>(bytes.data()),
                       static_cast<CFIndex>(bytes.size()), kCFStringEncodingUTF8);
    const std::string file(reinterpret_cast<const char*>(bytes.data()));
    const fs::path support = SupportFolder(*folder);
    // The MacOS folder goes first, so its file wins when both places have one of that name.
    for (const fs::path& candidate : {support / "MacOS" / file, support / file}) {
        std::error_code error;
        // An empty name would stand for the folder itself, and one with a slash, such as "../run",
        // could lead out of the two folders. A candidate must also be a regular file, so a folder
        // of that name is passed over.
        if (!file.empty() && file.find('/') == std::string::npos &&
            fs::is_regular_file(candidate, error)) {
            return URLOf(candidate, false).release();
        }
    }
    return nullptr;
}

CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle) {
    return CopyPartURL(bundle, "Resources", "CFBundleCopyResourcesDirectoryURL");
}

CFURLRef CFBundleCopySupportFilesDirectoryURL(CFBundleRef bundle) {
    return CopyPartURL(bundle, "", "CFBundleCopySupportFilesDirectoryURL");
}

CFURLRef CFBundleCopyPrivateFrameworksURL(CFBundleRef bundle) {
    return CopyPartURL(bundle, "Frameworks", "CFBundleCopyPrivateFrameworksURL");
}

Boolean CFBundleLoadExecutable(CFBundleRef bundle) {
    return CFBundleLoadExecutableAndReturnError(bundle, nullptr);
}

// Returns false for every bundle, and nothing is loaded. A caller that passes error receives a new
// error object to release; one that passes null, as CFBundleLoadExecutable does, learns only of
// the failure.
Boolean CFBundleLoadExecutableAndReturnError(CFBundleRef bundle, CFErrorRef* error) {
    cf::folderBundle(bundle, "CFBundleLoadExecutableAndReturnError");
    if (error != nullptr) {
        const void* keys[] = {kCFErrorDescriptionKey};
        const void* values[] = {CFSTR("This platform does not load the code of bundles.")};
        const Owned<CFDictionaryRef> info(CFDictionaryCreate(nullptr, keys, values, 1,
                                                             &kCFTypeDictionaryKeyCallBacks,
                                                             &kCFTypeDictionaryValueCallBacks));
        *error =
            CFErrorCreate(nullptr, kCFErrorDomainCocoa, kExecutableNotLoadableError, info.get());
    }
    return false;
}
