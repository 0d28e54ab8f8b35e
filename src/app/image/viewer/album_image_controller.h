#pragma once
// What the two album viewers share: the album reference they were opened with, the browsing
// history entry, the sign-in test, the one "/Image/ImageUrl" request that yields the album's
// image paths, the image addresses, and the favourite toggle.
//
// Request {"account", "type", "imageId", "fromMem"}; answer {"allow": bool, "info": text,
// "data": encrypted JSON array of paths (when allowed)}. A refusal raises refused(info) for
// the screen's "提示" dialog and leaves no images; a shape or decryption failure is logged and
// leaves the paths as they were. The paths are asked for once per viewer; a request that
// failed on the network (no connection, time-out, error status) says so in `loadError`, and
// the screen's "重试" asks again (retryLoad).

#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <qqmlintegration.h>

class AlbumImageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Base of the viewer controllers")
    Q_PROPERTY(QVariantMap arguments READ arguments WRITE setArguments NOTIFY argumentsChanged)
    Q_PROPERTY(int albumType READ albumType NOTIFY argumentsChanged)
    Q_PROPERTY(int imageId READ imageId NOTIFY argumentsChanged)
    Q_PROPERTY(QString title READ title NOTIFY argumentsChanged)
    Q_PROPERTY(QString coverUrl READ coverUrl NOTIFY argumentsChanged)
    Q_PROPERTY(bool fromMem READ fromMem NOTIFY argumentsChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)
    Q_PROPERTY(QStringList imagePaths READ imagePaths NOTIFY imagePathsChanged)
    Q_PROPERTY(int imageCount READ imageCount NOTIFY imagePathsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadingChanged)
    // "Error: <reason>" after a request that failed on the network; "" otherwise.
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadingChanged)
    Q_PROPERTY(bool isCollected READ isCollected NOTIFY isCollectedChanged)
    Q_PROPERTY(QString loginPageUrl READ loginPageUrl CONSTANT)

public:
    enum class Outcome { Allowed, Refused, Failed };

    explicit AlbumImageController(QObject *parent = nullptr);
    // A closing viewer frees its pages: the allocator hands their memory back soon after.
    ~AlbumImageController() override;

    QVariantMap arguments() const { return m_arguments; }
    // The route arguments; the first time they are given the album enters the browsing history.
    void setArguments(const QVariantMap &arguments);
    int albumType() const { return m_type; }
    int imageId() const { return m_imageId; }
    QString title() const { return m_title; }
    QString coverUrl() const { return m_coverUrl; }
    bool fromMem() const { return m_fromMem; }
    bool signedIn() const;
    QStringList imagePaths() const { return m_imagePaths; }
    int imageCount() const { return int(m_imagePaths.size()); }
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    QString loadError() const { return m_loadError; }
    bool isCollected() const { return m_isCollected; }
    // The login screen shown in place of the viewer while nobody is signed in.
    static QString loginPageUrl();

    // One build of the screen: re-reads the favourite state and, when signed in, starts the
    // load (which asks the server only while there are no paths yet).
    Q_INVOKABLE void build();
    // Asks for the image paths. True when a request was made; false when there already are
    // paths, nobody is signed in, or (on completion) the server refused.
    Q_INVOKABLE bool getImageDataFromServerAsync();
    // "重试" after a request that failed on the network: asks once more. False when there is
    // nothing to retry (no such failure, or a request is out).
    Q_INVOKABLE bool retryLoad();

    // Full-size and thumbnail addresses: the chosen image server's base + the path.
    Q_INVOKABLE QString imageUrl(int index) const;
    Q_INVOKABLE QString thumbnailUrl(int index) const;

    // Ctrl+C and Ctrl+Shift+C: the full image at `index`, or its address, to the clipboard.
    Q_INVOKABLE void copyImage(int index) const;
    Q_INVOKABLE void copyImageAddress(int index) const;

    // The favourite button: adds the album when it is not a favourite, else removes it; the
    // button then shows what the server accepted.
    Q_INVOKABLE void toggleCollect();

    // Reads an "/Image/ImageUrl" answer: the paths when allowed, the server's reason when
    // refused, the fault otherwise.
    static Outcome parseImageUrlAnswer(const QJsonObject &answer, QStringList *paths, QString *info,
                                       QString *error);

signals:
    void argumentsChanged();
    void signedInChanged();
    void imagePathsChanged();
    void loadingChanged();
    void isCollectedChanged();
    // The server refused the album; `info` is its reason, for the "提示" dialog.
    void refused(const QString &info);

protected:
    // Runs after a successful load, before imagePathsChanged is emitted.
    virtual void onPathsLoaded() {}
    void setIsCollected(bool collected);

private:
    void setLoading(bool loading, bool loaded);
    void refreshCollected();
    void addCollect();
    void cancelCollect();

    QVariantMap m_arguments;
    bool m_historyRecorded = false;
    int m_type = 0;
    int m_imageId = 0;
    QString m_title;
    QString m_coverUrl;
    bool m_fromMem = true;
    QStringList m_imagePaths;
    bool m_loading = false;
    bool m_loaded = false;
    QString m_loadError;
    bool m_asked = false;
    bool m_isCollected = false;
    bool m_collectBusy = false;
};
