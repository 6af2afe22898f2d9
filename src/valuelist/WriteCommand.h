#pragma once
// The `defaults write` command that writes one top-level entry of a domain exactly as it is
// stored: pasted into a terminal, it runs the `defaults` tool once and nothing else, on one line.
//
//   defaults write DOMAIN KEY VALUE
//   VELLUMARK_ROOT=ROOT defaults write DOMAIN KEY VALUE
//
// The second form names the store root the entry was copied from (the program's VELLUMARK_ROOT),
// so that the tool writes that store rather than the real one; ROOT is quoted as every argument.
// DOMAIN is "-g" for the user's global domain, the bundle identifier for any other domain in the
// user's preference folder, and the full path of the domain's file without ".plist" for every
// other domain (host-wide, container, any other folder) and for a user domain whose name the tool
// would take for something else. VALUE keeps the stored type: "-string" with the text verbatim,
// "-int" with the exact 64-bit digits, "-float" with the shortest text that reads back to the
// same double, "-bool YES|NO", "-date" in whole seconds, "-data" with contiguous hex, and one XML
// property-list argument on one line for arrays, dictionaries and what the typed options cannot
// carry (integers above the signed 64-bit range, dates outside the years 1 to 9999).
//
// A string holding half of a surrogate pair travels as an XML argument, which carries it as a
// character reference. There is no command (the caller refuses, saying why) when the entry cannot
// travel: text holding U+0000, a key holding half of a surrogate pair, a real that is NaN or
// infinite, anything that is no property list, or an argument longer than a program may receive
// (kMaxArgumentBytes).

#include "domains/PrefsID.h"
#include "framework/Date.h"
#include "platform/cf/CFBase.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// One shell word that stands for text exactly. Bare when the text is made only of ASCII letters,
// digits and . _ - / : , +; otherwise double-quoted (\ and " escaped) when it holds none of $, `
// and !, else single-quoted. Text with a control character (C0, DEL, C1) is written in ANSI-C
// quoting ($'...') so that nothing in it can end, erase or take over the terminal's line. The
// empty text is "". Nothing for text holding U+0000 or half of a surrogate pair (kept in the value
// layer's three-byte form), which no shell word can carry.
std::optional<std::string> shellQuote(std::string_view text);

// The date in UTC as the tool reads it: "YYYY-MM-DD HH:MM:SS +0000", the second cut toward the
// past.
std::string gmtDateStr(framework::Date d);

// The value as one XML property-list fragment on one line, or nothing (see above).
std::optional<std::string> cmdArgValue(CFTypeRef value);

// The value argument(s) of the command, already shell-quoted, or nothing (see above).
std::optional<std::string> cmdArgument(CFTypeRef value);

// The DOMAIN word of the command, already shell-quoted.
std::optional<std::string> commandDomain(const PrefsID& id);

// The most bytes one argument of a program may hold: the kernel copies at most 32 pages of 4 KiB
// of each, its terminating NUL included (MAX_ARG_STRLEN), and runs nothing when one is longer
// ("Argument list too long"). Measured on what the program receives, the shell's quoting gone:
// the text of a string, two hex digits per byte of data, the XML of a container.
constexpr std::size_t kMaxArgumentBytes = 128 * 1024 - 1;

enum class CommandProblem {
    None,
    NulCharacter,
    HalfSurrogatePair,
    NonFiniteReal,
    NoPropertyList,
    ArgumentTooLong,
};
enum class CommandPart { StoreRoot, Domain, Key, Value };

struct WriteCommandText {
    // The command; empty when there is none.
    std::string text;
    CommandProblem problem = CommandProblem::None;
    // Where the problem lies.
    CommandPart problemPart = CommandPart::Value;
    // The length of the argument that is too long.
    std::size_t argumentBytes = 0;

    // Why there is no command, in one line for the user; empty when there is one.
    std::string Refusal() const;
};

// The whole command for the top-level entry key holding value, or why there is none; an empty
// storeRoot gives the first form.
WriteCommandText writeCommandText(const PrefsID& id, std::string_view key, CFTypeRef value,
                                  std::string_view storeRoot = {});
// The same, nothing when there is no command.
std::optional<std::string> defaultsWriteCommand(const PrefsID& id, std::string_view key,
                                                CFTypeRef value, std::string_view storeRoot = {});
