/*
 * Runs one action on an account form and gathers its last toast, with both spies attached
 * beforehand so that signals emitted during the action are caught.
 */
#include "form_reaction.h"

#include <QSignalSpy>
#include <QTest>

FormReaction reactionTo(AccountFormController &form, const std::function<void()> &action)
{
    QSignalSpy toasts(&form, &AccountFormController::toastShown);
    QSignalSpy busy(&form, &AccountFormController::busyChanged);
    action();
    FormReaction shown;
    // A change already signalled counts even if the form is idle again.
    shown.asked = form.busy() || busy.count() > 0;
    if (!QTest::qWaitFor([&] { return !form.busy(); }, 15000))
        qWarning("the request did not end");
    if (!toasts.isEmpty()) {
        shown.text = toasts.last().at(0).toString();
        shown.durationMs = toasts.last().at(1).toInt();
    }
    return shown;
}
