#pragma once
// What an account form showed in answer to one action, waited for until every request the
// action started has been answered.

#include "account_form_controller.h"

#include <QString>
#include <functional>

struct FormReaction {
    QString text;       // the last message, "" when none
    int durationMs = 0;
    bool asked = false; // a request went out
};

FormReaction reactionTo(AccountFormController &form, const std::function<void()> &action);
