#include "form_reaction.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

FormReaction reactionTo(AccountFormController &form, const std::function<void()> &action)
{
    QSignalSpy toasts(&form, &AccountFormController::toastShown);
    QSignalSpy busy(&form, &AccountFormController::busyChanged);
    // The login screen's code request is out apart from `busy` (its `sending`).
    const bool hasSending = form.metaObject()->indexOfProperty("sending") >= 0;
    std::unique_ptr<QSignalSpy> sending;
    if (hasSending)
        sending = std::make_unique<QSignalSpy>(&form, SIGNAL(sendingChanged()));
    const auto out = [&] { return form.busy() || (hasSending && form.property("sending").toBool()); };
    action();
    // A request the action puts off by a zero-length timer has gone out after one turn.
    QCoreApplication::processEvents();
    FormReaction shown;
    shown.asked = out() || busy.count() > 0 || (sending && sending->count() > 0);
    if (!QTest::qWaitFor([&] { return !out(); }, 15000))
        qWarning("the request did not end");
    if (!toasts.isEmpty()) {
        shown.text = toasts.last().at(0).toString();
        shown.durationMs = toasts.last().at(1).toInt();
    }
    return shown;
}
