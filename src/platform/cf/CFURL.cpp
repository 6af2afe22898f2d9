// URLs: the URL's own text, an optional base, and the string CFURLGetString lends out.
#include "platform/cf/CFURL.h"

#include "platform/cf/CFOwned.h"
#include "platform/cf/CFStringEncodings.h"
#include "platform/cf/CFStringInternal.h"
#include "platform/cf/CFURLParts.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

// A URL keeps its text as given, unresolved, beside its base; absolute forms are worked out on
// demand. The string is made once in the constructor so that CFURLGetString can lend it out for as
// long as the URL lives. Members are initialized in declaration order, and string is built from
// text, so text must stay declared before it.
struct __CFURL : cf::Object {
    __CFURL(std::string url_text, CFURLRef base_url)
        : Object(cf::kURLTypeID, false, false), text(std::move(url_text)), base(base_url),
          string(cf::makeStringFromUTF8(text)) {
        // The URL holds its own reference to the base, so the caller may release its reference
        // once the URL is made.
        if (base != nullptr) {
            CFRetain(base);
        }
    }
    ~__CFURL() {
        if (base != nullptr) {
            CFRelease(base);
        }
        CFRelease(string);
    }
    // A copy would hold the same base and string without retaining them, and both destructors
    // would release them.
    __CFURL(const __CFURL&) = delete;
    __CFURL& operator=(const __CFURL&) = delete;

    std::string text;   // ASCII, escaped
    CFURLRef base;      // retained, or NULL
    CFStringRef string; // owned: the text as a string
};

namespace cf {
namespace {

const __CFURL* checked(CFURLRef url, const char* function) {
    return as<__CFURL>(url, kURLTypeID, function);
}

// Works from the far end of the chain: the base is made absolute first, then this text is resolved
// against the result. The recursion ends at a URL without a base, whose text is returned
// unchanged.
std::string absoluteText(const __CFURL* url) {
    if (url->base == nullptr) {
        return url->text;
    }
    return url::resolve(absoluteText(url->base), url->text);
}

// Compares the parts as stored, byte for byte, not the resolved URLs. Two URLs that resolve to the
// same address but divide it differently between text and base are therefore unequal.
bool equalURLs(CFTypeRef a, CFTypeRef b) {
    const auto* x = static_cast<const __CFURL*>(a);
    const auto* y = static_cast<const __CFURL*>(b);
    if (x->text != y->text || (x->base == nullptr) != (y->base == nullptr)) {
        return false;
    }
    return x->base == nullptr || CFEqual(x->base, y->base);
}

// Mixes in the text only. Equal URLs have equal texts, so they get equal hashes as CFHash
// requires; URLs that differ only in their base collide and are told apart by equalURLs.
CFHashCode hashURL(CFTypeRef cf) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : static_cast<const __CFURL*>(cf)->text) {
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    }
    return static_cast<CFHashCode>(h);
}

std::string describeURL(CFTypeRef cf) {
    const auto* u = static_cast<const __CFURL*>(cf);
    return "{string = " + u->text + ", base = " + (u->base ? u->base->text : "(null)") + "}";
}

CFURLRef makeURL(std::string text, CFURLRef base) {
    return create<__CFURL>(std::move(text), base);
}

