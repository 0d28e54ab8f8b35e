// A lint over every QML file of the application: nothing a server sends is ever read as
// markup. Qt's Text and Label guess the format of what they are given (AutoText): a name
// holding "<b>" is drawn bold, and one holding "<img src=...>" makes the client fetch that
// address. So:
//   1. every Text and Label states its textFormat, and only the application's own Markdown
//      (MarkdownBox) is anything but plain text;
//   2. a control that draws its `text` with the style's own label (a TabButton, a Button, ...)
//      and is given a model's data (modelData, or a required property of a delegate) brings
//      its own plain label as contentItem: the style's label guesses the format too.
// The scanner is checked first on small files that break each rule.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Files allowed a format other than plain text, and why.
const QHash<QString, QString> kRichAllowed = {
    {QStringLiteral("src/components/MarkdownBox.qml"), QStringLiteral("the application's own Markdown assets")},
};
// Controls whose data is the application's own, by file and type, and why.
const QHash<QString, QString> kOwnDataAllowed = {
    {QStringLiteral("src/app/collect/CollectMainPage.qml:TabButton"), QStringLiteral("its tabs are three fixed words")},
};

const QStringList kLabelTypes = {QStringLiteral("Text"), QStringLiteral("Label")};
// Controls whose style draws `text` with a label of its own.
const QStringList kStyledLabelTypes = {
    QStringLiteral("Button"),       QStringLiteral("TabButton"),      QStringLiteral("ToolButton"),
    QStringLiteral("RoundButton"),  QStringLiteral("DelayButton"),    QStringLiteral("ItemDelegate"),
    QStringLiteral("MenuItem"),     QStringLiteral("CheckBox"),       QStringLiteral("RadioButton"),
    QStringLiteral("Switch"),       QStringLiteral("CheckDelegate"),  QStringLiteral("RadioDelegate"),
    QStringLiteral("SwitchDelegate"),
};

// The text with comments and string literals blanked out (same length, line breaks kept), so
// braces and names inside them are not read as code.
QString codeOnly(const QString &text)
{
    QString out = text;
    enum { Code, Line, Block, Str } state = Code;
    QChar quote;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        switch (state) {
        case Code:
            if (c == u'/' && next == u'/') {
                state = Line;
                out[i] = u' ';
            } else if (c == u'/' && next == u'*') {
                state = Block;
                out[i] = u' ';
            } else if (c == u'"' || c == u'\'' || c == u'`') {
                state = Str;
                quote = c;
            }
            break;
        case Line:
            if (c == u'\n')
                state = Code;
            else
                out[i] = u' ';
            break;
        case Block:
            if (c == u'*' && next == u'/') {
                out[i] = out[i + 1] = u' ';
                ++i;
                state = Code;
            } else if (c != u'\n') {
                out[i] = u' ';
            }
            break;
        case Str:
            if (c == u'\\' && i + 1 < out.size()) {
                out[i] = out[i + 1] = u'x';
                ++i;
            } else if (c == quote) {
                state = Code;
            } else if (c != u'\n') {
                out[i] = u'x';
            }
            break;
        }
    }
    return out;
}

struct QmlObject {
    QString type;
    int line = 0;
    QString direct;   // its own part: the text between its braces outside nested objects
};

// Every object `Type {` of the file (nested ones too), with its own part.
QList<QmlObject> objectsOf(const QString &code)
{
    static const QRegularExpression opening(QStringLiteral(R"((?<![\w.])([A-Z][A-Za-z0-9_]*)\s*\{)"));
    QList<QmlObject> objects;
    for (auto it = opening.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QmlObject object;
        object.type = m.captured(1);
        object.line = int(code.left(m.capturedStart()).count(u'\n')) + 1;
        int depth = 0;
        for (qsizetype i = m.capturedEnd(); i < code.size(); ++i) {
            const QChar c = code.at(i);
            if (c == u'{') {
                ++depth;
            } else if (c == u'}') {
                if (depth == 0)
                    break;
                --depth;
            } else if (depth == 0) {
                object.direct += c;
            }
        }
        objects.append(object);
    }
    return objects;
}

