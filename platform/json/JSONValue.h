// The JSON reader: a read-only tree of values built from a reply text, with
// lookup by member name or by dotted path, a display text and a compact text.
//
// Ownership. A parsed tree's storage counts its owners (TCountedStorage,
// platform/core/CountedStorage.h) and goes with the last of them; there is
// no other count. Owners are:
//   - the top value ParseJSONValue hands out; releasing it releases the
//     whole tree unless another owner remains;
//   - a value taken out with DetachValueByPath, or a Clone of an owner (both
//     cheap: they share the storage);
//   - a TStorageShare from Storage(), for a holder that keeps views of the
//     characters (Characters) after the values are gone.
// Values found inside the tree (GetValue, Item, GetValueByPath, pair values)
// own nothing: they are borrowed and live as long as the tree. A Clone of a
// borrowed value is an independent deep copy with storage of its own.
//
// The tree is never changed once read, so owners may share storage without
// anybody noticing.
//
// Depth. Texts nested deeper than JSONMaxDepth levels are rejected, so every
// walk of a tree (copy, compact text, release) is bounded whatever the reply.
#pragma once

#include <QAnyStringView>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <span>

#include "platform/core/CountedStorage.h"

class TJSONValue;
class TJSONObject;
class TJSONArray;
class TJSONString;
class TJSONNumber;
class TJSONTrue;
class TJSONFalse;
class TJSONNull;
class TJSONPair;

// Objects and arrays nested deeper than this are not accepted.
inline constexpr int JSONMaxDepth = 1000;

enum class TJSONKind : std::uint8_t { Object, Array, String, Number, True, False, Null };

namespace json_detail {
class Arena;
struct Access;

// Where the characters or children of a value are kept.
enum class Form : std::uint8_t {
    None,      // words, empty containers
    Inline8,   // up to 16 code units below U+0100, in the value itself
    Inline16,  // up to 8 code units, in the value itself
    Arena8,    // code units below U+0100 kept one byte each in the tree's storage
    Arena16,   // UTF-16 code units in the tree's storage
    Shared,    // a QString kept by the tree's storage (member names)
    Block,     // the children of an array or object in the tree's storage
};

inline constexpr int InlineNarrow = 16;
inline constexpr int InlineWide = 8;

// The state of one value: 24 bytes, so that a value with its vtable fits in
// 32 and an array of them is one block.
struct Rep {
    struct Stored {
        const void* data;
        // Set on values that own a share of the storage (a top value); null
        // inside the tree.
        Arena* owner;
    };
    union Payload {
        Stored stored;
        char narrow[InlineNarrow];
        char16_t wide[InlineWide];
    } payload;
    // Code units of a string or number, elements or members of a container.
    std::uint32_t count;
    TJSONKind kind;
    Form form;
};
}  // namespace json_detail

class TJSONValue {
  public:
    virtual ~TJSONValue();
    TJSONValue(const TJSONValue&) = delete;
    TJSONValue& operator=(const TJSONValue&) = delete;

    TJSONKind Kind() const noexcept { return rep_.kind; }
    bool IsObject() const noexcept { return rep_.kind == TJSONKind::Object; }
    bool IsArray() const noexcept { return rep_.kind == TJSONKind::Array; }
    // True for numbers as well: a number is a kind of string value.
    bool IsString() const noexcept {
        return rep_.kind == TJSONKind::String || rep_.kind == TJSONKind::Number;
    }
    bool IsNumber() const noexcept { return rep_.kind == TJSONKind::Number; }
    bool IsTrue() const noexcept { return rep_.kind == TJSONKind::True; }
    bool IsFalse() const noexcept { return rep_.kind == TJSONKind::False; }
    bool IsNull() const noexcept { return rep_.kind == TJSONKind::Null; }

    // Display text: a string's characters; a number read back and written
    // in the operator's locale (throws Exception with "'<text>' is not a
    // valid integer value" or "'<text>' is not a valid floating point
    // value" when it cannot be); "true", "false", "null"; empty for objects
    // and arrays.
    QString Value() const;

    // The characters of a string or number as they are kept (Latin-1 or
    // UTF-16), without a copy; valid as long as the value. Empty for other
    // kinds.
    QAnyStringView Characters() const noexcept;

    // Compact JSON text without any whitespace. In strings only the double
    // quote gets a backslash; every other character is written as it is.
    QString ToString() const;

    // The value a dotted path designates: pieces cut at ".", each a member
    // name optionally followed by "[index]" steps (e.g. "rs[0].idjob"). An
    // empty path gives this value; a step on the wrong kind, a missing member
    // or an index outside the array gives nullptr. Empty pieces ("a..b")
    // are skipped. The result is borrowed from this tree.
    const TJSONValue* GetValueByPath(const QString& path) const;

    // A share of the storage that this value's characters and children live
    // in, for a caller that keeps views of them (Characters) after the value
    // is gone: given by a top or detached value. Empty for a value borrowed
    // from inside a tree, and for one that keeps all it has inside itself.
    TStorageShare Storage() const;

    // A copy that lives on its own, whatever becomes of this tree. The tree
    // never changes, so a value that holds a share of its storage (a top or
    // detached value) gives a copy that shares it, at no cost; a value
    // borrowed from inside a tree is copied deep.
    std::unique_ptr<TJSONValue> Clone() const;

  protected:
    explicit TJSONValue(const json_detail::Rep& rep) noexcept : rep_(rep) {}

    json_detail::Rep rep_;

  private:
    friend struct json_detail::Access;
};