// The bytes of a UTF-8 string; NUL inside makes no path.
std::optional<std::string> pathBytes(CFStringRef str, const char* function) {
    std::string bytes = toUTF8(stringChars(str, function));
    // File-system calls take NUL-terminated paths, so an embedded NUL would silently cut the name
    // short.
    if (bytes.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return bytes;
}

// "Volume:folder:file" names /folder/file and ":folder:file" or "file" a relative path; a "/"
// inside a name is a ":" of the POSIX name.
std::string posixFromHFS(std::string_view hfs) {
    std::vector<std::string> names;
    // The bound includes hfs.size() so that a trailing ":" yields a last empty name, which is
    // dropped further down as the folder mark.
    for (size_t start = 0; start <= hfs.size();) {
        const size_t colon = std::min(hfs.find(':', start), hfs.size());
        std::string name(hfs.substr(start, colon - start));
        std::replace(name.begin(), name.end(), '/', ':');
        names.push_back(std::move(name));
        start = colon + 1;
    }
    // Must be worked out before the first name is erased. "Disk:dir:a/b" splits into Disk, dir and
    // a:b and gives "/dir/a:b"; ":dir" starts with an empty name and gives "dir"; "Disk:" alone
    // gives "/".
    const bool absolute = names.size() > 1 && !names.front().empty();
    names.erase(names.begin(), names.begin() + (names.size() > 1 ? 1 : 0)); // volume or ""
    if (!names.empty() && names.back().empty()) {
        names.pop_back(); // a trailing ":" marks a folder
    }
    std::string posix = absolute ? "/" : "";
    for (size_t i = 0; i < names.size(); ++i) {
        posix += (i == 0 ? "" : "/") + names[i];
    }
    return posix;
}

// A folder's path names it without its final "/"; the root keeps it.
std::string withoutTrailingSlash(std::string path) {
    // The size test keeps "/" from becoming empty; "/a//" becomes "/a".
    while (path.size() > 1 && path.ends_with('/')) {
        path.pop_back();
    }
    return path;
}

// Declared early because it and fileURL call each other. The cycle ends after one round: the
// current folder's path begins with "/", and fileURL needs no base for such a path.
CFURLRef currentFolderURL();

// A file URL for a path of UTF-8 bytes; a relative one gets the current folder as its base.
CFURLRef fileURL(const std::string& path, bool is_directory) {
    if (path.empty()) {
        return nullptr;
    }
    std::string text = url::escapePath(path);
    if (is_directory && !text.ends_with('/')) {
        text += '/';
    }
    if (path.front() == '/') {
        return makeURL(std::string("file://").append(text), nullptr);
    }
    // A ":" in a relative reference would read as the end of a scheme.
    std::string relative;
    // A file named "a:b" is stored as "a%3Ab", and filePath turns it back when it unescapes the
    // path.
    for (const char c : text) {
        if (c == ':') {
            relative.append("%3A");
        } else {
            relative.push_back(c);
        }
    }
    // The new URL retains the base in its constructor, so the reference held here can be dropped
    // at the end of the scope.
    const Owned<CFURLRef> base(currentFolderURL());
    return makeURL(relative, base.get());
}

CFURLRef currentFolderURL() {
    // The error_code overload reports failure without throwing, for example when the current
    // folder has been removed; the root then stands in as the base.
    std::error_code error;
    std::string folder = std::filesystem::current_path(error).string();
    if (error || folder.empty()) {
        folder.assign(1, '/');
    }
    return fileURL(folder, true);
}

// The unescaped file-system path of the URL, or nothing.
std::optional<std::string> filePath(const __CFURL* u, bool resolve) {
    // True when the caller wants the relative path as stored. A URL without a base takes the other
    // branch even if resolve is false, and so must be a complete file URL.
    const bool own = !resolve && u->base != nullptr;
    const url::Parts parts = url::parse(own ? u->text : absoluteText(u));
    if (own) {
        // A relative path can be answered only if the text is nothing more than a path reference;
        // a scheme or authority of its own would make it a different kind of URL.
        if (parts.scheme || parts.authority || parts.path.empty()) {
            return std::nullopt;
        }
    } else {
        const bool local =
            !parts.authority || parts.authority->empty() || *parts.authority == "localhost";
        std::string scheme = parts.scheme.value_or("");
        // Schemes are case-insensitive, so "FILE" is accepted too. The unsigned char parameter
        // matters because tolower is undefined for negative values other than EOF.
        std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (scheme != "file" || !local || parts.path.empty()) {
            return std::nullopt;
        }
    }
    // Unescaping comes after parsing, so an escaped "?" or "#" in a file name is not taken for the
    // start of a query or fragment. An escaped NUL shows up only now, hence the test that follows.
    std::optional<std::string> path = url::unescape(parts.path);
    if (!path || path->find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return withoutTrailingSlash(*path);
}

CFStringRef copyText(const std::optional<std::string>& text) {
    if (!text) {
        return nullptr;
    }
    // The decoding is strict: a component whose escapes spell bytes that are not UTF-8, such as
    // "%FF", gives NULL and no replacement characters.
    std::optional<std::u16string> chars = decodeBytes(*text, kCFStringEncodingUTF8, false);
    return chars ? makeString(std::move(*chars)) : nullptr;
}

// The component getters go through here, so they answer for the resolved URL: a relative URL
// reports the scheme and host it gets from its base.
url::Parts absoluteParts(CFURLRef url, const char* function) {
    return url::parse(absoluteText(checked(url, function)));
}

std::optional<url::Authority> authorityOf(CFURLRef url, const char* function) {
    const url::Parts parts = absoluteParts(url, function);
    if (!url::isDecomposable(parts) || !parts.authority) {
        return std::nullopt;
    }
    return url::splitAuthority(*parts.authority);
}

std::optional<std::string> unescaped(const std::optional<std::string>& text) {
    return text ? url::unescape(*text) : std::nullopt;
}

} // namespace

// constinit makes the compiler fill in the record, so it is ready before any dynamic
// initialization runs. The functions in it cast their arguments without a check and rely on being
// called for URLs only.
constinit const ClassRecord kURLClass = {"CFURL", destroy<__CFURL>, equalURLs, hashURL,
                                         describeURL};

} // namespace cf

