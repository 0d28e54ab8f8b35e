/*
 * Tracks whether a modal popup is open, and supplies rules and texts for keyboard use. The modal
 * state is read from the overlay's children: setOverlay() follows one overlay, watchChildren()
 * renews the connections whenever its children change, and update() looks for a visible dimmer and
 * signals a change. The remaining functions keep no state: they decide whether a page can be left,
 * recognise buttons, and build the title and rows of a shortcut list.
 */
#include "keyboard_shortcuts.h"


namespace {

// The dimming a modal popup lays under itself: an overlay child that is no popup's own item
// (nor the focus ring drawn there).
bool isDimmer(const QQuickItem *child)
{
    // QQuickPopupItem is private to Qt, hence the test by class name. Any other kind of item
    // placed in the overlay counts as a dimmer while it is visible, unless it is excluded here.
    return !child->inherits("QQuickPopupItem") && child->objectName() != QLatin1String("focusRing");
}

QVariantMap row(const QString &keys, const QString &effect)
{
    return QVariantMap{{QStringLiteral("keys"), keys}, {QStringLiteral("effect"), effect}};
}

} // namespace

void KeyboardShortcuts::setOverlay(QQuickItem *overlay)
{
    if (overlay == m_overlay)
        return;
    if (m_overlay)
        disconnect(m_overlay, nullptr, this, nullptr);
    m_overlay = overlay;
    if (m_overlay)
        connect(m_overlay, &QQuickItem::childrenChanged, this, &KeyboardShortcuts::watchChildren);
    // Needed for a null overlay too: it drops the old children and brings the modal state back to
    // false.
    watchChildren();
    emit overlayChanged();
}

void KeyboardShortcuts::watchChildren()
{
    // The old connections go first; a child that stays would otherwise be connected twice and run
    // update() twice per change. Children destroyed meanwhile read as null and are skipped.
    for (const QPointer<QObject> &watched : std::as_const(m_watched)) {
        if (watched)
            disconnect(watched, nullptr, this, nullptr);
    }
    m_watched.clear();
    if (m_overlay) {
        const auto children = m_overlay->childItems();
        for (QQuickItem *child : children) {
            connect(child, &QQuickItem::visibleChanged, this, &KeyboardShortcuts::update);
            m_watched.append(child);
        }
    }
    // A child that was added or removed can change the answer without any visibleChanged from
    // those that stay.
    update();
}

void KeyboardShortcuts::update()
{
    bool open = false;
    if (m_overlay) {
        const auto children = m_overlay->childItems();
        for (QQuickItem *child : children) {
            if (child->isVisible() && isDimmer(child)) {
                open = true;
                break;
            }
        }
    }
    // With two dimmers visible, hiding one leaves the state true, so no signal goes out until the
    // last is hidden.
    if (open == m_modalOpen)
        return;
    m_modalOpen = open;
    emit modalOpenChanged();
}

bool KeyboardShortcuts::canLeave(const QString &routeName, int depth)
{
    // The two named routes refuse at any depth; other routes need a depth of at least 2.
    return depth > 1 && routeName != QLatin1String("/") && routeName != QLatin1String("/AsyncLoadInitDataPage");
}

bool KeyboardShortcuts::isButton(QQuickItem *item)
{
    return item && item->inherits("QQuickAbstractButton");
}

QString KeyboardShortcuts::sheetTitle(const QString &kind)
{
    if (kind == QLatin1String("main"))
        return QStringLiteral("快捷键 - 主页");
    if (kind == QLatin1String("landscapeViewer") || kind == QLatin1String("portraitViewer"))
        return QStringLiteral("快捷键 - 看图");
    if (kind == QLatin1String("zoomView"))
        return QStringLiteral("快捷键 - 放大查看");
    return QStringLiteral("快捷键");
}

// Builds display texts only: no key is bound here, so a changed shortcut needs its row changed as
// well. The page's own rows come first, then the one for going back, then four common ones; "main"
// when pushed gives 2 + 1 + 4 = 7. An unknown kind gets no rows of its own.
QVariantList KeyboardShortcuts::sheet(const QString &kind, bool pushed)
{
    QVariantList rows;
    if (kind == QLatin1String("main")) {
        rows << row(QStringLiteral("F5"), QStringLiteral("刷新"))
             << row(QStringLiteral("F11"), QStringLiteral("全屏或退出全屏"));
    } else if (kind == QLatin1String("landscapeViewer")) {
        rows << row(QStringLiteral("→ / 空格 / PageDown"), QStringLiteral("下一页"))
             << row(QStringLiteral("← / PageUp"), QStringLiteral("上一页"))
             << row(QStringLiteral("↑ / ↓"), QStringLiteral("向上 / 向下滚动"))
             << row(QStringLiteral("Home / End"), QStringLiteral("第一页 / 最后一页"))
             << row(QStringLiteral("Ctrl+C"), QStringLiteral("复制图片"))
             << row(QStringLiteral("Ctrl+Shift+C"), QStringLiteral("复制图片地址"));
    } else if (kind == QLatin1String("portraitViewer")) {
        rows << row(QStringLiteral("↓ / → / 空格 / PageDown"), QStringLiteral("下一张"))
             << row(QStringLiteral("↑ / ← / PageUp"), QStringLiteral("上一张"))
             << row(QStringLiteral("Home / End"), QStringLiteral("第一张 / 最后一张"))
             << row(QStringLiteral("Ctrl+S"), QStringLiteral("保存图片"))
             << row(QStringLiteral("Ctrl+C"), QStringLiteral("复制图片"))
             << row(QStringLiteral("Ctrl+Shift+C"), QStringLiteral("复制图片地址"));
    } else if (kind == QLatin1String("zoomView")) {
        rows << row(QStringLiteral("+ / -"), QStringLiteral("放大 / 缩小"))
             << row(QStringLiteral("0"), QStringLiteral("恢复为两倍"))
             << row(QStringLiteral("Ctrl+滚轮"), QStringLiteral("以指针为中心缩放"))
             << row(QStringLiteral("方向键"), QStringLiteral("移动图片"))
             << row(QStringLiteral("Ctrl+S"), QStringLiteral("保存图片"))
             << row(QStringLiteral("Esc"), QStringLiteral("关闭放大查看"));
    }
    // The zoom view lists Esc among its own rows, so it gets no row for going back and has 6 + 4 =
    // 10 rows, pushed or not.
    if (pushed && kind != QLatin1String("zoomView"))
        rows << row(QStringLiteral("Esc / Alt+← / 鼠标后退键"), QStringLiteral("返回"));
    rows << row(QStringLiteral("Esc"), QStringLiteral("关闭最上层的通知、对话框或抽屉"))
         << row(QStringLiteral("Enter"), QStringLiteral("按下对话框的默认按钮"))
         << row(QStringLiteral("Tab / Shift+Tab"), QStringLiteral("在控件间移动"))
         << row(QStringLiteral("F1 / Ctrl+?"), QStringLiteral("显示本页快捷键"));
    return rows;
}
