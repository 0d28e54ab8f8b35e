#pragma once
// The start-up loading screen's sequence: server information, notice, version check,
// directories, histories, the remembered login, and finally the image-server choice.

#include <QObject>
#include <QVariantList>
#include <qqmlintegration.h>

class LoadDataPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool showServerList READ showServerList NOTIFY showServerListChanged)
    Q_PROPERTY(bool noticeOpen READ noticeOpen WRITE setNoticeOpen NOTIFY noticeOpenChanged)
    Q_PROPERTY(QString siteAddress READ siteAddress CONSTANT)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    // The image-server choice is reached but the server named none: nothing can be chosen.
    Q_PROPERTY(bool noImageServer READ noImageServer NOTIFY noImageServerChanged)

public:
    explicit LoadDataPageController(QObject *parent = nullptr);

    QString statusText() const { return m_statusText; }
    QString errorText() const { return m_errorText; }
    bool showServerList() const { return m_showServerList; }
    bool noticeOpen() const { return m_noticeOpen; }
    void setNoticeOpen(bool open);
    bool running() const { return m_running; }
    bool noImageServer() const;
    static QString siteAddress();

    // Runs the whole sequence once.
    Q_INVOKABLE void loadDataAsync();
    // Takes the image server at `index` of ServerInfo's list, when it is enabled and none has
    // been taken yet; false otherwise.
    Q_INVOKABLE bool chooseImageServer(int index);
    // With no image server to choose: asks the server for its information again and offers
    // what it names now. A failure shows in the error line and leaves the retry available.
    Q_INVOKABLE void retryImageServers();
    // Opens the site's home page in the browser.
    Q_INVOKABLE void openSite();

signals:
    void statusTextChanged();
    void errorTextChanged();
    void showServerListChanged();
    void noticeOpenChanged();
    void runningChanged();
    void noImageServerChanged();

private:
    void setStatusText(const QString &text);
    void setErrorText(const QString &text);
    void setShowServerList(bool show);
    void fail(const QString &error);
    void finish();
    void afterServerInfo();
    void loadDirectories();
    void restoreLogin();
    void offerImageServers();

    QString m_statusText = QStringLiteral("正在加载数据");
    QString m_errorText;
    bool m_showServerList = false;
    bool m_noticeOpen = false;
    bool m_running = false;
    bool m_serverChosen = false;
};
