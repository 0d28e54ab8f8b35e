/*
 * Keeps the title in step with the options and the selected value: both setters end in
 * initTitle(), while the open flag changes separately.
 */
#include "select_widget_state.h"

void SelectWidgetState::setItems(const QVariantList &items)
{
    m_items = items;
    emit itemsChanged();
    initTitle();
}

void SelectWidgetState::setSelectedValue(const QString &value)
{
    if (m_selectedValue == value)
        return;
    m_selectedValue = value;
    emit selectedValueChanged();
    initTitle();
}

void SelectWidgetState::initTitle()
{
    QString title = QStringLiteral("请选择");
    if (!m_items.isEmpty()) {
        title = m_items.first().toMap().value(QStringLiteral("label")).toString();
        // A selected value that matches no option leaves the first option's label in place, so the
        // title can differ from selectedValue.
        if (!m_selectedValue.isEmpty()) {
            for (const QVariant &item : std::as_const(m_items)) {
                const QVariantMap option = item.toMap();
                if (option.value(QStringLiteral("value")).toString() == m_selectedValue) {
                    title = option.value(QStringLiteral("label")).toString();
                    break;
                }
            }
        }
    }
    if (title != m_title) {
        m_title = title;
        emit titleChanged();
    }
}

void SelectWidgetState::setOpen(bool open)
{
    if (m_open == open)
        return;
    m_open = open;
    emit openChanged();
}

void SelectWidgetState::toggle()
{
    setOpen(!m_open);
}

QString SelectWidgetState::choose(const QString &value)
{
    // The value is not checked against the options. toggle() flips the flag, so the menu must be
    // open here; a closed one would open.
    setSelectedValue(value);
    toggle();
    return value;
}

void SelectWidgetState::dismiss()
{
    setOpen(false);
}