using namespace cf;

CFTypeID CFURLGetTypeID() {
    return kURLTypeID;
}

CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef url_string, CFURLRef base_url) {
    const std::u16string_view chars = stringChars(url_string, "CFURLCreateWithString");
    if (base_url != nullptr) {
        // Called only for its check: a base of another type throws here, before anything is made.
        checked(base_url, "CFURLCreateWithString");
    }
    const std::string text = toUTF8(chars);
    if (!url::isValidText(text)) {
        return nullptr;
    }
    return makeURL(text, base_url);
}

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef file_path,
                                       CFURLPathStyle path_style, Boolean is_directory) {
    const std::optional<std::string> bytes = pathBytes(file_path, "CFURLCreateWithFileSystemPath");
    if (!bytes) {
        return nullptr;
    }
    switch (path_style) {
    case kCFURLPOSIXPathStyle:
        return fileURL(*bytes, is_directory != 0);
    case kCFURLHFSPathStyle:
        return fileURL(posixFromHFS(*bytes), is_directory != 0);
    default:
        return nullptr;
    }
}

CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const UInt8* buffer,
                                                 CFIndex buf_len, Boolean is_directory) {
    // Misuse of the arguments throws, while bytes that cannot form a path, either empty or with a
    // NUL inside, give NULL.
    if (buffer == nullptr || buf_len < 0) {
        throwInvalid("CFURLCreateFromFileSystemRepresentation", "NULL buffer or negative length");
    }
    const std::string bytes(reinterpret_cast<const char*>(buffer), static_cast<size_t>(buf_len));
    if (bytes.find('\0') != std::string::npos) {
        return nullptr;
    }
    return fileURL(bytes, is_directory != 0);
}

CFURLRef CFURLCreateFromFSRef(CFAllocatorRef, const FSRef*) {
    return nullptr;
}

CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef, CFURLRef url,
                                               CFStringRef path_component, Boolean is_directory) {
    const __CFURL* u = checked(url, "CFURLCreateCopyAppendingPathComponent");
    const std::string component =
        toUTF8(stringChars(path_component, "CFURLCreateCopyAppendingPathComponent"));
    // Parses the URL's own text and not the absolute one, so the result stays relative to the same
    // base. A query or fragment stays in place after the longer path.
    url::Parts parts = url::parse(u->text);
    if (!url::isDecomposable(parts)) {
        return nullptr;
    }
    if (!parts.path.empty() && !parts.path.ends_with('/')) {
        parts.path += '/';
    } else if (parts.path.empty() && parts.authority) {
        parts.path.push_back('/');
    }
    parts.path += url::escapePath(component);
    if (is_directory && !parts.path.ends_with('/')) {
        parts.path += '/';
    }
    return makeURL(url::compose(parts), u->base);
}

CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef, CFURLRef url) {
    const __CFURL* u = checked(url, "CFURLCreateCopyDeletingLastPathComponent");
    url::Parts parts = url::parse(u->text);
    if (!url::isDecomposable(parts)) {
        return nullptr;
    }
    // Dropping the final "/" first makes "/a/b/" lose b and become "/a/", not lose just the slash.
    // The root stays "/". A single relative name leaves "./", since an empty reference would mean
    // the base itself and not its folder.
    const std::string path = withoutTrailingSlash(parts.path);
    const size_t slash = path.rfind('/');
    parts.path = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    // Query and fragment belonged to the resource that was removed, so they are not carried over
    // to its folder.
    parts.query.reset();
    parts.fragment.reset();
    return makeURL(url::compose(parts), u->base);
}

CFURLRef CFURLCopyAbsoluteURL(CFURLRef relative_url) {
    const __CFURL* u = checked(relative_url, "CFURLCopyAbsoluteURL");
    if (u->base == nullptr) {
        // Already absolute, so the same object is returned with one more reference; the caller
        // releases the result in both cases.
        return static_cast<CFURLRef>(CFRetain(relative_url));
    }
    return makeURL(absoluteText(u), nullptr);
}

CFStringRef CFURLGetString(CFURLRef url) {
    // Lent without a retain: the caller must not release it, and it is valid only as long as the
    // URL.
    return checked(url, "CFURLGetString")->string;
}

CFURLRef CFURLGetBaseURL(CFURLRef url) {
    return checked(url, "CFURLGetBaseURL")->base;
}

Boolean CFURLCanBeDecomposed(CFURLRef url) {
    return url::isDecomposable(absoluteParts(url, "CFURLCanBeDecomposed"));
}

