#pragma once
// How the value list shows a value: its type name and its text, the hex text of bytes, the item
// count of a dictionary or array and the labels of array elements.

#include "corefoundation/CFNumber.h"
#include "framework/LocalTimeZone.h"
#include "platform/cf/CFBase.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class ValueFilter;

struct DisplayValue {
    std::string text;
    // "String", "Boolean", "Number", "Date", "Data" or "-unknown-".
    std::string typeName;
    bool boolValue = false;
    // Whether the filter (when it is active) matches the value.
    bool matches = false;
};

// Open while many values are shown at once (a rebuild, an expansion): their numbers and dates read
// the locale's number formatters and the local time zone once for all of them.
class ValueTextBatch {
    CoreFoundation::NumberFormatBatch mNumbers;
    framework::LocalTimeZone::Batch mZone;
};

// A leaf value's type name: "String", "Boolean", "Number", "Date", "Data" or "-unknown-".
std::string TypeName(CFTypeRef value);

// A leaf value's type name and text (a Boolean's text is empty: its row shows YES or NO).
DisplayValue GetDisplayValue(CFTypeRef value, const ValueFilter& filter);

// What a row shows of a leaf value's text: its first line, shortened (framework/ShownLine.h). A
// string is read only as far as its row shows it, however long it is.
std::string ShownValueText(CFTypeRef value);

// What a value's shown text is made of where that is known without making the text (whole
// numbers, dates, data): at most `length` characters, each one of `characters`, except that one
// of them may be "…" (U+2026) where `ellipsis` says so. Making a text costs more than measuring
// it: a column's widest text is found among many by these bounds first.
struct ShownTextBound {
    std::size_t length = 0;
    std::string_view characters;
    bool ellipsis = false;
};
// None for the other values: strings, reals, Booleans, dictionaries and arrays.
std::optional<ShownTextBound> ShownValueTextBound(CFTypeRef value);

// What Copy Value puts on the clipboard: the value's text as its row shows it, except that a
// Boolean is "1" or "0" and data is every one of its bytes in hex between angle brackets.
std::string CopiedValueText(CFTypeRef value);

// Two upper-case hex digits per byte, in groups of eight digits separated by one blank.
std::string HexString(std::string_view bytes);
// Up to 32 bytes in full in angle brackets; more as the first 24 and the total.
std::string DataText(std::string_view bytes);
// Whole numbers within the 64-bit range as digits; every other number in the locale's form.
std::string NumberText(CFTypeRef number);
// The text of a date value: the framework's text of a date.
std::string DateText(CFTypeRef date);
// "(1 item)", "(n items)".
std::string ItemCountString(std::int64_t count);
// "Item " and the index, zero-padded to the digits of the last index (1 to 5 digits).
std::string ArrayLabel(std::int64_t index, std::int64_t count);

// A dictionary key as text: a string's own text, any other key as its value converts to text.
std::string KeyText(CFTypeRef key);
// A dictionary key's text, lent without a copy where the key is a string kept as ASCII (valid
// while the key lives); moving it keeps its text.
class KeyView {
public:
    explicit KeyView(CFTypeRef key);
    std::string_view View() const { return mAscii ? *mAscii : std::string_view(mText); }

private:
    std::optional<std::string_view> mAscii;
    std::string mText;
};

// The bytes of a data value, lent (valid while the value lives).
std::string_view DataBytes(CFTypeRef data);
