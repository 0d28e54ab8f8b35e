/*
 * Creates the shared holder on first use and announces the navigator only when the pointer
 * differs.
 */
#include "comment_global.h"

CommentGlobal *CommentGlobal::instance()
{
    static CommentGlobal *global = new CommentGlobal;
    return global;
}

void CommentGlobal::setNavigatorKey(QQuickItem *navigator)
{
    if (m_navigator == navigator)
        return;
    m_navigator = navigator;
    emit navigatorKeyChanged();
}
