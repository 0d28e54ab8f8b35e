#pragma once
// What the account forms share: their messages (toasts; a new one replaces the one showing),
// the busy flag while a request is out, and the typed fields with their filters.
//
// A form's action does nothing while its own request is out (`busy`). The disabled button is
// not the only way to start one: Enter in a field runs the action too, so every action checks
// `busy` itself before anything else, and a second Enter neither repeats the request nor
// shows a message.

#include "input_filter.h"

#include <QObject>
#include <qqmlintegration.h>

class AccountFormController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Base of the account forms' controllers")
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit AccountFormController(QObject *parent = nullptr) : QObject(parent) {}

    bool busy() const { return m_busy > 0; }

    static constexpr int kShortToastMs = 1000;
    static constexpr int kLongToastMs = 3000;

    // The message of every failed request.
    static QString connectionFailedText() { return QStringLiteral("服务器连接失败..."); }

signals:
    void busyChanged();
    // Every message the form shows, as it shows it.
    void toastShown(const QString &text, int durationMs);

protected:
    void toast(const QString &text, int durationMs = kShortToastMs);
    // A request starts or ends; the form shows progress while any is out.
    void beginRequest();
    void endRequest();

    // Stores the typed text after its filters; tells the field whenever what it shows differs
    // from the stored value, so that a rejected character disappears from the field too.
    template <typename Signal>
    void edit(QString &field, const QString &typed, const InputFilter::Rule &rule, Signal changed)
    {
        const QString filtered = InputFilter::apply(typed, rule);
        if (filtered == field && filtered == typed)
            return;
        field = filtered;
        emit (static_cast<typename QtPrivate::FunctionPointer<Signal>::Object *>(this)->*changed)();
    }

    template <typename Signal>
    void set(QString &field, const QString &value, Signal changed)
    {
        if (field == value)
            return;
        field = value;
        emit (static_cast<typename QtPrivate::FunctionPointer<Signal>::Object *>(this)->*changed)();
    }

private:
    int m_busy = 0;
};
