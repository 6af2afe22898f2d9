/*
 * Builds platform URLs from text, folder items and file paths, and reads their parts back as plain
 * text. Creation wraps whatever the platform returns as owned, so a failed creation becomes a
 * wrapper holding nil instead of an exception. Reading checks for nil first and then borrows the
 * reference through URLRef. The text parts share one route: a static copy function fetches an
 * owned string, and the StringValue overload that takes a copier converts and releases it.
 */
#include "corefoundation/CFURL.h"

#include "corefoundation/CFString.h"
#include "corefoundation/Detail.h"
#include "corefoundation/PlatformStrings.h"

#include <vector>

namespace CoreFoundation {

namespace {

// Path starts with the first size and doubles it up to and including the largest: 1024, 2048, 4096
// and so on to 65536, seven tries at most.
constexpr CFIndex kFirstPathBuffer = 1024;
constexpr CFIndex kLargestPathBuffer = 65536;

// Answers an owned URL or null, which the calling constructor adopts. A base that is a null
// pointer and one that holds nil both mean no base.
CFURLRef CreateWithString(const std::shared_ptr<const CFURL>& base, const std::string& text) {
    const CFString string(text);
    // Text that is not valid UTF-8 leaves the string nil, and the platform call needs a real
    // string.
    if (IsNil(string)) {
        return nullptr;
    }
    return CFURLCreateWithString(kCFAllocatorDefault, detail::As<CFStringRef>(string.Reference()),
                                 IsNil(base) ? nullptr : detail::As<CFURLRef>(base->Reference()));
}

} // namespace

CFURL::CFURL(CFTypeRef ref, bool owned) : CFType(ref, owned, ClassID()) {}

CFURL::CFURL(const std::shared_ptr<const CFURL>& base, const std::string& text)
    : CFURL(CreateWithString(base, text), true) {}

CFURL::CFURL(const std::string& text) : CFURL(nullptr, text) {}

CFURL::CFURL(const std::optional<framework::FolderItem>& item)
    : CFURL(item ? CreateWithString(nullptr, item->URLPath()) : nullptr, true) {}

CFTypeID CFURL::ClassID() {
    static const CFTypeID id = CFURLGetTypeID();
    return id;
}

CFTypeID CFURL::Event_ClassID() const {
    return ClassID();
}

framework::Variant CFURL::Event_VariantValue() const {
    return framework::Variant(StringValue());
}

// Lends the reference without a retain of its own, so the result must not be released and is valid
// only while the wrapper lives.
CFURLRef CFURL::URLRef() const {
    return detail::As<CFURLRef>(Reference());
}

std::shared_ptr<CFURL> CFURL::CreateFromFilesystemPath(const std::string& path, std::int64_t style,
                                                       bool isDirectory) {
    const CFString string(path);
    const CFURLRef url = IsNil(string)
                             ? nullptr
                             : CFURLCreateWithFileSystemPath(
                                   kCFAllocatorDefault, detail::As<CFStringRef>(string.Reference()),
                                   static_cast<CFURLPathStyle>(style), isDirectory);
    // A null url passes the type check, so callers get a wrapper holding nil and should test it
    // with IsNil.
    return std::make_shared<CFURL>(url, true);
}

std::shared_ptr<CFURL> CFURL::CreateFromPOSIXPath(const std::string& path, bool isDirectory) {
    return CreateFromFilesystemPath(path, kPOSIXStyle, isDirectory);
}

std::shared_ptr<CFURL> CFURL::CreateFromHFSPath(const std::string& path, bool isDirectory) {
    return CreateFromFilesystemPath(path, kHFSStyle, isDirectory);
}

std::shared_ptr<CFURL>
CFURL::CreateFromFSRef(const std::shared_ptr<framework::MemoryBlock>& fsRef) {
    // The buffer is checked only for presence; its contents are not read.
    if (!fsRef) {
        throw framework::NilObjectException();
    }
    return std::make_shared<CFURL>(CFURLCreateFromFSRef(kCFAllocatorDefault, nullptr), true);
}

std::shared_ptr<CFURL> CFURL::AppendComponent(const std::string& component,
                                              bool isDirectory) const {
    const CFString string(component);
    if (IsNil(*this) || IsNil(string)) {
        return std::make_shared<CFURL>(nullptr, true);
    }
    return std::make_shared<CFURL>(CFURLCreateCopyAppendingPathComponent(
                                       kCFAllocatorDefault, URLRef(),
                                       detail::As<CFStringRef>(string.Reference()), isDirectory),
                                   true);
}

std::shared_ptr<CFURL> CFURL::AbsoluteURL() const {
    return std::make_shared<CFURL>(IsNil(*this) ? nullptr : CFURLCopyAbsoluteURL(URLRef()), true);
}

std::string CFURL::StringValue() const {
    // Resolving first leaves a URL without a base, so its own text is the whole address. For the
    // text b relative to a base ending in /a/, RelativeURL gives b, while this gives the base
    // followed by b.
    return IsNil(*this) ? std::string() : AbsoluteURL()->RelativeURL();
}

std::string CFURL::RelativeURL() const {
    if (IsNil(*this)) {
        return {};
    }
    // CFURLGetString lends its string, hence owned = false: the temporary wrapper retains it and
    // gives back only that retain once the text is copied out.
    return CFString(CFURLGetString(URLRef()), false).StringValue();
}

std::shared_ptr<CFURL> CFURL::BaseURL() const {
    const CFURLRef base = IsNil(*this) ? nullptr : CFURLGetBaseURL(URLRef());
    // The base is borrowed from this URL, so the new wrapper retains it and may outlive this one.
    // Unlike AbsoluteURL, a missing base gives a null pointer, so check before calling a method on
    // the result.
    return base == nullptr ? nullptr : std::make_shared<CFURL>(base, false);
}

std::optional<framework::FolderItem> CFURL::Item() const {
    if (IsNil(*this)) {
        return std::nullopt;
    }
    // Uses the absolute text, so a URL relative to a base is resolved before the item is looked
    // up.
    return framework::FolderItem::FromURLPath(StringValue());
}

std::string CFURL::Path(bool resolveAgainstBase) const {
    if (IsNil(*this)) {
        return {};
    }
    for (CFIndex size = kFirstPathBuffer; size <= kLargestPathBuffer; size *= 2) {
        std::vector<UInt8> buffer(static_cast<size_t>(size));
        // The platform answers false both for a buffer that is too small and for a URL without a
        // path, so either leads to another try. A path of 1500 bytes fails at 1024 and succeeds at
        // 2048; a URL without a path runs through all sizes and ends as "".
        if (CFURLGetFileSystemRepresentation(URLRef(), resolveAgainstBase, buffer.data(), size)) {
            // The platform ends the path with a zero byte, which is where the string constructor
            // stops.
            return std::string(reinterpret_cast<const char*>(buffer.data()));
        }
    }
    return {};
}

bool CFURL::IsDecomposable() const {
    return !IsNil(*this) && CFURLCanBeDecomposed(URLRef());
}

std::int64_t CFURL::Port() const {
    // The platform also reports a missing port as -1, so the result does not tell a nil wrapper
    // from a URL without a port.
    return IsNil(*this) ? -1 : static_cast<std::int64_t>(CFURLGetPortNumber(URLRef()));
}

std::string CFURL::StringValue(CopyStringValueDelegate copier) const {
    if (IsNil(*this)) {
        return {};
    }
    // Released however the read ends (a copy that is no string raises TypeMismatchException).
    const std::unique_ptr<const void, void (*)(const void*)> copied(copier(*this),
                                                                    [](const void* ref) {
                                                                        if (ref != nullptr) {
                                                                            CFRelease(ref);
                                                                        }
                                                                    });
    // The text is built before copied goes out of scope, so the string is still alive while it is
    // read. A part the URL lacks arrives as null.
    return NotRetainedStringValue(copied.get());
}

std::string CFURL::Scheme() const {
    return StringValue(&CopyScheme);
}

std::string CFURL::HostName() const {
    return StringValue(&CopyHostName);
}

std::string CFURL::UserName() const {
    return StringValue(&CopyUserName);
}

std::string CFURL::Password() const {
    return StringValue(&CopyPassword);
}

std::string CFURL::NetLocation() const {
    return StringValue(&CopyNetLocation);
}

std::string CFURL::QueryString(const std::string&) const {
    return StringValue(&CopyQueryString);
}

// The copy functions pass the reference on as it is; for a wrapper holding nil they answer nil.
CFStringRef CFURL::CopyScheme(const CFURL& url) {
    // The check for nil is repeated in each copy function because they are public and can be
    // called without StringValue. A direct caller owns the string and must release it.
    return IsNil(url) ? nullptr : CFURLCopyScheme(url.URLRef());
}

CFStringRef CFURL::CopyHostName(const CFURL& url) {
    return IsNil(url) ? nullptr : CFURLCopyHostName(url.URLRef());
}

CFStringRef CFURL::CopyUserName(const CFURL& url) {
    return IsNil(url) ? nullptr : CFURLCopyUserName(url.URLRef());
}

CFStringRef CFURL::CopyPassword(const CFURL& url) {
    return IsNil(url) ? nullptr : CFURLCopyPassword(url.URLRef());
}

CFStringRef CFURL::CopyNetLocation(const CFURL& url) {
    return IsNil(url) ? nullptr : CFURLCopyNetLocation(url.URLRef());
}

CFStringRef CFURL::CopyQueryString(const CFURL& url) {
    // The null second argument leaves percent escapes as they are: %20 stays %20 in the query
    // text.
    return IsNil(url) ? nullptr : CFURLCopyQueryString(url.URLRef(), nullptr);
}

} // namespace CoreFoundation
