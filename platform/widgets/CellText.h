// The text of a grid cell or column title: drawn from 2 pixels inside the
// left border, centred vertically on one line, and cut off at the right.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include <array>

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
    static constexpr char16_t kMeasured = 256;

    bool DrawLatin1(QPainter* painter, const QRect& area, const QString& text);
    void Measure(const QFont& font);

    QFont font_;
    bool measured_ = false;
    qreal ascent_ = 0;
    qreal descent_ = 0;
    qreal em_ = 0;
    std::array<qreal, kMeasured> advance_{};
    std::array<bool, kMeasured> drawable_{};
};
