// The running lists of both programs: the newest lines that fit their box, each elided at its end.

#include "listlabel.h"
#include "listlines.h"

#include <QFont>
#include <QTest>

// Tests visibleListLines, which works from text, font metrics and box size alone, and ListLabel,
// which uses it.
class TestListLines : public QObject {
    Q_OBJECT

private slots:
    void visibleLines_data()
    {
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("boxLines"); // the box's height in lines of the font
        QTest::addColumn<int>("firstShown");
        QTest::newRow("a short list shows whole") << 3 << 10 << 1;
        QTest::newRow("exactly full") << 10 << 10 << 1;
        QTest::newRow("one more scrolls the first away") << 11 << 10 << 2;
        QTest::newRow("a long list shows its end") << 40 << 10 << 31;
        // A box lower than one line still shows the newest line.
        QTest::newRow("a box lower than a line shows the newest") << 5 << 0 << 5;
        QTest::newRow("empty") << 0 << 10 << 1;
    }
    void visibleLines()
    {
        QFETCH(int, lineCount);
        QFETCH(int, boxLines);
        QFETCH(int, firstShown);
        QFont font;
        font.setPixelSize(14);
        const QFontMetrics metrics(font);
        QString text;
        QStringList expected;
        for (int i = 1; i <= lineCount; ++i) {
            // Lines end in CR LF, but the expected lines have no line end, so both characters are
            // dropped by the split.
            text += QStringLiteral("Module...%1\r\n").arg(i);
            if (i >= firstShown)
                expected << QStringLiteral("Module...%1").arg(i);
        }
        // Room for boxLines lines, less than one line more.
        const int height = qMax(1, boxLines * metrics.lineSpacing() - metrics.leading() + metrics.lineSpacing() / 2);
        QCOMPARE(visibleListLines(text, metrics, QSize(400, boxLines == 0 ? 1 : height)), expected);
    }

    void longLinesAreElidedAtTheirEnd()
    {
        QFont font;
        font.setPixelSize(14);
        const QFontMetrics metrics(font);
        const QString longName = QStringLiteral("Installing Module...KR8_") + QString(80, QLatin1Char('w')) + ".7z";
        // A bare LF also separates lines, and the trailing one adds no empty line, so only two
        // lines are shown.
        const QStringList shown = visibleListLines("short\n" + longName + "\n", metrics, QSize(200, 200));
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0), QStringLiteral("short"));
        QVERIFY(shown.at(1).startsWith(QStringLiteral("Installing Module...")));
        // U+2026 is the ellipsis that ends a cut line, and the line's width stays within the box's
        // 200 pixels.
        QVERIFY(shown.at(1).endsWith(QChar(0x2026)));
        QVERIFY(metrics.horizontalAdvance(shown.at(1)) <= 200);
    }

    // The label's text keeps all five lines, while visibleLines returns only the three that fit a
    // height of three line spacings.
    void labelKeepsTheWholeList()
    {
        ListLabel label;
        QFont font;
        font.setPixelSize(16);
        label.setFont(font);
        label.setGeometry(0, 0, 300, 3 * label.fontMetrics().lineSpacing());
        label.setText(QStringLiteral("a\r\nb\r\nc\r\nd\r\ne\r\n"));
        QCOMPARE(label.text(), QStringLiteral("a\r\nb\r\nc\r\nd\r\ne\r\n"));
        QCOMPARE(label.visibleLines(), (QStringList{"c", "d", "e"}));
    }
};

// QTEST_MAIN is used because ListLabel is a widget.
QTEST_MAIN(TestListLines)
#include "tst_listlines.moc"
