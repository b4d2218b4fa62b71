// ParseJSONValue: reads the UTF-16 text as it is, without a detour through
// UTF-8. Reading straight from the text gives the same values as encoding it
// to UTF-8 first would: a character outside ASCII arrives in the string
// unchanged, one above U+FFFF as its surrogate pair, exactly as its "\u"
// escape would give it.
//
// ParseJSONUtf8 reads a reply's bytes without decoding all of them first.
// Outside its strings a JSON text is ASCII, so only a string that holds
// other bytes (or escapes) is decoded, on its own, up to and including its
// closing quote: an ASCII byte ends whatever sequence came before it, so the
// string decodes exactly as it does inside the whole text. Where a byte
// outside ASCII stops the reading between values, the whole text is decoded
// after all and read as text, so that such a byte counts exactly as the
// decoded text has it (a malformed sequence at the very end of the body, a
// byte order mark with nothing after it).
//
// A rejection records why and the place where the reader stopped, and no
// more: the offset in UTF-16 units is worked out once the reading has
// failed (for bytes, by decoding what comes before that place), so that an
// accepted text pays nothing for it.
//
// The reader keeps its own stack instead of recursing, so a hostile reply of
// a hundred thousand "[" costs a rejection at level JSONMaxDepth + 1 and
// nothing else. Nothing of the tree escapes until the whole text is read: on
// a rejection the arena goes, and every value built so far with it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/json/JSONArena.h"
#include "platform/json/JSONValue.h"
#include "platform/text/Charset.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using json_detail::Access;
using json_detail::Arena;
using json_detail::Form;
using json_detail::Rep;
using json_detail::Slot;
using Reason = TJSONParseError::Reason;

// A code unit of the text: UTF-16, or a byte of UTF-8.
using Byte = unsigned char;

bool IsWhitespace(char16_t c) noexcept {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool IsDigit(char16_t c) noexcept {
    return c >= u'0' && c <= u'9';
}

int HexValue(char16_t c) noexcept {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

// Finds the first quote, backslash or control character from p on, and ORs
// every code unit before it into seen (so seen > 0xFF tells a string that
// needs two bytes per code unit).
const char16_t* ScanPlain(const char16_t* p, const char16_t* end, unsigned& seen) noexcept {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi16(u'"');
    const __m128i backslash = _mm_set1_epi16(u'\\');
    const __m128i lastControl = _mm_set1_epi16(0x1F);
    const __m128i zero = _mm_setzero_si128();
    __m128i all = zero;
    while (end - p >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i stop = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(units, quote), _mm_cmpeq_epi16(units, backslash)),
            _mm_cmpeq_epi16(_mm_subs_epu16(units, lastControl), zero));
        const int mask = _mm_movemask_epi8(stop);
        if (mask != 0) {
            const int before = __builtin_ctz(static_cast<unsigned>(mask)) / 2;
            for (int i = 0; i < before; ++i) {
                seen |= p[i];
            }
            p += before;
            break;
        }
        all = _mm_or_si128(all, units);
        p += 8;
    }
    const __m128i high = _mm_and_si128(all, _mm_set1_epi16(static_cast<short>(0xFF00)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, zero)) != 0xFFFF) {
        seen |= 0x100;
    }
    if (end - p >= 8) {
        return p;  // stopped inside the vector loop
    }
#endif
    for (; p != end; ++p) {
        const char16_t c = *p;
        if (c == u'"' || c == u'\\' || c < 0x20) {
            break;
        }
        seen |= c;
    }
    return p;
}

