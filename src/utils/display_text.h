#pragma once
// Texts from a server cut to a length a screen can lay out before they reach a text item: a
// text item lays out the whole of what it is given, even where it elides or clips, and a
// title of a megabyte takes a hundred megabytes to lay out. What is cut ends in "…".
//
//   entry.title = DisplayText::boundedUtf8(title, DisplayText::kNameChars);
//   info->setNotice(DisplayText::bounded(text, DisplayText::kPassageChars));

#include <QByteArray>
#include <QString>

namespace DisplayText {

// A title or a name: one or two lines on screen.
constexpr qsizetype kNameChars = 256;
// A notice, an update note, a message on the board: a few screens at most.
constexpr qsizetype kPassageChars = 8000;

// `text` when it has at most maxChars characters (UTF-16 units); else its first maxChars - 1
// (never half of a surrogate pair) followed by "…".
QString bounded(const QString &text, qsizetype maxChars);
// The same for UTF-8 text, counting code points; text this short in bytes is returned as is.
QByteArray boundedUtf8(const QByteArray &text, qsizetype maxChars);

} // namespace DisplayText
