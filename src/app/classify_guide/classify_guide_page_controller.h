#pragma once
// The category guide's filter: the text last submitted and how many category names it matches.
// The filter is a regular expression matched anywhere in a name without regard to letter
// case; a text that is not a valid expression is matched as plain text instead, so any input
// keeps the screen usable.

#include <QObject>
#include <QRegularExpression>
#include <qqmlintegration.h>

class ClassifyGuidePageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString filterText READ filterText NOTIFY filterChanged)
    Q_PROPERTY(int matchCount READ matchCount NOTIFY filterChanged)

public:
    static constexpr int kToastDelayMs = 200;
    static constexpr int kToastMs = 3000;

    explicit ClassifyGuidePageController(QObject *parent = nullptr);

    QString filterText() const { return m_filterText; }
    int matchCount() const { return m_matchCount; }

    // Whether `name` matches the current filter (never with an empty filter).
    Q_INVOKABLE bool searchMatch(const QString &name) const;
    // The submit action: takes the filter, counts the matches over every group and, 200 ms
    // later, shows the toast with the count.
    Q_INVOKABLE void submitSearch(const QString &text);
    // The toast text for a filter and its number of matches.
    static QString resultMessage(const QString &text, int count);
    // A category tile was tapped.
    Q_INVOKABLE void openCategory(int type, const QString &typeName);

signals:
    void filterChanged();

private:
    QString m_filterText;
    QRegularExpression m_pattern;
    int m_matchCount = 0;
};
