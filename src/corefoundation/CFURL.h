#pragma once
// A platform URL. The preference files' folders of the application map are URLs, preference files
// are reached from their POSIX paths, and opened bundles become URLs. A wrapper holding nil
// answers "", nil, false or -1.

#include "corefoundation/CFType.h"
#include "framework/FolderItem.h"
#include "framework/MemoryBlock.h"
#include "platform/cf/CFURL.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace CoreFoundation {

class CFURL : public CFType {
public:
    // A shared function that copies one text of a URL (an owned platform string, or nil).
    using CopyStringValueDelegate = CFStringRef (*)(const CFURL& url);

    // Path styles, the platform's values.
    static constexpr std::int64_t kPOSIXStyle = kCFURLPOSIXPathStyle;
    static constexpr std::int64_t kHFSStyle = kCFURLHFSPathStyle;

    CFURL(CFTypeRef ref, bool owned);
    // The text relative to base (none when base is nil); holds nil when the text is no URL.
    CFURL(const std::shared_ptr<const CFURL>& base, const std::string& text);
    explicit CFURL(const std::string& text);
    // The item's file URL; holds nil for no item.
    explicit CFURL(const std::optional<framework::FolderItem>& item);

    static CFTypeID ClassID();
    static std::shared_ptr<CFURL> CreateFromFilesystemPath(const std::string& path,
                                                           std::int64_t style, bool isDirectory);
    static std::shared_ptr<CFURL> CreateFromPOSIXPath(const std::string& path, bool isDirectory);
    static std::shared_ptr<CFURL> CreateFromHFSPath(const std::string& path, bool isDirectory);
    // This platform has no FSRefs: always a wrapper holding nil. A null buffer raises
    // NilObjectException.
    static std::shared_ptr<CFURL>
    CreateFromFSRef(const std::shared_ptr<framework::MemoryBlock>& fsRef);

    // A new URL with the component appended; a wrapper holding nil gives one holding nil.
    std::shared_ptr<CFURL> AppendComponent(const std::string& component, bool isDirectory) const;
    // Never a null pointer: a wrapper holding nil gives a new one holding nil.
    std::shared_ptr<CFURL> AbsoluteURL() const;

    // The absolute URL's text.
    std::string StringValue() const;
    // The URL's own text, relative to its base when it has one.
    std::string RelativeURL() const;
    // Nil when the URL has no base.
    std::shared_ptr<CFURL> BaseURL() const;
    // The folder item of a file URL; nothing for nil or a URL that names no file.
    std::optional<framework::FolderItem> Item() const;
    // The file-system path; "" when there is none.
    std::string Path(bool resolveAgainstBase) const;
    bool IsDecomposable() const;
    // -1 when the URL names no port.
    std::int64_t Port() const;

    std::string Scheme() const;
    std::string HostName() const;
    std::string UserName() const;
    std::string Password() const;
    std::string NetLocation() const;
    // The text argument is not read.
    std::string QueryString(const std::string& unused = {}) const;
    // "" for a wrapper holding nil; otherwise the copier's string as text, released afterwards.
    std::string StringValue(CopyStringValueDelegate copier) const;

    static CFStringRef CopyScheme(const CFURL& url);
    static CFStringRef CopyHostName(const CFURL& url);
    static CFStringRef CopyUserName(const CFURL& url);
    static CFStringRef CopyPassword(const CFURL& url);
    static CFStringRef CopyNetLocation(const CFURL& url);
    static CFStringRef CopyQueryString(const CFURL& url);

protected:
    CFTypeID Event_ClassID() const override;
    framework::Variant Event_VariantValue() const override;

private:
    CFURLRef URLRef() const;
};

} // namespace CoreFoundation
