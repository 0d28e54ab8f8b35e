#pragma once
// The loading screen's restore of the remembered login: runs UserManager::restoreLogin and
// tells the screen what to show and where to go.
//
//   UserManager::instance()->loadHistories();          // before the login, every run
//   setStatusText("获取用户信息");
//   AutoLoginStep::run(this, [this](const AutoLoginStep::Outcome &o) {
//       switch (o.next) {
//       case AutoLoginStep::Continue: offerImageServers(); break;     // signed in or nobody
//       case AutoLoginStep::LeftForLogin: finish(); break;           // toast shown, login screen pushed
//       case AutoLoginStep::Failed: fail(o.error); break;            // "Error: " + o.error
//       }
//   });

#include "user_manager.h"

#include <QObject>
#include <QString>
#include <functional>

class AutoLoginStep
{
public:
    enum Next {
        Continue,     // go on with the sequence (the image-server choice)
        LeftForLogin, // the sequence ends here: the login screen replaces everything
        Failed        // the sequence ends with the error line
    };

    struct Outcome {
        Next next = Continue;
        QString toast;      // shown when not empty
        int toastMs = 0;
        QString route;      // pushed removing every other route when not empty
        QString error;      // for Failed
        UserManager::RestoreResult result = UserManager::NotSignedIn;
    };

    // What the screen does for a restore result; no side effects.
    static Outcome decide(const UserManager::RestoreOutcome &restored);

    // Restores the login, shows the toast, navigates, then reports the outcome (skipped when
    // `context` was destroyed meanwhile).
    static void run(QObject *context, std::function<void(const Outcome &)> done);

    AutoLoginStep() = delete;
};
