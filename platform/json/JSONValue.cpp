#include "platform/json/JSONValue.h"

#include <QLocale>
#include <QStringView>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "platform/core/Exception.h"
#include "platform/json/JSONArena.h"

namespace json_detail {

// ---------------------------------------------------------------------------
// Arena

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define SMSJOBS_JSON_KEEP_SPARES 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SMSJOBS_JSON_KEEP_SPARES 0
#endif
#endif
#ifndef SMSJOBS_JSON_KEEP_SPARES
#define SMSJOBS_JSON_KEEP_SPARES 1
#endif

// Up to 32 MB of chunks wait for the next tree. Under AddressSanitizer none
// do, so that a value used after its tree is gone is caught.
class SpareChunks {
  public:
    static SpareChunks& Instance() {
        // Never destroyed: a tree may be released after static destructors ran.
        static SpareChunks* const spares = new SpareChunks;
        return *spares;
    }

    void* Take() {
        if (SMSJOBS_JSON_KEEP_SPARES) {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!spare_.empty()) {
                void* chunk = spare_.back();
                spare_.pop_back();
                return chunk;
            }
        }
        return ::operator new(ChunkBytes);
    }

    void GiveBack(void* chunk) noexcept {
        if (SMSJOBS_JSON_KEEP_SPARES) {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (spare_.size() < kMaxSpare) {
                // Never grows past kMaxSpare, reserved up front: no throw.
                spare_.push_back(chunk);
                return;
            }
        }
        ::operator delete(chunk);
    }

    void Drop() noexcept {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (void* chunk : spare_) {
            ::operator delete(chunk);
        }
        spare_.clear();
    }

  private:
    static constexpr std::size_t kMaxSpare = (std::size_t{32} << 20) / ChunkBytes;

    SpareChunks() { spare_.reserve(kMaxSpare); }

    std::mutex mutex_;
    std::vector<void*> spare_;
};

}  // namespace

void DropSpareChunks() noexcept {
    SpareChunks::Instance().Drop();
}

Arena::Arena(std::size_t firstChunk) : nextChunk_(std::min(firstChunk, ChunkBytes)) {}

Arena::~Arena() {
    for (QString* text : kept_) {
        text->~QString();
    }
    for (const Chunk& chunk : chunks_) {
        if (chunk.size == ChunkBytes) {
            SpareChunks::Instance().GiveBack(chunk.data);
        } else {
            ::operator delete(chunk.data);
        }
    }
}

void* Arena::NewChunk(std::size_t size) {
    // Room first, so that a chunk once taken is always on the list.
    if (chunks_.size() == chunks_.capacity()) {
        chunks_.reserve(std::max<std::size_t>(8, chunks_.capacity() * 2));
    }
    void* data = size == ChunkBytes ? SpareChunks::Instance().Take() : ::operator new(size);
    chunks_.push_back(Chunk{data, size});
    return data;
}

void* Arena::AllocateSlow(std::size_t bytes, std::size_t align) {
    const std::size_t need = bytes + align;
    if (need > ChunkBytes / 4) {
        // A big block (the elements of a long array) gets an allocation of
        // its own, so the room left in the current chunk is not thrown away.
        auto at = (reinterpret_cast<std::uintptr_t>(NewChunk(need)) + (align - 1)) & ~(align - 1);
        return reinterpret_cast<void*>(at);
    }
    const std::size_t size = std::max(nextChunk_, need);
    cursor_ = static_cast<char*>(NewChunk(size));
    limit_ = cursor_ + size;
    nextChunk_ = ChunkBytes;
    return Allocate(bytes, align);
}

const QString* Arena::Keep(QString text) {
    // Room first, so that the push below cannot fail with a text not yet
    // on the list.
    if (kept_.size() == kept_.capacity()) {
        kept_.reserve(std::max<std::size_t>(8, kept_.capacity() * 2));
    }
    QString* kept = new (Allocate(sizeof(QString), alignof(QString))) QString(std::move(text));
    kept_.push_back(kept);
    return kept;
}

void Arena::Release() noexcept {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
    }
}

// ---------------------------------------------------------------------------
// Building values

TJSONValue* Access::Construct(void* where, const Rep& rep) noexcept {
    switch (rep.kind) {
        case TJSONKind::Object:
            return new (where) TJSONObject(rep);
        case TJSONKind::Array:
            return new (where) TJSONArray(rep);
        case TJSONKind::String:
            return new (where) TJSONString(rep);
        case TJSONKind::Number:
            return new (where) TJSONNumber(rep);
        case TJSONKind::True:
            return new (where) TJSONTrue(rep);
        case TJSONKind::False:
            return new (where) TJSONFalse(rep);
        case TJSONKind::Null:
            break;
    }
    return new (where) TJSONNull(rep);
}

