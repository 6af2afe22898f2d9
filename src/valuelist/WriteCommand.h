#pragma once
// The `defaults write` command that writes one top-level entry of a domain exactly as it is
// stored: pasted into a terminal, it runs the `defaults` tool once and nothing else, on one line.
//
//   defaults write DOMAIN KEY VALUE
//
// DOMAIN is "-g" for the user's global domain, the bundle identifier for any other domain in the
// user's preference folder, and the full path of the domain's file without ".plist" for every
// other domain (host-wide, container, any other folder) and for a user domain whose name the tool
// would take for something else. VALUE keeps the stored type: "-string" with the text verbatim,
// "-int" with the exact 64-bit digits, "-float" with the shortest text that reads back to the
// same double, "-bool YES|NO", "-date" in whole seconds, "-data" with contiguous hex, and one XML
// property-list argument on one line for arrays, dictionaries and what the typed options cannot
// carry (integers above the signed 64-bit range, dates outside the years 1 to 9999).
//
// Nothing is answered (the caller beeps) when the value cannot travel: text holding U+0000, a
// real that is NaN or infinite, or anything that is no property list.

#include "domains/PrefsID.h"
#include "framework/Date.h"
#include "platform/cf/CFBase.h"

#include <optional>
#include <string>
#include <string_view>

// One shell word that stands for text exactly. Bare when the text is made only of ASCII letters,
// digits and . _ - / : , +; otherwise double-quoted (\ and " escaped) when it holds none of $, `
// and !, else single-quoted. Text with a control character (C0, DEL, C1) is written in ANSI-C
// quoting ($'...') so that nothing in it can end, erase or take over the terminal's line. The
// empty text is "". Nothing for text holding U+0000, which no shell word can carry.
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

// The whole command for the top-level entry key holding value.
std::optional<std::string> defaultsWriteCommand(const PrefsID& id, std::string_view key,
                                                CFTypeRef value);
