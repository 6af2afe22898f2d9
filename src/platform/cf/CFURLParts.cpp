/*
 * Splits URL texts at their delimiters, puts them back together, and resolves a reference by
 * parsing it and its base, picking parts from each and composing the result. A part that is
 * missing (nullopt) is kept apart from one that is empty, so "a?" composes back with its "?".
 * Splitting does not validate: isValidText is a separate check, and unescape tests the escapes it
 * meets. No function keeps state between calls.
 */
#include "platform/cf/CFURLParts.h"

#include <cctype>

namespace cf::url {
namespace {

// A letter must come first, so "1a:b" has no scheme and stays a path. The cast to unsigned char is
// needed because the cctype functions are undefined for negative values.
bool isSchemeText(std::string_view text) {
    if (text.empty() || std::isalpha(static_cast<unsigned char>(text[0])) == 0) {
        return false;
    }
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// "?", "#" and "%" are left out on purpose: in a file name they must be escaped, or they would
// start a query, a fragment or an escape. "/" is let through, so separators survive.
bool isPathByte(unsigned char c) {
    if (std::isalnum(c) != 0) {
        return true;
    }
    constexpr std::string_view allowed = "-._~!$&'()*+,;=:@/";
    return c != 0 && allowed.find(static_cast<char>(c)) != std::string_view::npos;
}

// The path of the base with its last segment replaced by the reference's path.
std::string merge(const Parts& base, std::string_view path) {
    if (base.authority && base.path.empty()) {
        std::string merged = "/"; // appended rather than added: no -Wrestrict noise from GCC 12
        return merged.append(path);
    }
    const size_t slash = base.path.rfind('/');
    return slash == std::string::npos ? std::string(path)
                                      : base.path.substr(0, slash + 1) + std::string(path);
}

} // namespace

Parts parse(std::string_view text) {
    Parts parts;
    // The order of the cuts matters: a fragment may hold "?", and a query may hold ":" and "/", so
    // both are gone before the scheme and the authority are looked for.
    const size_t hash = text.find('#');
    if (hash != std::string_view::npos) {
        parts.fragment = std::string(text.substr(hash + 1));
        text = text.substr(0, hash);
    }
    const size_t question = text.find('?');
    if (question != std::string_view::npos) {
        parts.query = std::string(text.substr(question + 1));
        text = text.substr(0, question);
    }
    const size_t colon = text.find(':');
    // A colon behind a slash belongs to the path, as in "a/b:c".
    if (colon != std::string_view::npos && text.substr(0, colon).find('/') == std::string::npos &&
        isSchemeText(text.substr(0, colon))) {
        parts.scheme = std::string(text.substr(0, colon));
        text = text.substr(colon + 1);
    }
    if (text.starts_with("//")) {
        const size_t end = text.find('/', 2);
        parts.authority =
            std::string(text.substr(2, end == std::string_view::npos ? end : end - 2));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    }
    parts.path = std::string(text);
    return parts;
}

std::string compose(const Parts& parts) {
    std::string text;
    if (parts.scheme) {
        text += *parts.scheme + ":";
    }
    if (parts.authority) {
        text += "//" + *parts.authority;
    }
    text += parts.path;
    if (parts.query) {
        text += "?" + *parts.query;
    }
    if (parts.fragment) {
        text += "#" + *parts.fragment;
    }
    return text;
}

Authority splitAuthority(std::string_view authority) {
    Authority result;
    // The last "@" ends the user information, while its first colon ends the user: "a:b:c@h" gives
    // user "a", password "b:c" and host "h".
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        const std::string_view userinfo = authority.substr(0, at);
        const size_t colon = userinfo.find(':');
        result.user = std::string(userinfo.substr(0, colon));
        if (colon != std::string_view::npos) {
            result.password = std::string(userinfo.substr(colon + 1));
        }
        authority = authority.substr(at + 1);
    }
    // A bracketed IPv6 address holds colons of its own.
    const size_t closing = authority.starts_with('[') ? authority.find(']') : 0;
    // For "[::1]:80" the search starts at the bracket in position 4 and finds the colon at 5, so
    // the host keeps its brackets and the port is "80". With no closing bracket the search starts
    // at the end, finds nothing, and the whole text is the host.
    const size_t colon =
        authority.find(':', closing == std::string_view::npos ? authority.size() : closing);
    if (colon != std::string_view::npos) {
        result.port = std::string(authority.substr(colon + 1));
        authority = authority.substr(0, colon);
    }
    result.host = std::string(authority);
    return result;
}

bool isDecomposable(const Parts& parts) {
    return !parts.scheme || parts.authority || parts.path.starts_with('/');
}

// Moves the path segment by segment from input to output, each turn shortening input. "/a/b/../c"
// builds "/a/b", drops "/b" at the "..", then adds "/c", giving "/a/c".
std::string removeDotSegments(std::string_view path) {
    std::string input(path);
    std::string output;
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.erase(0, 3);
        } else if (input.starts_with("./")) {
            input.erase(0, 2);
        } else if (input.starts_with("/./")) {
            input.erase(0, 2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.starts_with("/../") || input == "/..") {
            input = input.size() == 3 ? "/" : input.substr(3);
            const size_t slash = output.rfind('/');
            // With nothing left in output, a surplus ".." removes nothing, so "/../a" gives "/a".
            output.erase(slash == std::string::npos ? 0 : slash);
        } else if (input == "." || input == "..") {
            input.clear();
        } else {
            // Searching from 1 skips the segment's own leading slash, which moves along with it.
            const size_t next = input.find('/', 1);
            output += input.substr(0, next);
            input.erase(0, next == std::string::npos ? input.size() : next);
        }
    }
    return output;
}

