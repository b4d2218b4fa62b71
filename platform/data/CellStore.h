// The stored cells of a memory table: each cell a small record that points
// at its characters, the characters of all cells packed one after the other
// in chunks that never move. A text whose code units all fit a byte is kept
// one byte per unit. A million rows cost a few allocations, not one per cell.
#pragma once

#include <QAnyStringView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// One cell: null, or text kept in a TTextStore.
struct TCell {
    const void* data = nullptr;
    std::uint32_t size = 0;  // code units
    enum class TForm : std::uint8_t { Null, Latin1, Utf16 } form = TForm::Null;

    bool IsNull() const noexcept { return form == TForm::Null; }
    std::size_t Bytes() const noexcept {
        return form == TForm::Utf16 ? std::size_t{size} * 2 : form == TForm::Latin1 ? size : 0;
    }
    QString ToString() const;
};

// Characters of cells, appended and never moved until the store is cleared.
class TTextStore {
  public:
    TTextStore() = default;
    TTextStore(const TTextStore&) = delete;
    TTextStore& operator=(const TTextStore&) = delete;
    TTextStore(TTextStore&&) noexcept = default;
    TTextStore& operator=(TTextStore&&) noexcept = default;

    // A cell holding a copy of text (Latin-1 or UTF-16 as given; UTF-8 is
    // turned into UTF-16). Throws EDatabaseError for a text of 2^32 code
    // units or more.
    TCell Add(QAnyStringView text);
    // The cell's characters copied into this store.
    TCell Add(const TCell& cell);
    // A cell that points at Latin-1 or UTF-16 text kept by someone else.
    static TCell View(QAnyStringView text);

    // Bytes handed out since the last Clear.
    std::size_t Used() const noexcept { return used_; }
    void Clear() noexcept;

  private:
    template <typename Units>
    static TCell CellOf(Units text);
    void* Allocate(std::size_t bytes);

    std::vector<std::unique_ptr<char[]>> chunks_;
    char* cursor_ = nullptr;
    char* limit_ = nullptr;
    std::size_t nextChunk_ = 0;
    std::size_t used_ = 0;
};
