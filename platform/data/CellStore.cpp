/*
 * Keeps the characters of table cells in large chunks and describes each text by a small cell of
 * pointer, length and form. Add copies the characters in, so its cells are good until Clear; View
 * points at the caller's own characters, which must outlive the cell. Latin-1 text stays at one
 * byte a character, while UTF-8 is stored as UTF-16.
 */
#include "platform/data/CellStore.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

#include "platform/data/DatabaseError.h"

namespace {

// Chunks grow from a few KiB (a table of a few rows) to this size.
constexpr std::size_t kFirstChunk = std::size_t{4} << 10;
constexpr std::size_t kLargestChunk = std::size_t{1} << 20;

}  // namespace

QString TCell::ToString() const {
    switch (form) {
        case TForm::Latin1:
            return QString::fromLatin1(static_cast<const char*>(data),
                                       static_cast<qsizetype>(size));
        case TForm::Utf16:
            return QString(static_cast<const QChar*>(data), static_cast<qsizetype>(size));
        case TForm::Null:
            break;
    }
    return QString();
}

void* TTextStore::Allocate(std::size_t bytes) {
    // UTF-16 text needs an even address.
    const auto at = (reinterpret_cast<std::uintptr_t>(cursor_) + 1) & ~std::uintptr_t{1};
    // An odd cursor of 101 is rounded up to 102; the skipped byte is not counted in used_.
    if (cursor_ == nullptr || at + bytes > reinterpret_cast<std::uintptr_t>(limit_)) {
        // From 0 the sizes run 4 KiB, 8 KiB, 16 KiB and so on up to 1 MiB. A longer text gets a
        // chunk of exactly its size, and what was left of the previous chunk stays unused.
        nextChunk_ = std::clamp(nextChunk_ * 2, kFirstChunk, kLargestChunk);
        const std::size_t size = std::max(nextChunk_, bytes);
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        cursor_ = chunks_.back().get() + bytes;
        limit_ = chunks_.back().get() + size;
        used_ += bytes;
        return chunks_.back().get();
    }
    cursor_ = reinterpret_cast<char*>(at + bytes);
    used_ += bytes;
    return reinterpret_cast<void*>(at);
}

TCell TTextStore::Add(QAnyStringView text) {
    return text.visit([this](auto view) {
        if constexpr (std::is_same_v<decltype(view), QUtf8StringView>) {
            // The converted string is a temporary that lives just long enough for Add to copy it.
            return Add(CellOf(QStringView(view.toString())));
        } else {
            return Add(CellOf(view));
        }
    });
}

TCell TTextStore::View(QAnyStringView text) {
    return text.visit([](auto view) {
        if constexpr (std::is_same_v<decltype(view), QUtf8StringView>) {
            // Not UTF-16 anywhere: only a copy can show it.
            DatabaseError(QStringLiteral("UTF-8 text cannot be shown in place"));
            return TCell{};
        } else {
            return CellOf(view);
        }
    });
}

template <typename Units>
TCell TTextStore::CellOf(Units text) {
    if (static_cast<std::size_t>(text.size()) > std::numeric_limits<std::uint32_t>::max()) {
        DatabaseError(
            QStringLiteral("Text of %1 characters is too long for a field").arg(text.size()));
    }
    TCell cell;
    cell.size = static_cast<std::uint32_t>(text.size());
    cell.form =
        std::is_same_v<Units, QLatin1StringView> ? TCell::TForm::Latin1 : TCell::TForm::Utf16;
    // Empty text points at a literal instead of null, so ToString gives an empty string, distinct
    // from the null string of a null cell.
    cell.data = cell.size == 0 ? "" : static_cast<const void*>(text.data());
    return cell;
}

TCell TTextStore::Add(const TCell& cell) {
    const std::size_t bytes = cell.Bytes();
    if (bytes == 0) {
        return cell;
    }
    TCell copy = cell;
    void* to = Allocate(bytes);
    std::memcpy(to, cell.data, bytes);
    copy.data = to;
    return copy;
}

// Cells that Add returned for non-empty text dangle after this.
void TTextStore::Clear() noexcept {
    chunks_.clear();
    chunks_.shrink_to_fit();
    cursor_ = limit_ = nullptr;
    nextChunk_ = 0;
    used_ = 0;
}
