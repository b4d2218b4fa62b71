// Points the windows under test at a peer of the test's own, and sends the
// frame's error boxes to the test, for as long as the returned guard lives.
#pragma once

#include <QScopeGuard>
#include <QString>

#include <functional>
#include <utility>

#include "app/Application.h"
#include "service/JobService.h"

using TServiceRedirect = QScopeGuard<std::function<void()>>;

// The service host becomes host, and onErrorBox gets what the error box would
// show (an empty hook: the real box); both are put back when the guard goes.
[[nodiscard]] inline TServiceRedirect RedirectService(const QString& host,
                                                      Application::ErrorBoxHook onErrorBox) {
    const QString previousHost = TJobService::Host();
    TJobService::SetHost(host);
    Application::ErrorBoxHook previousHook =
        Application::Instance()->SetErrorBoxHook(std::move(onErrorBox));
    return TServiceRedirect([previousHost, previousHook = std::move(previousHook)] {
        Application::Instance()->SetErrorBoxHook(previousHook);
        TJobService::SetHost(previousHost);
    });
}