TJSONPair* Access::ConstructPair(void* where, const TJSONString* name, const Rep& value) noexcept {
    auto* pair = new (where) TJSONPair(name);
    Construct(pair->value_, value);
    return pair;
}

std::unique_ptr<TJSONValue> Access::MakeTop(const Rep& rep, Arena* owner) {
    Rep top = rep;
    const bool shares = UsesArena(top);
    if (shares) {
        top.payload.stored.owner = owner;
    }
    std::unique_ptr<TJSONValue> value;
    switch (top.kind) {
        case TJSONKind::Object:
            value.reset(new TJSONObject(top));
            break;
        case TJSONKind::Array:
            value.reset(new TJSONArray(top));
            break;
        case TJSONKind::String:
            value.reset(new TJSONString(top));
            break;
        case TJSONKind::Number:
            value.reset(new TJSONNumber(top));
            break;
        case TJSONKind::True:
            value.reset(new TJSONTrue(top));
            break;
        case TJSONKind::False:
            value.reset(new TJSONFalse(top));
            break;
        case TJSONKind::Null:
            value.reset(new TJSONNull(top));
            break;
    }
    // Taken only once the value exists, so a failed allocation leaves the
    // count alone.
    if (shares) {
        owner->AddRef();
    }
    return value;
}

// ---------------------------------------------------------------------------
// Characters

namespace {

std::string_view NarrowOf(const Rep& rep) noexcept {
    if (rep.form == Form::Inline8) {
        return {rep.payload.narrow, rep.count};
    }
    return {static_cast<const char*>(rep.payload.stored.data), rep.count};
}

QStringView WideOf(const Rep& rep) noexcept {
    if (rep.form == Form::Inline16) {
        return {rep.payload.wide, static_cast<qsizetype>(rep.count)};
    }
    if (rep.form == Form::Shared) {
        return *static_cast<const QString*>(rep.payload.stored.data);
    }
    return {static_cast<const char16_t*>(rep.payload.stored.data),
            static_cast<qsizetype>(rep.count)};
}

bool IsNarrow(const Rep& rep) noexcept {
    return rep.form == Form::Inline8 || rep.form == Form::Arena8;
}

bool HasCharacters(const Rep& rep) noexcept {
    return rep.form != Form::None && rep.form != Form::Block;
}

bool EqualCharacters(const Rep& rep, QStringView text) noexcept {
    if (!HasCharacters(rep)) {
        return text.isEmpty();
    }
    if (IsNarrow(rep)) {
        const std::string_view narrow = NarrowOf(rep);
        return QLatin1StringView(narrow.data(), static_cast<qsizetype>(narrow.size())) == text;
    }
    return WideOf(rep) == text;
}

}  // namespace

QString CharactersOf(const Rep& rep) {
    if (!HasCharacters(rep)) {
        return QString();
    }
    if (IsNarrow(rep)) {
        const std::string_view narrow = NarrowOf(rep);
        return QString::fromLatin1(narrow.data(), static_cast<qsizetype>(narrow.size()));
    }
    if (rep.form == Form::Shared) {
        return *static_cast<const QString*>(rep.payload.stored.data);
    }
    return WideOf(rep).toString();
}

}  // namespace json_detail

void DropSpareJSONStorage() noexcept {
    json_detail::DropSpareChunks();
}

using json_detail::Access;
using json_detail::Form;
using json_detail::Rep;

// ---------------------------------------------------------------------------
// Display text

namespace {

// Where the first significant digit of a number text stands, as a power of
// ten: tells an overflow from an underflow when the number does not fit a
// double.
long long DecimalMagnitude(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    long long position = 0;  // digits before the point, minus leading zeros
    bool seenPoint = false;
    bool significant = false;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        const char c = text[i];
        if (c == '.') {
            seenPoint = true;
            continue;
        }
        if (!significant) {
            if (c == '0') {
                if (seenPoint) {
                    --position;
                }
                continue;
            }
            significant = true;
        }
        if (!seenPoint) {
            ++position;
        }
    }
    if (!significant) {
        return std::numeric_limits<long long>::min();
    }
    long long exponent = 0;
    if (i < text.size()) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
            negative = text[i] == '-';
            ++i;
        }
        for (; i < text.size(); ++i) {
            exponent = std::min<long long>(exponent * 10 + (text[i] - '0'), 1'000'000'000);
        }
        if (negative) {
            exponent = -exponent;
        }
    }
    return position + exponent;
}

