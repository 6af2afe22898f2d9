#pragma once
// The framework's variant: one value of any of the framework's kinds.
//
// Kinds: nil, Boolean, Int32, Int64, Single, Double, String (UTF-8 text or raw bytes), Date, Color,
// MemoryBlock, an array of variants and an object (any framework::Object: a Dictionary, a Pair, a
// Core Foundation wrapper, ...). Arrays and objects are references, as MemoryBlock is: a copy of
// the variant shares them.
//
// Equality (operator==, also the Dictionary's key comparison): numbers compare by value across
// kinds (Int32 5 equals Double 5.0); texts compare ignoring case; dates by their moment; colours
// and MemoryBlocks by value; arrays and objects by identity; values of other kinds never compare
// equal. Hash() agrees with it.
//
// Conversions follow the framework: they convert between numbers, Booleans and text, and raise
// TypeMismatchException where no conversion exists (an object to a number, say).

#include "framework/Color.h"
#include "framework/Date.h"
#include "framework/MemoryBlock.h"
#include "framework/Object.h"

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace framework {

class Dictionary;
class Variant;
using VariantArray = std::vector<Variant>;

class Variant {
public:
    enum class Kind {
        Nil,
        Boolean,
        Int32,
        Int64,
        Single,
        Double,
        String,
        Date,
        Color,
        MemoryBlock,
        Array,
        Object
    };

    // The framework's type codes, as Type() answers them.
    static constexpr int TypeNil = 0;
    static constexpr int TypeInt32 = 2;
    static constexpr int TypeInt64 = 3;
    static constexpr int TypeSingle = 4;
    static constexpr int TypeDouble = 5;
    static constexpr int TypeDate = 7;
    static constexpr int TypeString = 8;
    static constexpr int TypeObject = 9; // also MemoryBlock, Dictionary, Pair
    static constexpr int TypeBoolean = 11;
    static constexpr int TypeColor = 16;
    static constexpr int TypeArray = 4096;

    Variant() = default; // nil
    Variant(bool value) : mValue(value) {}
    // Integers of up to 32 bits (unsigned 32-bit ones excepted) are Int32, wider ones Int64.
    template <std::integral T>
    requires(!std::same_as<T, bool>) Variant(T value) {
        if constexpr (sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed_v<T>)) {
            mValue = static_cast<int32_t>(value);
        } else {
            mValue = static_cast<int64_t>(value);
        }
    }
    Variant(float value) : mValue(value) {}
    Variant(double value) : mValue(value) {}
    Variant(std::string value) : mValue(std::move(value)) {}
    Variant(std::string_view value) : mValue(std::string(value)) {}
    // A null pointer gives nil.
    Variant(const char* value) {
        if (value != nullptr) {
            mValue = std::string(value);
        }
    }
    Variant(std::nullptr_t) {}
    Variant(const Date& value) : mValue(value) {}
    Variant(const Color& value) : mValue(value) {}
    // A nil MemoryBlock gives a nil variant.
    Variant(const MemoryBlock& value);
    // A new array holding copies of the values.
    Variant(VariantArray values);
    // The array itself (shared); nullptr gives nil.
    Variant(std::shared_ptr<VariantArray> values);
    // The object itself (shared); nullptr gives nil.
    template <class T>
    requires std::derived_from<T, Object> Variant(std::shared_ptr<T> object) {
        if (object) {
            mValue = std::shared_ptr<Object>(std::move(object));
        }
    }

    Kind GetKind() const { return static_cast<Kind>(mValue.index()); }
    int Type() const;
    bool IsNil() const { return GetKind() == Kind::Nil; }
    bool IsNumeric() const;
    bool IsArray() const { return GetKind() == Kind::Array; }
    bool IsObject() const { return GetKind() == Kind::Object; }

    // nil: false; numbers: not zero; text: "true" (ignoring case) or a non-zero number.
    bool BooleanValue() const;
    // Integers as they are; reals truncated toward zero and limited to the type's range (NaN
    // gives 0); text as its leading number ("12abc" gives 12, no number gives 0); nil 0;
    // Booleans 1 and 0; a date its TotalSeconds.
    int32_t Int32Value() const;
    int64_t Int64Value() const;
    float SingleValue() const;
    double DoubleValue() const;
    // nil: ""; Booleans "True"/"False"; integers in decimal; reals in the shortest form that reads
    // back to the same value; a date its SQLDateTime; a colour "&c" and its red, green, blue and
    // alpha in hexadecimal; a MemoryBlock its bytes. Arrays and objects have no text: "".
    std::string StringValue() const;
    // A date as it is; text read by Date::Parse; nothing for every other value.
    std::optional<Date> DateValue() const;
    // A colour as it is; an integer as a packed colour value.
    Color ColorValue() const;
    // The MemoryBlock itself (shared); text as a new block of its bytes; nil as a nil block.
    MemoryBlock MemoryBlockValue() const;
    // The array itself (shared); nil gives nullptr.
    std::shared_ptr<VariantArray> ArrayValue() const;
    // The object itself; nil gives nullptr.
    std::shared_ptr<Object> ObjectValue() const;
    // The object if it is a T; nullptr for every other value.
    template <class T> std::shared_ptr<T> ObjectAs() const {
        const auto* object = std::get_if<std::shared_ptr<Object>>(&mValue);
        return object ? std::dynamic_pointer_cast<T>(*object) : nullptr;
    }
    // The object if it is a T, lent without a reference of its own (valid while the variant holds
    // it); nullptr for every other value.
    template <class T> T* ObjectPointer() const {
        const auto* object = std::get_if<std::shared_ptr<Object>>(&mValue);
        return object ? dynamic_cast<T*>(object->get()) : nullptr;
    }
    // The Dictionary; nullptr for every other value.
    std::shared_ptr<Dictionary> DictionaryValue() const;

    size_t Hash() const;
    friend bool operator==(const Variant& a, const Variant& b);

    struct Hasher {
        size_t operator()(const Variant& v) const { return v.Hash(); }
    };

private:
    // The order matches Kind.
    std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string, Date, Color,
                 MemoryBlock, std::shared_ptr<VariantArray>, std::shared_ptr<Object>>
        mValue;
};

} // namespace framework
