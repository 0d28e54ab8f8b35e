/*
 * Runs the real application inside the test process and drives it as a user would. start()
 * redirects the environment to a private home and loads the QML, and the root window it stores is
 * what the lookups and input methods work on, so it has to succeed first. Screens are read from
 * the item named "navigator", looked up afresh on each call. Waiting is done by spinning the event
 * loop, which lets the QML and network replies progress between checks.
 */
#include "app_harness.h"

#include "app_entry.h"
#include "http_request.h"
#include "platform_registration.h"
#include "qml_warning_guard.h"

#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>

AppHarness::AppHarness() = default;

AppHarness::~AppHarness()
{
    // Members are destroyed only after this body, so the QML objects go while the rest of the
    // harness still exists.
    m_engine.reset();
}

bool AppHarness::start(const QString &serverUrl)
{
    QmlWarningGuard::install();
    // The environment has to be in place before the engine is created, because code that reads
    // these variables at startup would otherwise see the real home.
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("TMPDIR", m_home.filePath(QStringLiteral("tmp")).toUtf8());
    QDir().mkpath(m_home.filePath(QStringLiteral("tmp")));
    QDir().mkpath(m_home.filePath(QStringLiteral("Downloads")));
    if (!serverUrl.isEmpty()) {
        qputenv("FOTARIUM_SERVER_URL", serverUrl.toUtf8());
        HttpRequest::instance()->setBaseUrl(QUrl(serverUrl));
    }
    // QSettings and QStandardPaths build their locations from these names, so they are set before
    // any QML loads.
    if (QGuiApplication::applicationName().isEmpty() || QGuiApplication::applicationName() != QLatin1String("Fotarium")) {
        QGuiApplication::setOrganizationName(QStringLiteral("Fotarium"));
        QGuiApplication::setApplicationName(QStringLiteral("Fotarium"));
    }
    registerPlatformServices();
    m_engine = std::make_unique<QQmlApplicationEngine>();
    startApplication(*m_engine);
    if (m_engine->rootObjects().isEmpty())
        return false;
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
    return m_window != nullptr;
}

QQuickItem *AppHarness::currentScreen() const
{
    auto *navigator = m_window ? m_window->findChild<QQuickItem *>(QStringLiteral("navigator")) : nullptr;
    return navigator ? navigator->property("currentItem").value<QQuickItem *>() : nullptr;
}

int AppHarness::stackDepth() const
{
    auto *navigator = m_window ? m_window->findChild<QQuickItem *>(QStringLiteral("navigator")) : nullptr;
    // -1 means there is no navigator, which keeps it distinct from an empty stack's 0.
    return navigator ? navigator->property("depth").toInt() : -1;
}

QQuickItem *AppHarness::waitForScreen(const QString &routeName, int timeoutMs) const
{
    QQuickItem *screen = nullptr;
    QTest::qWaitFor([&] {
        screen = currentScreen();
        // Only once its transition has ended does the screen sit where it will be clicked.
        auto *navigator = m_window ? m_window->findChild<QQuickItem *>(QStringLiteral("navigator")) : nullptr;
        return screen && screen->property("routeName").toString() == routeName
            && !(navigator && navigator->property("busy").toBool());
    }, timeoutMs);
    // The last screen seen decides, not the outcome of the wait: after a timeout, a matching
    // screen is returned even if the navigator is still busy.
    return screen && screen->property("routeName").toString() == routeName ? screen : nullptr;
}

namespace {

// Item views own their delegates visually, not as QObject children: walk both trees.
QObject *findInTree(QObject *node, const QString &objectName)
{
    if (!node)
        return nullptr;
    if (node->objectName() == objectName)
        return node;
    if (auto *item = qobject_cast<QQuickItem *>(node)) {
        const auto children = item->childItems();
        for (QQuickItem *child : children) {
            if (QObject *found = findInTree(child, objectName))
                return found;
        }
    }
    const auto children = node->children();
    for (QObject *child : children) {
        auto *childItem = qobject_cast<QQuickItem *>(child);
        // Without this skip, an item that is both a visual and a QObject child would be searched
        // twice at every level: ten levels down, 2^10 = 1024 visits.
        if (childItem && childItem->parentItem() == node)
            continue; // already visited through childItems
        if (QObject *found = findInTree(child, objectName))
            return found;
    }
    return nullptr;
}

} // namespace

QObject *AppHarness::find(const QString &objectName, QObject *root) const
{
    // A given root confines the search to its subtree, with no fallback to the window.
    if (root)
        return findInTree(root, objectName);
    if (QObject *found = findInTree(m_window ? m_window->contentItem() : nullptr, objectName))
        return found;
    // Popups live under the window's overlay, beside the content.
    return m_window ? m_window->findChild<QObject *>(objectName) : nullptr;
}

void AppHarness::pressKey(Qt::Key key, bool autoRepeat) const
{
    // Through the window system's path, as a keyboard's press comes: shortcuts first, then
    // the item with the focus.
    QTest::simulateEvent(m_window, true, key, Qt::NoModifier, QString(), autoRepeat);
    QTest::simulateEvent(m_window, false, key, Qt::NoModifier, QString(), autoRepeat);
}

void AppHarness::typeText(const QString &text) const
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character beyond the BMP (an emoji) comes in one key event, as from a keyboard.
        const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString c = text.mid(i, width);
        // The loop's own ++i adds the last step: for a pair at index 1, i becomes 2 here and 3 on
        // the next round. A lone surrogate is sent by itself.
        i += width - 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, c);
        QGuiApplication::sendEvent(m_window, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, c);
        QGuiApplication::sendEvent(m_window, &release);
    }
}

void AppHarness::resize(int width, int height) const
{
    m_window->resize(width, height);
    QTest::qWait(50);
}

QJsonObject AppHarness::post(const QString &path, const QJsonObject &body)
{
    QObject context;
    QJsonObject answer;
    bool done = false;
    // The callback writes to this call's locals by reference, so it is valid only until post()
    // returns.
    HttpRequest::instance()->post(path, body, &context, [&](const HttpResult &r) {
        answer = r.answer;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        qWarning("%s: no answer", qPrintable(path));
    // Still an empty object if nothing came within 10 seconds.
    return answer;
}

bool AppHarness::click(QQuickItem *target) const
{
    if (!target || !target->isVisible())
        return false;
    // A 100x40 item at scene position (20, 30) is clicked at (70, 50). The window delivers the
    // click, so another item on top at that point may take it; true only means it was sent.
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

bool AppHarness::isShown(QQuickItem *item)
{
    if (!item || !item->isVisible() || item->width() <= 0 || item->height() <= 0 || !item->window())
        return false;
    // opacity() is an item's own value, not multiplied by its parents', so a transparent ancestor
    // is found only by climbing. Size is checked on the item alone, since a zero-sized parent can
    // still show children.
    for (QQuickItem *p = item; p; p = p->parentItem()) {
        if (!p->isVisible() || p->opacity() <= 0)
            return false;
    }
    return true;
}