QString NumberDisplay(const Rep& rep) {
    const QString text = json_detail::CharactersOf(rep);
    const QByteArray latin1 = text.toLatin1();
    const std::string_view digits(latin1.constData(), static_cast<std::size_t>(latin1.size()));
    const char* first = digits.data();
    const char* last = digits.data() + digits.size();

    if (digits.size() >= 12 && digits.find('.') == std::string_view::npos) {
        std::int64_t integer = 0;
        const auto [end, error] = std::from_chars(first, last, integer);
        if (error != std::errc() || end != last) {
            throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
        }
        return QString::number(integer);
    }

    double number = 0;
    const auto [end, error] = std::from_chars(first, last, number, std::chars_format::general);
    bool valid = end == last && (error == std::errc() || error == std::errc::result_out_of_range);
    if (valid && error == std::errc::result_out_of_range) {
        // Too small to hold reads as zero; too large to hold is no number.
        valid = DecimalMagnitude(digits) <= 0;
        number = 0;
    }
    if (!valid || !std::isfinite(number)) {
        throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    }
    if (number == 0) {
        number = 0;  // "-0" shows as 0
    }
    // Of the operator's locale only the decimal separator: its digits, minus
    // sign and group separator would show text the service never sent (an
    // identifier -1234567 with a U+2212 minus, "." groups, or other digits).
    QString shown = QLocale::c().toString(number, 'g', 15);
    const QString separator = QLocale().decimalPoint();
    if (separator != QLatin1String(".")) {
        shown.replace(u'.', separator);
    }
    return shown;
}

}  // namespace

TJSONValue::~TJSONValue() {
    if (json_detail::UsesArena(rep_) && rep_.payload.stored.owner != nullptr) {
        rep_.payload.stored.owner->Release();
    }
}

QAnyStringView TJSONValue::Characters() const noexcept {
    if (!IsString() || !json_detail::HasCharacters(rep_)) {
        return QAnyStringView();
    }
    if (json_detail::IsNarrow(rep_)) {
        const std::string_view narrow = json_detail::NarrowOf(rep_);
        return QLatin1StringView(narrow.data(), static_cast<qsizetype>(narrow.size()));
    }
    return json_detail::WideOf(rep_);
}

QString TJSONValue::Value() const {
    switch (rep_.kind) {
        case TJSONKind::String:
            return json_detail::CharactersOf(rep_);
        case TJSONKind::Number:
            return NumberDisplay(rep_);
        case TJSONKind::True:
            return QStringLiteral("true");
        case TJSONKind::False:
            return QStringLiteral("false");
        case TJSONKind::Null:
            return QStringLiteral("null");
        case TJSONKind::Object:
        case TJSONKind::Array:
            break;
    }
    return QString();
}

// ---------------------------------------------------------------------------
// Compact text

namespace {

template <typename Char, typename Append>
void AppendEscapedRuns(const Char* chars, std::size_t count, Append append, QString& out) {
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (chars[i] == Char('"')) {
            append(chars + runStart, i - runStart);
            out += QLatin1StringView("\\\"");
            runStart = i + 1;
        }
    }
    append(chars + runStart, count - runStart);
}

void AppendQuoted(const Rep& rep, QString& out) {
    out += QLatin1Char('"');
    if (json_detail::IsNarrow(rep)) {
        const std::string_view narrow = json_detail::NarrowOf(rep);
        AppendEscapedRuns(
            narrow.data(), narrow.size(),
            [&out](const char* run, std::size_t n) {
                out += QLatin1StringView(run, static_cast<qsizetype>(n));
            },
            out);
    } else if (json_detail::HasCharacters(rep)) {
        const QStringView wide = json_detail::WideOf(rep);
        AppendEscapedRuns(
            wide.utf16(), static_cast<std::size_t>(wide.size()),
            [&out](const char16_t* run, std::size_t n) {
                out += QStringView(run, static_cast<qsizetype>(n));
            },
            out);
    }
    out += QLatin1Char('"');
}

