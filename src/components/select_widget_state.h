#pragma once
// The state of a drop-down selector: its options (MenuItem: label + value text), the selected
// value, the shown label and whether its menu is open.

#include <QObject>
#include <QVariantList>
#include <qqmlintegration.h>

class SelectWidgetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Each option is a map {"label": text, "value": text}.
    Q_PROPERTY(QVariantList items READ items WRITE setItems NOTIFY itemsChanged)
    Q_PROPERTY(QString selectedValue READ selectedValue WRITE setSelectedValue NOTIFY selectedValueChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(bool open READ open NOTIFY openChanged)

public:
    explicit SelectWidgetState(QObject *parent = nullptr) : QObject(parent) {}

    QVariantList items() const { return m_items; }
    void setItems(const QVariantList &items);
    QString selectedValue() const { return m_selectedValue; }
    void setSelectedValue(const QString &value);
    QString title() const { return m_title; }
    bool open() const { return m_open; }

    // The shown label: the first option with the selected value, else the first option, else "请选择".
    Q_INVOKABLE void initTitle();
    Q_INVOKABLE void toggle();
    // A choice from the menu: selects it and closes the menu. Returns the chosen value.
    Q_INVOKABLE QString choose(const QString &value);
    // The menu went away without a choice.
    Q_INVOKABLE void dismiss();

signals:
    void itemsChanged();
    void selectedValueChanged();
    void titleChanged();
    void openChanged();

private:
    void setOpen(bool open);

    QVariantList m_items;
    QString m_selectedValue;
    QString m_title = QStringLiteral("请选择");
    bool m_open = false;
};
