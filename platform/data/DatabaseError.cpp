/*
 * Throws EDatabaseError, putting the component's object name before the message when it has one.
 */
#include "platform/data/DatabaseError.h"

#include <QObject>

void DatabaseError(const QString& message, const QObject* component) {
    if (component && !component->objectName().isEmpty()) {
        throw EDatabaseError(component->objectName() + QStringLiteral(": ") + message);
    }
    throw EDatabaseError(message);
}