// What breaks the rules in one file: "line: why" for each fault.
QStringList faultsOf(const QString &relativePath, const QString &text)
{
    const QString code = codeOnly(text);
    QStringList faults;
    static const QRegularExpression format(QStringLiteral(R"((?<![\w.])textFormat\s*:\s*([\w.]+))"));
    for (auto it = format.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString value = m.captured(1);
        if (!value.endsWith(QLatin1String(".PlainText")) && !kRichAllowed.contains(relativePath))
            faults << QStringLiteral("%1: textFormat %2 (only plain text shows server data)")
                          .arg(code.left(m.capturedStart()).count(u'\n') + 1).arg(value);
    }

    static const QRegularExpression statesFormat(QStringLiteral(R"((?<![\w.])textFormat\s*:)"));
    static const QRegularExpression givesContent(QStringLiteral(R"((?<![\w.])contentItem\s*:)"));
    static const QRegularExpression textBinding(QStringLiteral(R"((?<![\w.])text\s*:([^\n;]*))"));
    static const QRegularExpression requiredProperty(QStringLiteral(R"(required\s+property\s+([\w<>]+)\s+(\w+))"));
    // A number or a truth value cannot hold markup.
    static const QStringList plainTypes{QStringLiteral("int"), QStringLiteral("real"), QStringLiteral("double"),
                                        QStringLiteral("bool")};
    for (const QmlObject &object : objectsOf(code)) {
        if (kLabelTypes.contains(object.type) && !object.direct.contains(statesFormat)) {
            faults << QStringLiteral("%1: %2 without a textFormat (it would guess rich text)")
                          .arg(object.line).arg(object.type);
        }
        if (!kStyledLabelTypes.contains(object.type) || object.direct.contains(givesContent)
            || kOwnDataAllowed.contains(relativePath + QLatin1Char(':') + object.type))
            continue;
        const QRegularExpressionMatch binding = textBinding.match(object.direct);
        if (!binding.hasMatch())
            continue;
        QStringList dataNames{QStringLiteral("modelData"), QStringLiteral("model")};
        for (auto it = requiredProperty.globalMatch(object.direct); it.hasNext();) {
            const QRegularExpressionMatch property = it.next();
            if (!plainTypes.contains(property.captured(1)))
                dataNames << property.captured(2);
        }
        for (const QString &name : dataNames) {
            const QRegularExpression reads(QStringLiteral(R"((?<![\w.])%1\b)").arg(name));
            if (binding.captured(1).contains(reads)) {
                faults << QStringLiteral("%1: %2 shows %3 with the style's own label (give it a plain contentItem)")
                              .arg(object.line).arg(object.type, name);
                break;
            }
        }
    }
    return faults;
}

} // namespace

class TestQmlPlainText : public QObject
{
    Q_OBJECT

private slots:
    void scannerFindsEachFault_data()
    {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<int>("faults");
        QTest::addRow("label guessing its format") << "Label {\n    text: entry.name\n}\n" << 1;
        QTest::addRow("plain label") << "Label {\n    text: entry.name\n    textFormat: Text.PlainText\n}\n" << 0;
        QTest::addRow("rich text outside the allowed files")
            << "Text {\n    text: entry.name\n    textFormat: Text.RichText\n}\n" << 1;
        QTest::addRow("styled text") << "Text { textFormat: Text.StyledText }\n" << 1;
        QTest::addRow("a child's format is not the parent's")
            << "Label {\n    text: a\n    Item { Text { textFormat: Text.PlainText } }\n}\n" << 1;
        QTest::addRow("format named only in a comment")
            << "Label {\n    // textFormat: Text.PlainText\n    text: a\n}\n" << 1;
        QTest::addRow("braces inside a string")
            << "Item {\n    property string s: \"{ Label {\"\n    Text { textFormat: Text.PlainText }\n}\n" << 0;
        QTest::addRow("tab showing model data")
            << "TabButton {\n    required property var modelData\n    text: modelData.label\n}\n" << 1;
        QTest::addRow("delegate showing a required property")
            << "Button {\n    required property string title\n    text: title\n}\n" << 1;
        QTest::addRow("tab with its own plain label")
            << "TabButton {\n    id: t\n    required property string title\n    text: title\n"
               "    contentItem: Text { text: t.text; textFormat: Text.PlainText }\n}\n"
            << 0;
        QTest::addRow("delegate showing its number")
            << "ItemDelegate {\n    required property int index\n    text: \"第\" + (index + 1) + \"页\"\n}\n" << 0;
        QTest::addRow("button with the application's own words")
            << "Button {\n    text: controller.collected ? \"取消收藏\" : \"添加收藏\"\n}\n" << 0;
    }

    void scannerFindsEachFault()
    {
        QFETCH(QString, qml);
        QFETCH(int, faults);
        const QStringList found = faultsOf(QStringLiteral("src/app/Fixture.qml"), qml);
        QVERIFY2(found.size() == faults, qPrintable(found.join(u'\n')));
    }

    void markdownIsAllowedWhereListed()
    {
        const QString qml = QStringLiteral("TextEdit { textFormat: TextEdit.MarkdownText }\n");
        QVERIFY(faultsOf(QStringLiteral("src/components/MarkdownBox.qml"), qml).isEmpty());
        QCOMPARE(faultsOf(QStringLiteral("src/app/AboutPage.qml"), qml).size(), 1);
    }

    void everyQmlFileShowsServerTextsPlain()
    {
        const QString root = qEnvironmentVariable("FOTARIUM_SOURCE_DIR");
        QVERIFY2(!root.isEmpty(), "FOTARIUM_SOURCE_DIR is not set");
        const QDir source(root);
        QVERIFY(source.exists(QStringLiteral("src")));
        QStringList faults;
        int files = 0;
        int labels = 0;
        QDirIterator it(source.filePath(QStringLiteral("src")), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QString text = QString::fromUtf8(file.readAll());
            const QString relative = source.relativeFilePath(path);
            for (const QString &fault : faultsOf(relative, text))
                faults << relative + QLatin1Char(':') + fault;
            for (const QmlObject &object : objectsOf(codeOnly(text)))
                labels += kLabelTypes.contains(object.type) ? 1 : 0;
            ++files;
        }
        // The scan reached the tree (a wrong folder would pass with nothing in it).
        QVERIFY2(files > 50 && labels > 40, qPrintable(QStringLiteral("%1 files, %2 labels").arg(files).arg(labels)));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestQmlPlainText)
#include "tst_qml_plain_text.moc"