// Recursion is bounded by the reader's depth limit: every tree comes from a
// parse or a copy of one.
void AppendCompact(const Rep& rep, QString& out) {
    switch (rep.kind) {
        case TJSONKind::Object: {
            out += QLatin1Char('{');
            for (std::uint32_t i = 0; i < rep.count; ++i) {
                if (i != 0) {
                    out += QLatin1Char(',');
                }
                const TJSONPair* pair = Access::Member(rep, i);
                AppendQuoted(Access::RepOf(*pair->JsonString()), out);
                out += QLatin1Char(':');
                AppendCompact(Access::RepOf(*pair->JsonValue()), out);
            }
            out += QLatin1Char('}');
            return;
        }
        case TJSONKind::Array:
            out += QLatin1Char('[');
            for (std::uint32_t i = 0; i < rep.count; ++i) {
                if (i != 0) {
                    out += QLatin1Char(',');
                }
                AppendCompact(Access::RepOf(*Access::Element(rep, i)), out);
            }
            out += QLatin1Char(']');
            return;
        case TJSONKind::String:
            AppendQuoted(rep, out);
            return;
        case TJSONKind::Number:
            if (json_detail::IsNarrow(rep)) {
                const std::string_view narrow = json_detail::NarrowOf(rep);
                out += QLatin1StringView(narrow.data(), static_cast<qsizetype>(narrow.size()));
            } else {
                out += json_detail::CharactersOf(rep);
            }
            return;
        case TJSONKind::True:
            out += QLatin1StringView("true");
            return;
        case TJSONKind::False:
            out += QLatin1StringView("false");
            return;
        case TJSONKind::Null:
            out += QLatin1StringView("null");
            return;
    }
}

}  // namespace

QString TJSONValue::ToString() const {
    QString out;
    AppendCompact(rep_, out);
    return out;
}

// ---------------------------------------------------------------------------
// Lookup

namespace {

const TJSONValue* FindMember(const Rep& object, QStringView name) noexcept {
    for (std::uint32_t i = 0; i < object.count; ++i) {
        const TJSONPair* pair = Access::Member(object, i);
        if (json_detail::EqualCharacters(Access::RepOf(*pair->JsonString()), name)) {
            return pair->JsonValue();
        }
    }
    return nullptr;
}

// An optional sign and decimal digits; false for anything else. Values far
// outside any array come back as -1, which no array holds.
bool ParseIndex(QStringView text, qint64& index) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            return false;
        }
        value = std::min<qint64>(value * 10 + (c - u'0'), qint64{1} << 40);
    }
    index = negative ? -value : value;
    return true;
}

const TJSONValue* ApplyPiece(const TJSONValue* value, QStringView piece) {
    qsizetype pos = 0;
    while (pos < piece.size() && value != nullptr) {
        const Rep& rep = Access::RepOf(*value);
        if (piece[pos] == u'[') {
            const qsizetype close = piece.indexOf(u']', pos + 1);
            qint64 index = 0;
            if (close < 0 || !ParseIndex(piece.sliced(pos + 1, close - pos - 1), index)) {
                return nullptr;
            }
            if (rep.kind != TJSONKind::Array || index < 0 || index >= rep.count) {
                return nullptr;
            }
            value = Access::Element(rep, static_cast<std::size_t>(index));
            pos = close + 1;
        } else {
            qsizetype next = piece.indexOf(u'[', pos);
            if (next < 0) {
                next = piece.size();
            }
            if (rep.kind != TJSONKind::Object) {
                return nullptr;
            }
            value = FindMember(rep, piece.sliced(pos, next - pos));
            pos = next;
        }
    }
    return value;
}

}  // namespace

const TJSONValue* TJSONValue::GetValueByPath(const QString& path) const {
    const QStringView all(path);
    const TJSONValue* value = this;
    qsizetype start = 0;
    while (value != nullptr && start < all.size()) {
        qsizetype dot = all.indexOf(u'.', start);
        if (dot < 0) {
            dot = all.size();
        }
        value = ApplyPiece(value, all.sliced(start, dot - start));
        start = dot + 1;
    }
    return value;
}

QString TJSONPair::Name() const {
    return json_detail::CharactersOf(Access::RepOf(*name_));
}

const TJSONValue* TJSONPair::JsonValue() const noexcept {
    return std::launder(reinterpret_cast<const TJSONValue*>(value_));
}

const TJSONPair* TJSONObject::Pair(int i) const noexcept {
    if (i < 0 || static_cast<std::uint32_t>(i) >= rep_.count) {
        return nullptr;
    }
    return Access::Member(rep_, static_cast<std::size_t>(i));
}

std::span<const TJSONPair> TJSONObject::Pairs() const noexcept {
    if (rep_.count == 0) {
        return {};
    }
    return {Access::Member(rep_, 0), rep_.count};
}

const TJSONValue* TJSONObject::GetValue(const QString& name) const noexcept {
    return FindMember(rep_, name);
}

