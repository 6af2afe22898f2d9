#pragma once
// Internal: URL texts taken apart and put together the generic way (scheme, authority, path,
// query, fragment), relative references resolved against a base, and percent escapes. Texts are
// the URL's own ASCII characters; decoded components are raw bytes.

#include <optional>
#include <string>
#include <string_view>

namespace cf::url {

struct Parts {
    std::optional<std::string> scheme;
    std::optional<std::string> authority;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

struct Authority {
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::string host;
    std::optional<std::string> port;
};

// Every text splits; a scheme is recognised only when it is well formed.
Parts parse(std::string_view text);
std::string compose(const Parts& parts);
Authority splitAuthority(std::string_view authority);

// A scheme followed by something other than "/" (mailto:, urn:) has no parts beyond the scheme.
bool isDecomposable(const Parts& parts);

// The target of the reference resolved against an absolute base.
std::string resolve(std::string_view base, std::string_view reference);
std::string removeDotSegments(std::string_view path);

// Printable ASCII without blanks and the characters no URL may hold, and "%" only as an escape.
bool isValidText(std::string_view text);

// The bytes of a path with every byte outside the characters a path may hold escaped.
std::string escapePath(std::string_view bytes);
// Escapes decoded; a "%" escape of one of keep (bytes) stays as it is. nullopt when an escape is
// broken.
std::optional<std::string> unescape(std::string_view text, std::string_view keep = {});

} // namespace cf::url
