#pragma once
// A platform bundle: the system libraries, whose constants are read by name, and bundles on disk
// such as an application the user opens, whose identifier names its preferences domain. A wrapper
// holding nil answers nil, "" or false.

#include "corefoundation/CFType.h"

#include <memory>
#include <string>

namespace CoreFoundation {

class CFArray;
class CFDictionary;
class CFString;
class CFURL;

class CFBundle : public CFType {
public:
    CFBundle(CFTypeRef ref, bool owned);
    // The program's main bundle, with a retain of its own; holds nil when there is none.
    CFBundle();

    static CFTypeID ClassID();
    // The loaded bundle with the identifier, retained; a wrapper holding nil when there is none.
    static std::shared_ptr<CFBundle> NewCFBundleFromID(const std::string& identifier);

    // The bundle of a folder; nil for a nil URL, a wrapper holding nil when the URL names no
    // folder.
    static std::shared_ptr<CFBundle> NewCFBundleFromURL(const std::shared_ptr<const CFURL>& url);
    // The bundles in a folder; nil for a nil URL or when the platform lists none.
    static std::shared_ptr<CFArray> NewCFBundlesFromFolder(const std::shared_ptr<const CFURL>& url);
    // The main bundle's wrapper: the same object at every call, made on the first.
    static std::shared_ptr<CFBundle> Application();

    // The bundle identifier; "" when there is none.
    std::string Identifier() const;
    // The bundle's folder; nil when there is none.
    std::shared_ptr<CFURL> URL() const;
    // Nil for a wrapper holding nil; a wrapper holding nil when the bundle has no info dictionary.
    std::shared_ptr<CFDictionary> InfoDictionary() const;
    // The value of the info dictionary's key (immutable wrapper); nil when absent.
    std::shared_ptr<CFType> InfoDictionaryValue(const std::string& key) const;
    // Each nil when the bundle has none.
    std::shared_ptr<CFURL> ExecutableFile() const;
    std::shared_ptr<CFURL> ResourcesDirectory() const;
    std::shared_ptr<CFURL> SupportFilesDirectory() const;
    std::shared_ptr<CFURL> FrameworksDirectory() const;
    // Not offered: always raises RuntimeException.
    std::shared_ptr<CFURL> Resource(const std::string& name, const std::string& type,
                                    const std::string& subFolder) const;
    // Whether the bundle's executable is loaded; the error-returning loader is used when the
    // framework finds it by name, and the error it reports is dropped.
    bool Load() const;
    // The address of the exported function; nullptr when the wrapper holds nil or there is none.
    void* FunctionPointerForName(const std::string& name) const;

    // The address of the exported data symbol; nullptr when the wrapper holds nil or there is none.
    void* DataPointerNotRetained(const std::string& name) const;
    // The platform string stored in the exported symbol, with a retain of its own; an empty
    // string (never nil) when the wrapper holds nil or the symbol is missing.
    std::shared_ptr<CFString> StringPointerRetained(const std::string& name) const;

protected:
    CFTypeID Event_ClassID() const override;

private:
    // Nil for a nil reference, else a URL wrapper of it with that ownership.
    static std::shared_ptr<CFURL> MakeCFURL(CFURLRef ref, bool owned);
    CFBundleRef BundleRef() const;
};

} // namespace CoreFoundation
