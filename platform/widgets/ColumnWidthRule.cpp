#include "platform/widgets/ColumnWidthRule.h"

#include <algorithm>

#include "platform/data/Field.h"

TColumnWidthRule::TColumnWidthRule(const QFont& cells, const QFont& titles)
    : cells_(cells),
      titleFont_(titles),
      digit_(QFontMetrics(cells).horizontalAdvance(QLatin1Char('0'))),
      titles_(titles),
      widest_(QFontMetricsF(titles).maxWidth()),
      titleChars_(QFontMetricsF(titles)) {}

bool TColumnWidthRule::MeasuresFor(const QFont& cells, const QFont& titles) const {
    return cells == cells_ && titles == titleFont_;
}

int TColumnWidthRule::Of(const TField& field) const {
    const int width = field.DisplayWidth() * digit_ + 4;
    const QString& title = field.DisplayLabel();
    if (!MayBeWiderThan(title, width)) {
        return width;
    }
    return std::max(width, TitleWidth(title) + 4);
}

// A table opened again shows the same titles: each is measured once.
int TColumnWidthRule::TitleWidth(const QString& title) const {
    if (const auto known = titleWidths_.constFind(title); known != titleWidths_.constEnd()) {
        return known.value();
    }
    if (titleWidths_.size() >= kTitlesKept) {
        titleWidths_.clear();
    }
    return titleWidths_.insert(title, titles_.horizontalAdvance(title)).value();
}

// A character of the title font advances at most its widest character; a
// pixel each for rounding and one more widest character for kerning keep
// the bound safe. Other characters are drawn from fallback fonts with
// measures of their own, and controls lay out in their own ways: a title
// holding one is measured.
bool TColumnWidthRule::MayBeWiderThan(const QString& title, int width) const {
    const qreal bound = static_cast<qreal>(title.size()) * (widest_ + 1) + widest_ + 4;
    if (bound > width) {
        return true;
    }
    return std::any_of(title.cbegin(), title.cend(), [this](QChar c) {
        return c.unicode() >= TLatin1Chars::kCount || !titleChars_.Plain(c.unicode());
    });
}
