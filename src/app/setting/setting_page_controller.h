#pragma once
// The settings page's five rows: label, options and current value of each, and what a choice does.

#include <QObject>
#include <QVariantList>
#include <qqmlintegration.h>

class SettingPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Each row: {"label", "key", "options": [{"label", "value"}], "value"}; made once per page.
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)

public:
    explicit SettingPageController(QObject *parent = nullptr);

    QVariantList rows() const { return m_rows; }
    // A choice in row `row`: parse the value text into the setting, store it under its key,
    // and re-theme for brightness and colour. Returns false for a text that is no option.
    Q_INVOKABLE bool choose(int row, const QString &valueText);

private:
    QVariantList m_rows;
};