const TJSONValue* TJSONArray::Item(int i) const noexcept {
    if (i < 0 || static_cast<std::uint32_t>(i) >= rep_.count) {
        return nullptr;
    }
    return Access::Element(rep_, static_cast<std::size_t>(i));
}

// ---------------------------------------------------------------------------
// Deep copy and detaching

namespace {

class Copier {
  public:
    explicit Copier(json_detail::Arena& arena) : arena_(arena) {}

    // Recursion is bounded by the reader's depth limit, as in AppendCompact.
    Rep Copy(const Rep& from) {
        Rep to = from;
        switch (from.form) {
            case Form::None:
            case Form::Inline8:
            case Form::Inline16:
                return to;
            case Form::Arena8:
                to.payload.stored.data = CopyBytes(from.payload.stored.data, from.count, 1);
                break;
            case Form::Arena16:
                to.payload.stored.data =
                    CopyBytes(from.payload.stored.data, std::size_t{from.count} * 2, 2);
                break;
            case Form::Shared:
                to.payload.stored.data =
                    arena_.Keep(*static_cast<const QString*>(from.payload.stored.data));
                break;
            case Form::Block:
                to.payload.stored.data =
                    from.kind == TJSONKind::Array ? CopyElements(from) : CopyMembers(from);
                break;
        }
        to.payload.stored.owner = nullptr;
        return to;
    }

  private:
    const void* CopyBytes(const void* from, std::size_t bytes, std::size_t align) {
        void* to = arena_.Allocate(bytes, align);
        std::memcpy(to, from, bytes);
        return to;
    }

    const void* CopyElements(const Rep& from) {
        auto* cells = static_cast<json_detail::Slot*>(
            arena_.Allocate(sizeof(json_detail::Slot) * from.count, alignof(json_detail::Slot)));
        for (std::uint32_t i = 0; i < from.count; ++i) {
            Access::Construct(&cells[i], Copy(Access::RepOf(*Access::Element(from, i))));
        }
        return cells;
    }

    const void* CopyMembers(const Rep& from) {
        auto* pairs = static_cast<unsigned char*>(
            arena_.Allocate(sizeof(TJSONPair) * from.count, alignof(TJSONPair)));
        for (std::uint32_t i = 0; i < from.count; ++i) {
            const TJSONPair* pair = Access::Member(from, i);
            Access::ConstructPair(pairs + sizeof(TJSONPair) * i, CopyName(pair->JsonString()),
                                  Copy(Access::RepOf(*pair->JsonValue())));
        }
        return pairs;
    }

    // Names shared in the source stay shared in the copy.
    const TJSONString* CopyName(const TJSONString* from) {
        auto [at, fresh] = names_.try_emplace(from, nullptr);
        if (fresh) {
            void* where = arena_.Allocate(sizeof(json_detail::Slot), alignof(json_detail::Slot));
            at->second = static_cast<const TJSONString*>(
                Access::Construct(where, Copy(Access::RepOf(*from))));
        }
        return at->second;
    }

    json_detail::Arena& arena_;
    std::unordered_map<const TJSONString*, const TJSONString*> names_;
};

}  // namespace

std::shared_ptr<const void> TJSONValue::Storage() const {
    if (!json_detail::UsesArena(rep_) || rep_.payload.stored.owner == nullptr) {
        return nullptr;
    }
    json_detail::Arena* arena = rep_.payload.stored.owner;
    arena->AddRef();
    // The deleter runs even when the owner cannot be made.
    return std::shared_ptr<const void>(arena, [](const void* held) {
        static_cast<json_detail::Arena*>(const_cast<void*>(held))->Release();
    });
}

std::unique_ptr<TJSONValue> TJSONValue::Clone() const {
    const bool inArena = json_detail::UsesArena(rep_);
    if (!inArena || rep_.payload.stored.owner != nullptr) {
        return Access::MakeTop(rep_, inArena ? rep_.payload.stored.owner : nullptr);
    }
    json_detail::ArenaHold arena(std::size_t{4} << 10);
    Copier copier(*arena);
    return Access::MakeTop(copier.Copy(rep_), arena.get());
}

std::unique_ptr<TJSONValue> DetachValueByPath(std::unique_ptr<TJSONValue> root,
                                              const QString& path) {
    if (!root) {
        return nullptr;
    }
    const TJSONValue* found = root->GetValueByPath(path);
    if (found == nullptr) {
        return nullptr;
    }
    if (found == root.get()) {
        return root;
    }
    // found lies inside root, so root is a container holding a share of the
    // arena; the detached value takes its own share before root goes.
    return Access::MakeTop(Access::RepOf(*found), Access::RepOf(*root).payload.stored.owner);
}
