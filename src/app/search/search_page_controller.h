#pragma once
// The search screen: the typed text with its input rules, the order choice, the search
// history and the popular searches.
//
// Input rules, applied to every change in this order: the text is cut to 20 characters (code
// points, never inside a character a person sees), then white space is removed. A search needs at least 2 characters (UTF-16 code units); it goes
// into the history only when the history does not hold it yet.

#include <QObject>
#include <QStringList>
#include <qqmlintegration.h>

class SearchPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString currentText READ currentText WRITE setCurrentText NOTIFY currentTextChanged)
    Q_PROPERTY(QStringList history READ history NOTIFY historyChanged)
    Q_PROPERTY(QStringList popularWords READ popularWords CONSTANT)

public:
    static constexpr int kMaxInput = 20;

    explicit SearchPageController(QObject *parent = nullptr);

    QString currentText() const { return m_currentText; }
    void setCurrentText(const QString &text);
    QStringList history() const { return m_history; }
    static QStringList popularWords();

    // The field's text after the input rules.
    Q_INVOKABLE static QString filterInput(const QString &text);
    // Checks the text, records it in the history and opens the results; false when refused.
    Q_INVOKABLE bool switchSearchResultPage(const QString &text);
    // A chip: opens the results for the word without checks and without the history.
    Q_INVOKABLE void openWord(const QString &word);
    Q_INVOKABLE void clearSearchHistory();

signals:
    void currentTextChanged();
    void historyChanged();

private:
    void readHistory();
    QString m_currentText;
    QStringList m_history;
};
