/*
 * Holds the search screen's state and turns typed text or a tapped word into a push of the results
 * route. The history shown is a copy of the user's stored list: readHistory() refreshes it at
 * construction, whenever the user object signals a change, and after a search.
 * switchSearchResultPage() takes its text as given, so filterInput() has to run before it.
 */
#include "search_page_controller.h"

#include "input_filter.h"
#include "route_manager.h"
#include "toast.h"
#include "user.h"
#include "user_manager.h"

#include <QTextBoundaryFinder>

SearchPageController::SearchPageController(QObject *parent) : QObject(parent)
{
    readHistory();
    connect(UserManager::instance()->user(), &User::historySearchListChanged, this, &SearchPageController::readHistory);
}

void SearchPageController::readHistory()
{
    QStringList history = UserManager::instance()->user()->historySearchList();
    // Empty entries are dropped before comparing, so a stored list that differs only by them
    // causes no signal.
    history.removeAll(QString());
    if (history == m_history)
        return;
    m_history = history;
    emit historyChanged();
}

void SearchPageController::setCurrentText(const QString &text)
{
    if (m_currentText == text)
        return;
    m_currentText = text;
    emit currentTextChanged();
}

QStringList SearchPageController::popularWords()
{
    // Twelve models of the catalogue, then ten styles.
    return {QStringLiteral("宋芊芊"), QStringLiteral("张甜甜"), QStringLiteral("姜慕青"), QStringLiteral("许南栀"),
            QStringLiteral("陈思彤"), QStringLiteral("苏小雨"), QStringLiteral("许安琪"), QStringLiteral("姜诗涵"),
            QStringLiteral("郑一诺"), QStringLiteral("苏诗涵"), QStringLiteral("沈语嫣"), QStringLiteral("叶芷若"),
            QStringLiteral("私房"), QStringLiteral("旗袍"), QStringLiteral("校园"), QStringLiteral("海边"),
            QStringLiteral("复古"), QStringLiteral("温泉"), QStringLiteral("薄纱"), QStringLiteral("白衬衫"),
            QStringLiteral("酒店"), QStringLiteral("毛衣")};
}

QString SearchPageController::filterInput(const QString &text)
{
    // 20 characters, not UTF-16 units: an emoji is never cut in half (a lone surrogate would
    // reach the history and the request). Nor is a character that several code points make
    // (a flag, an emoji with its skin tone): the cut moves back to where it begins.
    QString cut = InputFilter::limit(text, kMaxInput);
    if (cut.size() < text.size()) {
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        // With 19 letters and then a flag, the limit keeps 21 units and ends between the flag's
        // two code points; the previous boundary is 19, so the whole flag goes.
        graphemes.setPosition(cut.size());
        if (!graphemes.isAtBoundary()) {
            const qsizetype start = graphemes.toPreviousBoundary();
            // A start of 0 means the first character alone exceeds the limit; the cut is then
            // kept, since truncating would empty the field.
            if (start > 0)
                cut.truncate(start);
        }
    }
    QString out;
    out.reserve(cut.size());
    for (const QChar c : cut) {
        if (!c.isSpace())
            out.append(c);
    }
    return out;
}

bool SearchPageController::switchSearchResultPage(const QString &text)
{
    if (text.isEmpty()) {
        Toast::instance()->show(QStringLiteral("查询内容不能为空"));
        return false;
    }
    // size() counts UTF-16 units, so one emoji stored as a surrogate pair passes.
    if (text.size() < 2) {
        Toast::instance()->show(QStringLiteral("查询字符数不能小于2个"));
        return false;
    }
    if (!UserManager::instance()->user()->historySearchList().contains(text))
        UserManager::instance()->addHistorySearch(text);
    // Does nothing if the change signal has already refreshed the copy.
    readHistory();
    RouteManager::instance()->push(QStringLiteral("/SearchResultPage"), QVariantMap{{"text", text}});
    return true;
}

void SearchPageController::openWord(const QString &word)
{
    RouteManager::instance()->push(QStringLiteral("/SearchResultPage"), QVariantMap{{"text", word}});
}

void SearchPageController::clearSearchHistory()
{
    // The copy is emptied first, so a readHistory() triggered by the stored list being cleared
    // finds no difference and does not signal again.
    m_history.clear();
    emit historyChanged();
    UserManager::instance()->clearHistorySearch();
}