// The same for UTF-8 bytes: seen > 0x7F tells a string with bytes outside
// ASCII.
const Byte* ScanPlain(const Byte* p, const Byte* end, unsigned& seen) noexcept {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    const __m128i zero = _mm_setzero_si128();
    __m128i all = zero;
    while (end - p >= 16) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i stop = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(units, quote), _mm_cmpeq_epi8(units, backslash)),
            _mm_cmpeq_epi8(_mm_subs_epu8(units, lastControl), zero));
        const int mask = _mm_movemask_epi8(stop);
        if (mask != 0) {
            const int before = __builtin_ctz(static_cast<unsigned>(mask));
            for (int i = 0; i < before; ++i) {
                seen |= p[i];
            }
            p += before;
            break;
        }
        all = _mm_or_si128(all, units);
        p += 16;
    }
    if (_mm_movemask_epi8(all) != 0) {
        seen |= 0x80;
    }
    if (end - p >= 16) {
        return p;  // stopped inside the vector loop
    }
#endif
    for (; p != end; ++p) {
        const Byte c = *p;
        if (c == '"' || c == '\\' || c < 0x20) {
            break;
        }
        seen |= c;
    }
    return p;
}

// Room for code units that is reused from string to string and never
// cleared.
template <typename T>
class Room {
  public:
    T* Get(std::size_t count) {
        if (count > size_) {
            size_ = std::max(count, size_ * 2);
            data_ = std::make_unique_for_overwrite<T[]>(size_);
        }
        return data_.get();
    }

  private:
    std::unique_ptr<T[]> data_;
    std::size_t size_ = 0;
};

enum class Decoded { Narrow, Wide, Malformed };

// Decodes well-formed UTF-8 into code units of type Out: one byte each
// (Latin-1), which gives Wide and stops at the first character above U+00FF,
// or UTF-16. Malformed at the first sequence that is malformed or stands for
// a noncharacter: what becomes of those is the reply decoder's business
// alone. to needs room for the bytes' count plus 16 units.
template <typename Out>
Decoded DecodeWellFormed(const Byte* p, const Byte* end, Out* to, std::size_t& count) {
    Out* const first = to;
    unsigned all = 0;
    while (p != end) {
#if defined(__SSE2__)
        // A run of ASCII: sixteen bytes copied at once, kept up to the first
        // byte that is not ASCII.
        if (end - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if constexpr (sizeof(Out) == 1) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
            } else {
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(bytes, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8),
                                 _mm_unpackhi_epi8(bytes, zero));
            }
            const int mask = _mm_movemask_epi8(bytes);
            const int ascii = mask == 0 ? 16 : __builtin_ctz(static_cast<unsigned>(mask));
            p += ascii;
            to += ascii;
            if (ascii == 16) {
                continue;
            }
        }
#endif
        const unsigned b = *p;
        const auto continues = [&p](int i) { return (p[i] & 0xC0) == 0x80; };
        unsigned code = 0;
        if (b < 0x80) {
            code = b;
            ++p;
        } else if (b >= 0xC2 && b <= 0xDF) {
            if (end - p < 2 || !continues(1)) {
                return Decoded::Malformed;
            }
            code = ((b & 0x1Fu) << 6) | (p[1] & 0x3Fu);
            p += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (end - p < 3 || !continues(1) || !continues(2)) {
                return Decoded::Malformed;
            }
            code = ((b & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
            if (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF) ||
                (code >= 0xFDD0 && code <= 0xFDEF) || code >= 0xFFFE) {
                return Decoded::Malformed;
            }
            p += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (end - p < 4 || !continues(1) || !continues(2) || !continues(3)) {
                return Decoded::Malformed;
            }
            code = ((b & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) |
                   (p[3] & 0x3Fu);
            if (code < 0x10000 || code > 0x10FFFF || (code & 0xFFFE) == 0xFFFE) {
                return Decoded::Malformed;
            }
            p += 4;
        } else {
            return Decoded::Malformed;
        }
        if constexpr (sizeof(Out) == 1) {
            if (code > 0xFF) {
                return Decoded::Wide;
            }
        } else if (code > 0xFFFF) {
            code -= 0x10000;
            *to++ = static_cast<Out>(0xD800 + (code >> 10));
            code = 0xDC00 + (code & 0x3FF);
        }
        *to++ = static_cast<Out>(code);
        all |= code;
    }
    count = static_cast<std::size_t>(to - first);
    return all > 0xFF ? Decoded::Wide : Decoded::Narrow;
}

