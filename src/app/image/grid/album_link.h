#pragma once
// An album link from outside the application: the URL "fotarium://album/<type>/<imageId>" (what
// the desktop hands over for the registered scheme) or the terminal form "<type>:<imageId>"
// (`picvault --album 3:1024`). Both numbers are positive decimal integers written plainly (no
// sign, no leading zero, no spaces, at most kMaxDigits digits); anything else in the text is
// refused, so a link can choose an album and do nothing more.

#include <QString>
#include <QStringList>
#include <optional>

struct AlbumLink
{
    static constexpr int kMaxDigits = 9;
    // Longer texts are refused unread (a link is at most a few dozen characters); a text of
    // kMaxLength + 1 characters stands for any longer one where it is handed on.
    static constexpr int kMaxLength = 256;
    static constexpr const char *kScheme = "fotarium";
    static constexpr const char *kOption = "album";

    enum class Error {
        None,
        Empty,        // nothing given
        OtherScheme,  // a URL of another scheme
        Malformed,    // not of the form "fotarium://album/<type>/<imageId>" or "<type>:<imageId>"
        BadType,      // the category number is not a plain positive integer
        BadImageId,   // the album number is not a plain positive integer
        TooLong,      // longer than kMaxLength characters
    };

    int type = 0;
    int imageId = 0;

    static std::optional<AlbumLink> fromUrl(const QString &text, Error *error = nullptr);
    static std::optional<AlbumLink> fromTerminalForm(const QString &text, Error *error = nullptr);
    // Either form: text that begins with a URL scheme is read as a URL, anything else as the
    // terminal form.
    static std::optional<AlbumLink> parse(const QString &text, Error *error = nullptr);

    // The link given on a command line (program name first): the value of "--album" (or
    // "--album=<value>"), else the first argument that is not an option (the desktop's %u).
    // Empty optional when there is none; the text is returned unchecked, for parse().
    static std::optional<QString> fromArguments(const QStringList &arguments);

    // The message shown to the user for a refused link.
    static QString message(Error error);

    QString toUrl() const;
    bool operator==(const AlbumLink &other) const = default;
};
