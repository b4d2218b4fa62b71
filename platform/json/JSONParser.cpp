// ParseJSONValue: reads the UTF-16 text as it is, without a detour through
// UTF-8. Reading straight from the text gives the same values as encoding it
// to UTF-8 first would: a character outside ASCII arrives in the string
// unchanged, one above U+FFFF as its surrogate pair, exactly as its "\u"
// escape would give it.
//
// The reader keeps its own stack instead of recursing, so a hostile reply of
// a hundred thousand "[" costs a rejection at level JSONMaxDepth + 1 and
// nothing else. Nothing of the tree escapes until the whole text is read: on
// a rejection the arena goes, and every value built so far with it.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/json/JSONArena.h"
#include "platform/json/JSONValue.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using json_detail::Access;
using json_detail::Arena;
using json_detail::Form;
using json_detail::Rep;
using json_detail::Slot;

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

struct Characters {
    const char16_t* data;
    std::size_t count;
    bool wide;
};

// Member names of one parse, each kept once as a QString: a reply repeats the
// same few names for every job.
class NameTable {
  public:
    explicit NameTable(Arena& arena) : arena_(arena) {}

    const TJSONString* Intern(const Characters& name) {
        std::uint32_t hash = 2166136261u;
        for (std::size_t i = 0; i < name.count; ++i) {
            hash = (hash ^ name.data[i]) * 16777619u;
        }
        const QStringView text(name.data, static_cast<qsizetype>(name.count));
        std::size_t at = hash & (entries_.size() - 1);
        for (; entries_[at].node != nullptr; at = (at + 1) & (entries_.size() - 1)) {
            const Entry& entry = entries_[at];
            if (entry.hash == hash && QStringView(*entry.text) == text) {
                return entry.node;
            }
        }
        const QString* kept = arena_.Keep(text.toString());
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

class Parser {
  public:
    Parser(const char16_t* begin, const char16_t* end, Arena& arena)
        : p_(begin), end_(end), arena_(arena), names_(arena) {}

    bool Parse(Rep& top) {
        // A byte order mark is skipped only when something follows it.
        if (end_ - p_ > 1 && *p_ == 0xFEFF) {
            ++p_;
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
                    return false;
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
                    return false;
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
        return p_ == end_;
    }

    // Reads the value at p_ (whitespace already skipped). A "{" or "[" with
    // content opens a frame instead.
    Read ReadValue(Rep& value) {
        if (p_ == end_) {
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
                complete = Word(u"true", TJSONKind::True, value);
                break;
            case u'f':
                complete = Word(u"false", TJSONKind::False, value);
                break;
            case u'n':
                complete = Word(u"null", TJSONKind::Null, value);
                break;
            default:
                complete = (c == u'-' || IsDigit(c)) && ReadNumber(value);
                break;
        }
        return complete ? Read::Complete : Read::Rejected;
    }

    Read Open(bool object, Rep& value) {
        if (frames_.size() >= static_cast<std::size_t>(JSONMaxDepth)) {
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
            return false;
        }
        ++p_;
        Characters chars{};
        if (!ReadCharacters(chars)) {
            return false;
        }
        frame.name = names_.Intern(chars);
        SkipWhitespace();
        if (p_ == end_ || *p_ != u':') {
            return false;
        }
        ++p_;
        SkipWhitespace();
        return true;
    }

    bool Word(std::u16string_view word, TJSONKind kind, Rep& value) noexcept {
        if (static_cast<std::size_t>(end_ - p_) < word.size() ||
            std::u16string_view(p_, word.size()) != word) {
            return false;
        }
        p_ += word.size();
        value = Rep{};
        value.kind = kind;
        value.form = Form::None;
        return true;
    }

    bool ReadNumber(Rep& value) {
        const char16_t* start = p_;
        if (*p_ == u'-') {
            ++p_;
        }
        if (p_ == end_ || !IsDigit(*p_)) {
            return false;
        }
        if (*p_++ != u'0') {
            SkipDigits();
        }
        if (p_ != end_ && *p_ == u'.') {
            ++p_;
            if (!SkipAtLeastOneDigit()) {
                return false;
            }
        }
        if (p_ != end_ && (*p_ == u'e' || *p_ == u'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == u'+' || *p_ == u'-')) {
                ++p_;
            }
            if (!SkipAtLeastOneDigit()) {
                return false;
            }
        }
        value = Stored(TJSONKind::Number,
                       Characters{start, static_cast<std::size_t>(p_ - start), false});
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
    // (p_ just after the opening one). The result points into the text, or
    // into scratch_ when the string holds escapes; use it before the next
    // read.
    bool ReadCharacters(Characters& chars) {
        unsigned seen = 0;
        const char16_t* start = p_;
        const char16_t* stop = ScanPlain(p_, end_, seen);
        if (stop == end_ || *stop < 0x20) {
            return false;
        }
        if (*stop == u'"') {
            p_ = stop + 1;
            chars = Characters{start, static_cast<std::size_t>(stop - start), seen > 0xFF};
            return true;
        }
        scratch_.assign(start, stop);
        p_ = stop;
        for (;;) {
            if (p_ == end_) {
                return false;
            }
            const char16_t c = *p_;
            if (c == u'"') {
                ++p_;
                break;
            }
            if (c != u'\\') {
                const char16_t* runEnd = ScanPlain(p_, end_, seen);
                if (runEnd == p_) {
                    return false;  // a control character
                }
                scratch_.append(p_, runEnd);
                p_ = runEnd;
                continue;
            }
            if (++p_ == end_) {
                return false;
            }
            char16_t unit = 0;
            switch (*p_) {
                case u'"':
                case u'\\':
                case u'/':
                    unit = *p_;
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
                    if (end_ - p_ < 5) {
                        return false;
                    }
                    unsigned code = 0;
                    for (int i = 1; i <= 4; ++i) {
                        const int digit = HexValue(p_[i]);
                        if (digit < 0) {
                            return false;
                        }
                        code = code * 16 + static_cast<unsigned>(digit);
                    }
                    // Each escape gives one code unit: a surrogate pair
                    // written as two escapes becomes the pair, and a lone
                    // surrogate stays as it is.
                    unit = static_cast<char16_t>(code);
                    p_ += 4;
                    break;
                }
                default:
                    return false;
            }
            seen |= unit;
            scratch_.push_back(unit);
            ++p_;
        }
        chars = Characters{scratch_.data(), scratch_.size(), seen > 0xFF};
        return true;
    }

    // A string or number value: short ones inside the value, longer ones in
    // the arena, one byte per code unit whenever every unit allows it.
    Rep Stored(TJSONKind kind, const Characters& chars) {
        Rep rep{};
        rep.kind = kind;
        rep.count = static_cast<std::uint32_t>(chars.count);
        if (!chars.wide) {
            if (chars.count <= json_detail::InlineNarrow) {
                rep.form = Form::Inline8;
                Narrow(rep.payload.narrow, chars.data, chars.count);
            } else {
                rep.form = Form::Arena8;
                auto* to = static_cast<char*>(arena_.Allocate(chars.count, 1));
                Narrow(to, chars.data, chars.count);
                rep.payload.stored.data = to;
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

    const char16_t* p_;
    const char16_t* end_;
    Arena& arena_;
    NameTable names_;
    std::vector<Frame> frames_;
    std::vector<Rep> elements_;
    std::vector<Member> members_;
    std::u16string scratch_;
};

}  // namespace

std::unique_ptr<TJSONValue> ParseJSONValue(const QString& text, bool useBool) noexcept {
    (void)useBool;
    // Counts inside the tree are 32-bit; no reply comes near this.
    if (text.isEmpty() || text.size() > std::numeric_limits<std::int32_t>::max()) {
        return nullptr;
    }
    try {
        const auto* begin = reinterpret_cast<const char16_t*>(text.constData());
        const std::size_t bytes = static_cast<std::size_t>(text.size()) * sizeof(char16_t);
        // A small reply gets a first chunk about its size.
        json_detail::ArenaHold arena(std::clamp<std::size_t>(bytes, 512, json_detail::ChunkBytes));
        Parser parser(begin, begin + text.size(), *arena);
        Rep top{};
        if (!parser.Parse(top)) {
            return nullptr;
        }
        return Access::MakeTop(top, arena.get());
    } catch (const std::exception&) {
        // Out of memory on a huge reply: a rejection, like any other text
        // the reader cannot take.
        return nullptr;
    }
}