// Code units below U+0100 to one byte each.
void Narrow(char* to, const char16_t* from, std::size_t count) noexcept {
#if defined(__SSE2__)
    while (count >= 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(low, high));
        to += 16;
        from += 16;
        count -= 16;
    }
#endif
    for (std::size_t i = 0; i < count; ++i) {
        to[i] = static_cast<char>(from[i]);
    }
}

// The characters of a string, number or name as read: UTF-16 units, or
// ASCII bytes straight from a UTF-8 text.
struct Characters {
    const void* data;
    std::size_t count;
    bool bytes;  // one byte per code unit
    bool wide;   // UTF-16 with a unit above U+00FF
};

QStringView WideView(const Characters& chars) noexcept {
    return {static_cast<const char16_t*>(chars.data), static_cast<qsizetype>(chars.count)};
}

QLatin1StringView ByteView(const Characters& chars) noexcept {
    return {static_cast<const char*>(chars.data), static_cast<qsizetype>(chars.count)};
}

// Reads one escape (p at the unit after its backslash) into unit, leaving
// p at the escape's last unit. A bad escape leaves p at the first unit that
// could not be taken, or at end.
Reason ReadEscape(const char16_t*& p, const char16_t* end, char16_t& unit) noexcept {
    switch (*p) {
        case u'"':
        case u'\\':
        case u'/':
            unit = *p;
            break;
        case u'b':
            unit = u'\b';
            break;
        case u'f':
            unit = u'\f';
            break;
        case u'n':
            unit = u'\n';
            break;
        case u'r':
            unit = u'\r';
            break;
        case u't':
            unit = u'\t';
            break;
        case u'u': {
            if (end - p < 5) {
                // Fewer than four units left: the text ends inside the
                // string unless one of them is not a digit.
                for (++p; p != end && HexValue(*p) >= 0; ++p) {
                }
                return p == end ? Reason::UnterminatedString : Reason::BadUnicodeEscape;
            }
            unsigned code = 0;
            for (int i = 1; i <= 4; ++i) {
                const int digit = HexValue(p[i]);
                if (digit < 0) {
                    p += i;
                    return Reason::BadUnicodeEscape;
                }
                code = code * 16 + static_cast<unsigned>(digit);
            }
            // Each escape gives one code unit: a surrogate pair written
            // as two escapes becomes the pair, and a lone surrogate
            // stays as it is.
            unit = static_cast<char16_t>(code);
            p += 4;
            break;
        }
        default:
            return Reason::BadEscape;
    }
    return Reason::None;
}

// Reads a string's characters from UTF-16 units, up to and including its
// closing quote (p just after the opening one). The result points into the
// text, or into scratch when the string holds escapes; use it before the
// next read. A string that cannot be read leaves p at the first unit that
// could not be taken, or at end.
Reason ReadUtf16String(const char16_t*& p, const char16_t* end, std::u16string& scratch,
                       Characters& chars) {
    unsigned seen = 0;
    const char16_t* start = p;
    const char16_t* stop = ScanPlain(p, end, seen);
    if (stop == end || *stop < 0x20) {
        p = stop;
        return stop == end ? Reason::UnterminatedString : Reason::ControlCharacter;
    }
    if (*stop == u'"') {
        p = stop + 1;
        chars = Characters{start, static_cast<std::size_t>(stop - start), false, seen > 0xFF};
        return Reason::None;
    }
    scratch.assign(start, stop);
    p = stop;
    for (;;) {
        if (p == end) {
            return Reason::UnterminatedString;
        }
        const char16_t c = *p;
        if (c == u'"') {
            ++p;
            break;
        }
        if (c != u'\\') {
            const char16_t* runEnd = ScanPlain(p, end, seen);
            if (runEnd == p) {
                return Reason::ControlCharacter;
            }
            scratch.append(p, runEnd);
            p = runEnd;
            continue;
        }
        if (++p == end) {
            return Reason::UnterminatedString;
        }
        char16_t unit = 0;
        if (const Reason why = ReadEscape(p, end, unit); why != Reason::None) {
            return why;
        }
        seen |= unit;
        scratch.push_back(unit);
        ++p;
    }
    chars = Characters{scratch.data(), scratch.size(), false, seen > 0xFF};
    return Reason::None;
}