// A member of an object: a name (itself a string value) and a value. Several
// members of one object may bear the same name; repeated names share one
// name value within a tree.
class TJSONPair {
  public:
    TJSONPair(const TJSONPair&) = delete;
    TJSONPair& operator=(const TJSONPair&) = delete;

    const TJSONString* JsonString() const noexcept { return name_; }
    QString Name() const;
    const TJSONValue* JsonValue() const noexcept;

  private:
    friend struct json_detail::Access;
    explicit TJSONPair(const TJSONString* name) noexcept : name_(name) {}

    const TJSONString* name_;
    alignas(TJSONValue) unsigned char value_[sizeof(TJSONValue)];
};

class TJSONObject final : public TJSONValue {
  public:
    int Count() const noexcept { return static_cast<int>(rep_.count); }
    // Member i in text order; nullptr outside 0..Count()-1.
    const TJSONPair* Pair(int i) const noexcept;
    std::span<const TJSONPair> Pairs() const noexcept;
    // The value of the first member whose name equals name code unit for
    // code unit, or nullptr.
    const TJSONValue* GetValue(const QString& name) const noexcept;

  private:
    friend struct json_detail::Access;
    explicit TJSONObject(const json_detail::Rep& rep) noexcept : TJSONValue(rep) {}
};

class TJSONArray final : public TJSONValue {
  public:
    int Count() const noexcept { return static_cast<int>(rep_.count); }
    // Element i; nullptr outside 0..Count()-1.
    const TJSONValue* Item(int i) const noexcept;

  private:
    friend struct json_detail::Access;
    explicit TJSONArray(const json_detail::Rep& rep) noexcept : TJSONValue(rep) {}
};

class TJSONString : public TJSONValue {
  private:
    friend struct json_detail::Access;

  protected:
    explicit TJSONString(const json_detail::Rep& rep) noexcept : TJSONValue(rep) {}
};

// Keeps the number's text exactly as written; Value() converts on demand.
class TJSONNumber final : public TJSONString {
  private:
    friend struct json_detail::Access;
    explicit TJSONNumber(const json_detail::Rep& rep) noexcept : TJSONString(rep) {}
};

class TJSONTrue final : public TJSONValue {
  private:
    friend struct json_detail::Access;
    explicit TJSONTrue(const json_detail::Rep& rep) noexcept : TJSONValue(rep) {}
};

class TJSONFalse final : public TJSONValue {
  private:
    friend struct json_detail::Access;
    explicit TJSONFalse(const json_detail::Rep& rep) noexcept : TJSONValue(rep) {}
};

class TJSONNull final : public TJSONValue {
  private:
    friend struct json_detail::Access;
    explicit TJSONNull(const json_detail::Rep& rep) noexcept : TJSONValue(rep) {}
};

// Why a text was not accepted, and where the reader stopped: Offset counts
// UTF-16 code units from the start of the text (a byte order mark counts as
// one). It is the first unit the reader could not take, or the text's length
// when the text ended too soon.
struct TJSONParseError {
    enum class Reason : std::uint8_t {
        None,                  // the text was accepted
        EmptyText,             // not a single character
        UnexpectedEnd,         // the text ends where a value, a name, ":", "," or a
                               // closing bracket is due
        UnexpectedCharacter,   // a character that cannot begin a value where one is due
        BadWord,               // "t", "f" or "n" not followed by the rest of true,
                               // false or null
        BadNumber,             // a minus sign, point or exponent without its digits
        UnterminatedString,    // the text ends inside a string
        ControlCharacter,      // a raw character below U+0020 inside a string
        BadEscape,             // a backslash before anything but " \ / b f n r t u
        BadUnicodeEscape,      // "\u" not followed by four hexadecimal digits
        ExpectedName,          // a member that does not begin with a quoted name
        ExpectedColon,         // a member name not followed by ":"
        ExpectedCommaOrClose,  // an element or member followed by neither "," nor
                               // its closing bracket
        TrailingText,          // something after the top value
        TooDeep,               // an object or array nested deeper than JSONMaxDepth
        TooLarge,              // more than the tree can count or memory can hold;
                               // Offset 0
    };
    Reason Why = Reason::None;
    qsizetype Offset = 0;
};

// Reads a whole JSON text. Returns the top value, or nullptr when the text is
// not accepted; never throws. When error is given, it tells why (Reason::None
// when the text was accepted). A byte order mark at the start is skipped when
// anything follows it; whitespace is space, tab, LF and CR only; an object or
// array at the top may be followed by whitespace, any other top value by
// nothing at all. The text is read up to its length, NUL characters included.
// The words true and false give TJSONTrue and TJSONFalse.
std::unique_ptr<TJSONValue> ParseJSONValue(const QString& text,
                                           TJSONParseError* error = nullptr) noexcept;

// Reads a whole JSON text given as UTF-8 bytes: the same tree, or the same
// rejection, as ParseJSONValue of the text DecodeUtf8 makes of the bytes
// (malformed sequences as U+FFFD, a byte order mark skipped only when
// something follows it), without decoding more than the strings that need
// it. Never throws. The error, when given, is the one ParseJSONValue gives
// for that text, its offset counted in the decoded text.
std::unique_ptr<TJSONValue> ParseJSONUtf8(QByteArrayView bytes,
                                          TJSONParseError* error = nullptr) noexcept;

// Takes the value that path designates out of the tree held by root, as a
// value of its own; the rest of the tree is released. Returns nullptr (and
// still releases the tree) when the path designates nothing. The detached
// value keeps the tree's storage alive until it is released itself, so use
// Clone instead when a small part of a large tree is to be kept for long.
std::unique_ptr<TJSONValue> DetachValueByPath(std::unique_ptr<TJSONValue> root,
                                              const QString& path);
