// The default widths of a grid's columns for one cell font and one title
// font, each font measured once; the grid keeps it while its fonts stay. A
// title's own width counts only when it is wider than its column's digits;
// a bound from its length settles that for most titles, and only the
// others are measured.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QString>

#include "platform/widgets/Latin1Chars.h"

class TField;

class TColumnWidthRule {
  public:
    TColumnWidthRule(const QFont& cells, const QFont& titles);

    bool MeasuresFor(const QFont& cells, const QFont& titles) const;

    // A field's initial width: DisplayWidth digit widths of the grid's font
    // plus 4 (display width x (w - o) + o + 4, with o = 0: scalable fonts
    // have no overhang), or the title's width plus 4 when that is wider.
    int Of(const TField& field) const;

  private:
    // Titles whose widths are kept; past this many the kept ones are
    // dropped and measured again as they come.
    static constexpr qsizetype kTitlesKept = 1024;

    int TitleWidth(const QString& title) const;
    bool MayBeWiderThan(const QString& title, int width) const;

    QFont cells_;
    QFont titleFont_;
    int digit_;
    QFontMetrics titles_;
    qreal widest_;
    mutable TLatin1Chars titleChars_;
    mutable QHash<QString, int> titleWidths_;
};