// Member names of one parse, each kept once as a QString: a reply repeats the
// same few names for every job.
class NameTable {
  public:
    explicit NameTable(Arena& arena) : arena_(arena) {}

    const TJSONString* Intern(const Characters& name) {
        // By code unit values, so a name hashes alike however it was read.
        std::uint32_t hash = 2166136261u;
        if (name.bytes) {
            const auto* units = static_cast<const Byte*>(name.data);
            for (std::size_t i = 0; i < name.count; ++i) {
                hash = (hash ^ units[i]) * 16777619u;
            }
        } else {
            const auto* units = static_cast<const char16_t*>(name.data);
            for (std::size_t i = 0; i < name.count; ++i) {
                hash = (hash ^ units[i]) * 16777619u;
            }
        }
        std::size_t at = hash & (entries_.size() - 1);
        for (; entries_[at].node != nullptr; at = (at + 1) & (entries_.size() - 1)) {
            const Entry& entry = entries_[at];
            if (entry.hash == hash && (name.bytes ? QStringView(*entry.text) == ByteView(name)
                                                  : QStringView(*entry.text) == WideView(name))) {
                return entry.node;
            }
        }
        const QString* kept =
            arena_.Keep(name.bytes ? QString(ByteView(name)) : WideView(name).toString());
        Rep rep{};
        rep.kind = TJSONKind::String;
        rep.form = Form::Shared;
        rep.count = static_cast<std::uint32_t>(name.count);
        rep.payload.stored.data = kept;
        void* where = arena_.Allocate(sizeof(Slot), alignof(Slot));
        const auto* node = static_cast<const TJSONString*>(Access::Construct(where, rep));
        // Objects with thousands of distinct names (a map, not a record)
        // still read; their names are just not shared.
        if (used_ < entries_.size() / 2) {
            entries_[at] = Entry{hash, kept, node};
            ++used_;
        }
        return node;
    }

  private:
    struct Entry {
        std::uint32_t hash = 0;
        const QString* text = nullptr;
        const TJSONString* node = nullptr;
    };
    Arena& arena_;
    std::array<Entry, 256> entries_{};
    std::size_t used_ = 0;
};

// Reads UTF-16 text (Unit char16_t) or UTF-8 bytes (Unit Byte).
template <typename Unit>
class Parser {
  public:
    Parser(const Unit* begin, const Unit* end, Arena& arena)
        : p_(begin), end_(end), arena_(arena), names_(arena) {}

    // After a rejection: whether only the decoded text can tell, as where
    // the reading stopped at a byte outside ASCII between values.
    bool NeedsDecodedText() const noexcept { return needsText_ || (p_ != end_ && *p_ > 0x7F); }

    // After a rejection: why, and where in UTF-16 units of the text (of the
    // decoded text, for bytes). Worked out only here, so that reading costs
    // nothing for it.
    TJSONParseError Error(const Unit* begin) {
        qsizetype units = 0;
        if constexpr (std::is_same_v<Unit, char16_t>) {
            units = stoppedAt_ - begin;
        } else {
            // Where the reader stops between values, the byte there or the
            // one before is ASCII, which no sequence spans: the decoded bytes
            // before it are the decoded text up to it.
            DecodeUtf8Into(QByteArrayView(begin, stoppedAt_), decoded_);
            units = static_cast<qsizetype>(decoded_.size());
        }
        return TJSONParseError{why_, units + unitsAfter_};
    }

