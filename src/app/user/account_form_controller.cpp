/*
 * Counts the requests in flight so that busyChanged fires only for the first start and the last
 * end, and shows and announces toasts.
 */
#include "account_form_controller.h"

#include "toast.h"

void AccountFormController::toast(const QString &text, int durationMs)
{
    Toast::instance()->show(text, durationMs);
    emit toastShown(text, durationMs);
}

void AccountFormController::beginRequest()
{
    if (m_busy++ == 0)
        emit busyChanged();
}

void AccountFormController::endRequest()
{
    if (m_busy > 0 && --m_busy == 0)
        emit busyChanged();
}
