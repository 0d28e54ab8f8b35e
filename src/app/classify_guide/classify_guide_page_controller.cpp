/*
 * Applies the guide's search text to category names and opens the album screen of a tapped
 * category. submitSearch stores the text and its pattern first, because searchMatch reads both
 * while the matches are counted. filterChanged follows once text, pattern and count are all in
 * place.
 */
#include "classify_guide_page_controller.h"

#include "classify_guide_data.h"
#include "route_manager.h"
#include "toast.h"

#include <QPointer>
#include <QTimer>

ClassifyGuidePageController::ClassifyGuidePageController(QObject *parent) : QObject(parent) {}

bool ClassifyGuidePageController::searchMatch(const QString &name) const
{
    if (m_filterText.isEmpty())
        return false;
    return m_pattern.match(name).hasMatch();
}

void ClassifyGuidePageController::submitSearch(const QString &text)
{
    m_filterText = text;
    m_pattern = QRegularExpression(text, QRegularExpression::CaseInsensitiveOption);
    // "a(" is not a valid expression, so it is escaped and looks for those two characters; an
    // invalid pattern would match nothing.
    if (!m_pattern.isValid())
        m_pattern = QRegularExpression(QRegularExpression::escape(text), QRegularExpression::CaseInsensitiveOption);
    m_matchCount = 0;
    if (!text.isEmpty()) {
        for (const QVariant &group : ClassifyGuideData::instance()->groups()) {
            for (const QVariant &category : group.toMap().value("categories").toList()) {
                if (searchMatch(category.toMap().value("typeName").toString()))
                    ++m_matchCount;
            }
        }
    }
    emit filterChanged();
    const QString message = resultMessage(text, m_matchCount);
    // The message is captured by value, so a second submit within the delay leaves it as it was.
    // With `this` as context, a destroyed controller shows no toast.
    QTimer::singleShot(kToastDelayMs, this, [message] { Toast::instance()->show(message, kToastMs); });
}

QString ClassifyGuidePageController::resultMessage(const QString &text, int count)
{
    if (count > 0)
        return QStringLiteral("查询到与") + text + QStringLiteral("匹配的结果有") + QString::number(count)
               + QStringLiteral("个, 请上下滑动查看");
    return QStringLiteral("没有查询到与") + text + QStringLiteral("匹配的结果");
}

void ClassifyGuidePageController::openCategory(int type, const QString &typeName)
{
    RouteManager::instance()->push(QStringLiteral("/ImageCoverUpGlidePage"),
                                   QVariantMap{{"type", type}, {"typeName", typeName}});
}