    bool Parse(Rep& top) {
        // A byte order mark is skipped only when something follows it.
        if constexpr (std::is_same_v<Unit, char16_t>) {
            if (end_ - p_ > 1 && *p_ == 0xFEFF) {
                ++p_;
            }
        } else if (end_ - p_ > 3 && p_[0] == 0xEF && p_[1] == 0xBB && p_[2] == 0xBF) {
            p_ += 3;
        }
        SkipWhitespace();
        Rep value{};
        for (;;) {
            const Read read = ReadValue(value);
            if (read == Read::Rejected) {
                return false;
            }
            if (read == Read::Opened) {
                continue;  // on to its first element or member
            }
            // A complete value: put it into the open containers, closing
            // every one that ends right after it.
            for (;;) {
                if (frames_.empty()) {
                    top = value;
                    return AtEndAfter(value);
                }
                Frame& frame = frames_.back();
                if (frame.object) {
                    members_.push_back(Member{frame.name, value});
                } else {
                    elements_.push_back(value);
                }
                SkipWhitespace();
                if (p_ == end_) {
                    return Fail(Reason::UnexpectedEnd, p_);
                }
                if (*p_ == u',') {
                    ++p_;
                    SkipWhitespace();
                    if (frame.object && !ReadName(frame)) {
                        return false;
                    }
                    break;
                }
                if (*p_ != (frame.object ? u'}' : u']')) {
                    return Fail(Reason::ExpectedCommaOrClose, p_);
                }
                ++p_;
                value = frame.object ? CloseObject(frame.start) : CloseArray(frame.start);
                frames_.pop_back();
            }
        }
    }

  private:
    struct Frame {
        bool object;
        std::uint32_t start;
        const TJSONString* name;  // of the member whose value comes next
    };
    struct Member {
        const TJSONString* name;
        Rep value;
    };

    enum class Read { Rejected, Complete, Opened };

    // Every rejection met while reading passes here.
    bool Fail(Reason why, const Unit* at, qsizetype unitsAfter = 0) noexcept {
        why_ = why;
        stoppedAt_ = at;
        unitsAfter_ = unitsAfter;
        return false;
    }

    void SkipWhitespace() noexcept {
        while (p_ != end_ && IsWhitespace(*p_)) {
            ++p_;
        }
    }

    // An object or array at the top may be followed by whitespace; any other
    // top value by nothing at all.
    bool AtEndAfter(const Rep& top) noexcept {
        if (top.kind == TJSONKind::Object || top.kind == TJSONKind::Array) {
            SkipWhitespace();
        }
        return p_ == end_ || Fail(Reason::TrailingText, p_);
    }

    // Reads the value at p_ (whitespace already skipped). A "{" or "[" with
    // content opens a frame instead.
    Read ReadValue(Rep& value) {
        if (p_ == end_) {
            Fail(Reason::UnexpectedEnd, p_);
            return Read::Rejected;
        }
        bool complete = false;
        const char16_t c = *p_;
        switch (c) {
            case u'{':
            case u'[':
                return Open(c == u'{', value);
            case u'"': {
                ++p_;
                Characters chars{};
                complete = ReadCharacters(chars);
                if (complete) {
                    value = Stored(TJSONKind::String, chars);
                }
                break;
            }
            case u't':
                complete = Word("true", TJSONKind::True, value);
                break;
            case u'f':
                complete = Word("false", TJSONKind::False, value);
                break;
            case u'n':
                complete = Word("null", TJSONKind::Null, value);
                break;
            default:
                if (c != u'-' && !IsDigit(c)) {
                    Fail(Reason::UnexpectedCharacter, p_);
                    return Read::Rejected;
                }
                complete = ReadNumber(value);
                break;
        }
        return complete ? Read::Complete : Read::Rejected;
    }

    Read Open(bool object, Rep& value) {
        if (frames_.size() >= static_cast<std::size_t>(JSONMaxDepth)) {
            Fail(Reason::TooDeep, p_);
            return Read::Rejected;
        }
        ++p_;
        SkipWhitespace();
        if (p_ != end_ && *p_ == (object ? u'}' : u']')) {
            ++p_;
            value = Rep{};
            value.kind = object ? TJSONKind::Object : TJSONKind::Array;
            value.form = Form::None;
            return Read::Complete;
        }
        frames_.push_back(
            Frame{object, static_cast<std::uint32_t>(object ? members_.size() : elements_.size()),
                  nullptr});
        if (object && !ReadName(frames_.back())) {
            return Read::Rejected;
        }
        return Read::Opened;
    }