Boolean CFURLHasDirectoryPath(CFURLRef url) {
    return absoluteParts(url, "CFURLHasDirectoryPath").path.ends_with('/');
}

CFStringRef CFURLCopyScheme(CFURLRef url) {
    return copyText(absoluteParts(url, "CFURLCopyScheme").scheme);
}

CFStringRef CFURLCopyNetLocation(CFURLRef url) {
    const url::Parts parts = absoluteParts(url, "CFURLCopyNetLocation");
    return url::isDecomposable(parts) ? copyText(parts.authority) : nullptr;
}

CFStringRef CFURLCopyHostName(CFURLRef url) {
    const auto authority = authorityOf(url, "CFURLCopyHostName");
    if (!authority || authority->host.empty()) {
        return nullptr;
    }
    std::string host = authority->host;
    // An IPv6 literal stands in brackets inside an authority; they are delimiters and not part of
    // the host name.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    return copyText(url::unescape(host));
}

CFStringRef CFURLCopyUserName(CFURLRef url) {
    const auto authority = authorityOf(url, "CFURLCopyUserName");
    // The user is unescaped only after the authority was split, so an escaped "@" or ":" in it is
    // not taken for a delimiter.
    return authority ? copyText(unescaped(authority->user)) : nullptr;
}

CFStringRef CFURLCopyPassword(CFURLRef url) {
    const auto authority = authorityOf(url, "CFURLCopyPassword");
    return authority ? copyText(unescaped(authority->password)) : nullptr;
}

CFStringRef CFURLCopyPath(CFURLRef url) {
    const url::Parts parts = absoluteParts(url, "CFURLCopyPath");
    return url::isDecomposable(parts) ? copyText(parts.path) : nullptr;
}

CFStringRef CFURLCopyLastPathComponent(CFURLRef url) {
    const url::Parts parts = absoluteParts(url, "CFURLCopyLastPathComponent");
    if (!url::isDecomposable(parts)) {
        return nullptr;
    }
    const std::string path = withoutTrailingSlash(parts.path);
    const size_t slash = path.rfind('/');
    // The root has no name after its slash, so the size test returns "/" itself where an empty
    // string would come out. Splitting before unescaping keeps "a%2Fb" together as one component,
    // "a/b".
    return copyText(url::unescape(
        path.size() == 1 || slash == std::string::npos ? path : path.substr(slash + 1)));
}

CFStringRef CFURLCopyQueryString(CFURLRef url, CFStringRef characters_to_leave_escaped) {
    const url::Parts parts = absoluteParts(url, "CFURLCopyQueryString");
    if (!url::isDecomposable(parts) || !parts.query) {
        return nullptr;
    }
    // NULL means the query is returned with its escapes intact; otherwise it is unescaped, with
    // the listed characters left in escaped form.
    if (characters_to_leave_escaped == nullptr) {
        return copyText(parts.query);
    }
    const std::string keep =
        toUTF8(stringChars(characters_to_leave_escaped, "CFURLCopyQueryString"));
    return copyText(url::unescape(*parts.query, keep));
}

SInt32 CFURLGetPortNumber(CFURLRef url) {
    const auto authority = authorityOf(url, "CFURLGetPortNumber");
    // The limit of ten digits keeps stoll from overflowing: 9999999999 still fits in a long long,
    // and the comparison with INT_MAX then turns it into -1. Leading zeros count towards the
    // limit.
    if (!authority || !authority->port || authority->port->empty() ||
        authority->port->size() > 10 ||
        !std::all_of(authority->port->begin(), authority->port->end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; })) {
        return -1;
    }
    const long long port = std::stoll(*authority->port);
    return port > INT_MAX ? -1 : static_cast<SInt32>(port);
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle path_style) {
    const __CFURL* u = checked(url, "CFURLCopyFileSystemPath");
    if (path_style != kCFURLPOSIXPathStyle) {
        return nullptr;
    }
    return copyText(filePath(u, true));
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolve_against_base, UInt8* buffer,
                                         CFIndex max_buf_len) {
    const __CFURL* u = checked(url, "CFURLGetFileSystemRepresentation");
    if (buffer == nullptr || max_buf_len < 0) {
        throwInvalid("CFURLGetFileSystemRepresentation", "NULL buffer or negative length");
    }
    const std::optional<std::string> path = filePath(u, resolve_against_base != 0);
    // The extra byte is for the closing NUL: "/tmp" needs a buffer of 5. When it doesn't fit, the
    // buffer is left untouched and no shortened path is written.
    if (!path || static_cast<CFIndex>(path->size()) + 1 > max_buf_len) {
        return false;
    }
    std::memcpy(buffer, path->c_str(), path->size() + 1);
    return true;
}
