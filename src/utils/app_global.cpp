/*
 * Keeps the flags and window shape that screens share, and vets e-mail and web addresses. The
 * setters signal only a real change. setWindow() listens to the window's size, and each resize
 * recomputes the shape from windowSize(); bigScreenChanged, which also refreshes the column
 * counts, goes out only when the answer flips.
 */
#include "app_global.h"

#include "log_printer.h"
#include "platform.h"
#include "theme_provider.h"
#include "toast.h"

#include <QRegularExpression>
#include <QWindow>

AppGlobal *AppGlobal::instance()
{
    static AppGlobal *global = new AppGlobal;
    return global;
}


void AppGlobal::setHomeTabIndex(int index)
{
    if (m_homeTabIndex == index)
        return;
    m_homeTabIndex = index;
    emit homeTabIndexChanged();
}

void AppGlobal::setSearchDesc(bool desc)
{
    if (m_searchDesc == desc)
        return;
    m_searchDesc = desc;
    emit searchDescChanged();
}

void AppGlobal::setWindow(QWindow *window)
{
    // Without this, resizes of the previous window would keep running the check.
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    const auto shapeMayHaveChanged = [this] {
        const bool big = isBigScreen();
        // Shrinking from 1800x960 to 1000x960 stays wide and emits nothing; going on to 900x960
        // turns tall and emits once.
        if (big != m_lastBigScreen) {
            m_lastBigScreen = big;
            emit bigScreenChanged();
        }
    };
    if (window) {
        connect(window, &QWindow::widthChanged, this, shapeMayHaveChanged);
        connect(window, &QWindow::heightChanged, this, shapeMayHaveChanged);
    }
    // The new window may already differ in shape from the last one, with no resize to report it.
    shapeMayHaveChanged();
}

QSize AppGlobal::windowSize() const
{
    QWindow *window = m_window;
    // The QPointer is null before setWindow() and after the window is destroyed. The final
    // fallback, 1800x960, counts as wide, which matches the initial m_lastBigScreen.
    if (!window) {
        if (WindowControl *control = Platform::instance().windowControl())
            window = control->window();
    }
    return window ? window->size() : QSize(1800, 960);
}

bool AppGlobal::isBigScreen() const
{
    const QSize size = windowSize();
    return size.width() >= size.height();
}

bool AppGlobal::isEmail(const QString &text)
{
    // \w means exactly the ASCII word characters here, not Unicode letters.
    static const QRegularExpression pattern(QStringLiteral(
        "^[A-Za-z0-9_]+([-+.][A-Za-z0-9_]+)*@[A-Za-z0-9_]+([-.][A-Za-z0-9_]+)*\\.[A-Za-z0-9_]+([-.][A-Za-z0-9_]+)*$"));
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        return false;
    return pattern.match(text).hasMatch();
}

bool AppGlobal::isDarkMode() const
{
    return ThemeProvider::instance()->dark();
}

bool AppGlobal::openUrl(const QString &address)
{
    // Whatever stops the address from opening, the person is told where nothing happened.
    const auto refuse = [&address] {
        Toast::instance()->show(address.isEmpty() ? QStringLiteral("无法打开链接")
                                                  : QStringLiteral("无法打开链接: ") + address);
        return false;
    };
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An address without a scheme parses as a valid relative URL, so the scheme test is what
    // refuses it.
    if (address.isEmpty() || !url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty()) {
        LogPrinter::log(QStringLiteral("Not opening the address \"%1\": only http and https addresses are opened")
                            .arg(address));
        return refuse();
    }
    UrlOpener *opener = Platform::instance().urlOpener();
    if (!opener) {
        LogPrinter::log(QStringLiteral("No URL opener is available"));
        return refuse();
    }
    if (!opener->open(url)) {
        LogPrinter::log(QStringLiteral("The system could not open \"%1\"").arg(address));
        return refuse();
    }
    return true;
}