    // Reads `"name" :` and the whitespace after it.
    bool ReadName(Frame& frame) {
        if (p_ == end_ || *p_ != u'"') {
            return Fail(p_ == end_ ? Reason::UnexpectedEnd : Reason::ExpectedName, p_);
        }
        ++p_;
        Characters chars{};
        if (!ReadCharacters(chars)) {
            return false;
        }
        frame.name = names_.Intern(chars);
        SkipWhitespace();
        if (p_ == end_ || *p_ != u':') {
            return Fail(p_ == end_ ? Reason::UnexpectedEnd : Reason::ExpectedColon, p_);
        }
        ++p_;
        SkipWhitespace();
        return true;
    }

    bool Word(std::string_view word, TJSONKind kind, Rep& value) noexcept {
        if (static_cast<std::size_t>(end_ - p_) < word.size() ||
            !std::equal(word.begin(), word.end(), p_)) {
            const auto known = std::min(word.size(), static_cast<std::size_t>(end_ - p_));
            return Fail(Reason::BadWord,
                        std::mismatch(word.begin(), word.begin() + known, p_).second);
        }
        p_ += word.size();
        value = Rep{};
        value.kind = kind;
        value.form = Form::None;
        return true;
    }

    bool ReadNumber(Rep& value) {
        const Unit* start = p_;
        if (*p_ == u'-') {
            ++p_;
        }
        if (p_ == end_ || !IsDigit(*p_)) {
            return Fail(Reason::BadNumber, p_);
        }
        if (*p_++ != u'0') {
            SkipDigits();
        }
        if (p_ != end_ && *p_ == u'.') {
            ++p_;
            if (!SkipAtLeastOneDigit()) {
                return Fail(Reason::BadNumber, p_);
            }
        }
        if (p_ != end_ && (*p_ == u'e' || *p_ == u'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == u'+' || *p_ == u'-')) {
                ++p_;
            }
            if (!SkipAtLeastOneDigit()) {
                return Fail(Reason::BadNumber, p_);
            }
        }
        value = Stored(TJSONKind::Number, Characters{start, static_cast<std::size_t>(p_ - start),
                                                     sizeof(Unit) == 1, false});
        return true;
    }

    void SkipDigits() noexcept {
        while (p_ != end_ && IsDigit(*p_)) {
            ++p_;
        }
    }

    bool SkipAtLeastOneDigit() noexcept {
        if (p_ == end_ || !IsDigit(*p_)) {
            return false;
        }
        SkipDigits();
        return true;
    }

    // Reads a string's characters up to and including its closing quote
    // (p_ just after the opening one). The result points into the text or
    // into the parser's buffers; use it before the next read.
    bool ReadCharacters(Characters& chars) {
        if constexpr (std::is_same_v<Unit, char16_t>) {
            const Reason why = ReadUtf16String(p_, end_, scratch_, chars);
            return why == Reason::None || Fail(why, p_);
        } else {
            return ReadUtf8String(chars);
        }
    }