std::string resolve(std::string_view base_text, std::string_view reference) {
    const Parts base = parse(base_text);
    const Parts ref = parse(reference);
    if (!ref.scheme && !isDecomposable(base)) {
        return std::string(reference); // nothing to resolve against
    }
    if (ref.scheme) {
        Parts target = ref;
        // The text after a scheme such as "mailto:" is no hierarchy of segments, so it is kept as
        // written.
        if (isDecomposable(ref)) {
            target.path = removeDotSegments(ref.path);
        }
        return compose(target);
    }
    Parts target;
    target.scheme = base.scheme;
    // The base's fragment is dropped in every case, even for an empty reference.
    target.fragment = ref.fragment;
    if (ref.authority) {
        target.authority = ref.authority;
        target.path = removeDotSegments(ref.path);
        target.query = ref.query;
        return compose(target);
    }
    target.authority = base.authority;
    if (ref.path.empty()) {
        target.path = base.path;
        // Only a missing query falls back to the base's; the reference "?" has an empty one, which
        // replaces it.
        target.query = ref.query ? ref.query : base.query;
    } else {
        // Base path "/a/b" and reference "../c" merge to "/a/../c", which reduces to "/c".
        target.path =
            removeDotSegments(ref.path.starts_with('/') ? ref.path : merge(base, ref.path));
        target.query = ref.query;
    }
    return compose(target);
}

bool isValidText(std::string_view text) {
    constexpr std::string_view forbidden = " \"<>\\^`{|}";
    bool seen_hash = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c >= 0x7f || forbidden.find(static_cast<char>(c)) != std::string::npos) {
            return false;
        }
        // The length is tested first, so a "%" near the end never has digits read past the text.
        if (c == '%' &&
            (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0)) {
            return false;
        }
        if (c == '#') {
            if (seen_hash) {
                return false;
            }
            seen_hash = true;
        }
    }
    return true;
}

std::string escapePath(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        // Unsigned, so that the shift gives an index from 0 to 15: byte 0xE9 becomes "%E9". As "%"
        // is escaped too, text already escaped comes out escaped twice: "%20" turns into "%2520".
        const auto byte = static_cast<unsigned char>(c);
        if (isPathByte(byte)) {
            text += c;
        } else {
            text += '%';
            text += digits[byte >> 4];
            text += digits[byte & 0xf];
        }
    }
    return text;
}

std::optional<std::string> unescape(std::string_view text, std::string_view keep) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0) {
            return std::nullopt;
        }
        // "%2F" gives 2 * 16 + 15 = 47, the "/". If keep holds "/", the three characters are
        // copied with their letter case unchanged.
        const char byte = static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
        if (keep.find(byte) != std::string_view::npos) {
            bytes.append(text.substr(i, 3));
        } else {
            bytes += byte;
        }
        // Steps over the digits, so decoded bytes are not decoded again: "%2541" gives "%41", not
        // "A".
        i += 2;
    }
    return bytes;
}

} // namespace cf::url
