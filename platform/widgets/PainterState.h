// Painting helpers the grid's parts share: the painter's state for a scope,
// and the colours a style option paints in.
#pragma once

#include <QPainter>
#include <QPalette>
#include <QScopeGuard>
#include <QStyleOption>

// What a drawing step changes (pen, font, clip, transform) is undone when
// the step ends, however it ends.
[[nodiscard]] inline auto SavedPainterState(QPainter* painter) {
    painter->save();
    return qScopeGuard([painter] { painter->restore(); });
}

// The colour group a style option paints in: disabled, or active or
// inactive with its window. Grid cells and header sections alike.
inline QPalette::ColorGroup ColorGroupOf(const QStyleOption& option) {
    if (!(option.state & QStyle::State_Enabled)) {
        return QPalette::Disabled;
    }
    return option.state & QStyle::State_Active ? QPalette::Normal : QPalette::Inactive;
}