    // Plain ASCII is taken as it is, and plain well-formed UTF-8 decoded as
    // it is. Anything else is decoded up to and including the closing quote
    // (or the control character or end that stops it) and read as UTF-16,
    // which tells why a string that cannot be read is rejected. Such a
    // string leaves the reader at its opening quote.
    bool ReadUtf8String(Characters& chars) {
        unsigned seen = 0;
        const Byte* start = p_;
        const Byte* stop = ScanPlain(p_, end_, seen);
        if (stop != end_ && *stop == '"') {
            const auto bytes = static_cast<std::size_t>(stop - start);
            if (seen < 0x80) {
                p_ = stop + 1;
                chars = Characters{start, bytes, true, false};
                return true;
            }
            std::size_t count = 0;
            char* narrow = narrow_.Get(bytes + 16);
            Decoded decoded = DecodeWellFormed(start, stop, narrow, count);
            if (decoded == Decoded::Narrow) {
                p_ = stop + 1;
                chars = Characters{narrow, count, true, false};
                return true;
            }
            char16_t* wide = wide_.Get(bytes + 16);
            if (decoded == Decoded::Wide) {
                decoded = DecodeWellFormed(start, stop, wide, count);
            }
            if (decoded != Decoded::Malformed) {
                p_ = stop + 1;
                chars = Characters{wide, count, false, decoded == Decoded::Wide};
                return true;
            }
        }
        --p_;
        // Find the closing quote: a backslash hides the unit after it.
        while (stop != end_ && *stop == '\\') {
            if (end_ - stop < 2) {
                stop = end_;
                break;
            }
            stop = ScanPlain(stop + 2, end_, seen);
        }
        // The string starts after an ASCII quote and ends at an ASCII unit
        // or at the end, so it decodes as it does inside the whole text.
        const Byte* const pieceEnd = stop == end_ ? end_ : stop + 1;
        std::size_t count = 0;
        const char16_t* from = wide_.Get(static_cast<std::size_t>(pieceEnd - start) + 16);
        if (DecodeWellFormed(start, pieceEnd, wide_.Get(0), count) == Decoded::Malformed) {
            DecodeUtf8Into(QByteArrayView(start, pieceEnd), decoded_);
            from = decoded_.data();
            count = decoded_.size();
        }
        const char16_t* const first = from;
        const char16_t* const to = from + count;
        const Reason why = ReadUtf16String(from, to, scratch_, chars);
        if (why != Reason::None) {
            return Fail(why, start, from - first);
        }
        if (from != to || stop == end_ || *stop != '"') {
            // The decoded string closes somewhere else than at the quote
            // found: only the decoded text can be read past it.
            needsText_ = true;
            return false;
        }
        p_ = pieceEnd;
        return true;
    }

    // A string or number value: short ones inside the value, longer ones in
    // the arena, one byte per code unit whenever every unit allows it.
    Rep Stored(TJSONKind kind, const Characters& chars) {
        Rep rep{};
        rep.kind = kind;
        rep.count = static_cast<std::uint32_t>(chars.count);
        if (!chars.wide) {
            char* to = rep.payload.narrow;
            if (chars.count <= json_detail::InlineNarrow) {
                rep.form = Form::Inline8;
            } else {
                rep.form = Form::Arena8;
                to = static_cast<char*>(arena_.Allocate(chars.count, 1));
                rep.payload.stored.data = to;
            }
            if (chars.bytes) {
                std::memcpy(to, chars.data, chars.count);
            } else {
                Narrow(to, static_cast<const char16_t*>(chars.data), chars.count);
            }
        } else if (chars.count <= json_detail::InlineWide) {
            rep.form = Form::Inline16;
            std::memcpy(rep.payload.wide, chars.data, chars.count * sizeof(char16_t));
        } else {
            rep.form = Form::Arena16;
            void* to = arena_.Allocate(chars.count * sizeof(char16_t), alignof(char16_t));
            std::memcpy(to, chars.data, chars.count * sizeof(char16_t));
            rep.payload.stored.data = to;
        }
        return rep;
    }

    Rep CloseArray(std::uint32_t start) {
        const std::size_t count = elements_.size() - start;
        auto* cells = static_cast<Slot*>(arena_.Allocate(count * sizeof(Slot), alignof(Slot)));
        for (std::size_t i = 0; i < count; ++i) {
            Access::Construct(&cells[i], elements_[start + i]);
        }
        elements_.resize(start);
        return Container(TJSONKind::Array, cells, count);
    }

