// The painter's state for a scope: what a drawing step changes (pen, font,
// clip, transform) is undone when the step ends, however it ends.
#pragma once

#include <QPainter>
#include <QScopeGuard>

[[nodiscard]] inline auto SavedPainterState(QPainter* painter) {
    painter->save();
    return qScopeGuard([painter] { painter->restore(); });
}
