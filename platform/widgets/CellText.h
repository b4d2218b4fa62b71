// The text of a grid cell or column title: drawn from 2 pixels inside the
// left border, centred vertically on one line, and cut off at the right.
#pragma once

#include <QFont>
#include <QHash>
#include <QRect>
#include <QString>

#include <optional>

#include "platform/widgets/Latin1Chars.h"

class QPaintDevice;
class QPainter;

// Where a cell's text goes; what does not fit is cut off.
QRect CellTextRect(const QRect& cell);

// Whether the cell cuts its text off (the tooltip shows the whole text then).
bool CellTextIsCut(const QString& text, const QFont& font, const QRect& cell);

// Draws cell texts with the painter's font and pen. It gives the pixels of
// QPainter::drawText(CellTextRect(cell), flags, text) clipped to the cell,
// cheaper for most texts: keep one per view, it remembers the last font's
// measures.
class TCellText {
  public:
    void Draw(QPainter* painter, const QRect& cell, const QString& text);

  private:
    struct TLine {
        qreal ascent;
        qreal descent;
    };
    static constexpr qsizetype kLinesKept = 4096;

    bool DrawPlain(QPainter* painter, const QRect& area, const QString& text);
    std::optional<TLine> LineOf(char32_t code);
    void Measure(const QFont& font, QPaintDevice* device);

    QFont font_;
    // The device being painted on, only while drawing one text.
    QPaintDevice* device_ = nullptr;
    int dpiX_ = 0;
    int dpiY_ = 0;
    qreal ascent_ = 0;
    qreal descent_ = 0;
    qreal em_ = 0;
    // The last font's characters, on the device it was last drawn on.
    std::optional<TLatin1Chars> chars_;
    QHash<char32_t, std::optional<TLine>> lines_;
};