    Rep CloseObject(std::uint32_t start) {
        const std::size_t count = members_.size() - start;
        auto* pairs = static_cast<unsigned char*>(
            arena_.Allocate(count * sizeof(TJSONPair), alignof(TJSONPair)));
        for (std::size_t i = 0; i < count; ++i) {
            const Member& member = members_[start + i];
            Access::ConstructPair(pairs + i * sizeof(TJSONPair), member.name, member.value);
        }
        members_.resize(start);
        return Container(TJSONKind::Object, pairs, count);
    }

    static Rep Container(TJSONKind kind, const void* block, std::size_t count) {
        Rep rep{};
        rep.kind = kind;
        rep.form = Form::Block;
        rep.count = static_cast<std::uint32_t>(count);
        rep.payload.stored.data = block;
        return rep;
    }

    const Unit* p_;
    const Unit* end_;
    Arena& arena_;
    NameTable names_;
    std::vector<Frame> frames_;
    std::vector<Rep> elements_;
    std::vector<Member> members_;
    std::u16string scratch_;
    Room<char> narrow_;
    Room<char16_t> wide_;
    std::u16string decoded_;
    // Why the text was rejected, and where: unitsAfter_ UTF-16 units past
    // stoppedAt_.
    Reason why_ = Reason::None;
    const Unit* stoppedAt_ = nullptr;
    qsizetype unitsAfter_ = 0;
    bool needsText_ = false;
};

std::nullptr_t Rejected(TJSONParseError* error, Reason why) noexcept {
    if (error) {
        *error = TJSONParseError{why, 0};
    }
    return nullptr;
}

// A small reply gets a first chunk about its size.
std::size_t FirstChunk(std::size_t bytes) noexcept {
    return std::clamp<std::size_t>(bytes, 512, json_detail::ChunkBytes);
}

}  // namespace

std::unique_ptr<TJSONValue> ParseJSONValue(const QString& text, TJSONParseError* error) noexcept {
    if (error) {
        *error = TJSONParseError{};
    }
    if (text.isEmpty()) {
        return Rejected(error, Reason::EmptyText);
    }
    // Counts inside the tree are 32-bit; no reply comes near this.
    if (text.size() > std::numeric_limits<std::int32_t>::max()) {
        return Rejected(error, Reason::TooLarge);
    }
    try {
        const auto* begin = reinterpret_cast<const char16_t*>(text.constData());
        json_detail::ArenaHold arena(
            FirstChunk(static_cast<std::size_t>(text.size()) * sizeof(char16_t)));
        Parser<char16_t> parser(begin, begin + text.size(), *arena);
        Rep top{};
        if (!parser.Parse(top)) {
            if (error) {
                *error = parser.Error(begin);
            }
            return nullptr;
        }
        return Access::MakeTop(top, arena.get());
    } catch (const std::exception&) {
        // Out of memory on a huge reply: a rejection, like any other text
        // the reader cannot take.
        return Rejected(error, Reason::TooLarge);
    }
}

std::unique_ptr<TJSONValue> ParseJSONUtf8(QByteArrayView bytes, TJSONParseError* error) noexcept {
    if (error) {
        *error = TJSONParseError{};
    }
    if (bytes.isEmpty()) {
        return Rejected(error, Reason::EmptyText);
    }
    try {
        // Past this size only the text can tell whether it fits the counts.
        if (bytes.size() <= std::numeric_limits<std::int32_t>::max()) {
            const auto* begin = reinterpret_cast<const Byte*>(bytes.data());
            json_detail::ArenaHold arena(FirstChunk(static_cast<std::size_t>(bytes.size())));
            Parser<Byte> parser(begin, begin + bytes.size(), *arena);
            Rep top{};
            if (parser.Parse(top)) {
                return Access::MakeTop(top, arena.get());
            }
            if (!parser.NeedsDecodedText()) {
                if (error) {
                    *error = parser.Error(begin);
                }
                return nullptr;
            }
        }
        return ParseJSONValue(DecodeUtf8(bytes), error);
    } catch (const std::exception&) {
        return Rejected(error, Reason::TooLarge);
    }
}
