// The Chinese catalogue is complete: every message has a text of its own, except the few
// texts that stay in their source form (the program name, parameter names and units),
// and every translation keeps the placeholders of its source.
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include <vector>

namespace {

// SONARK_SOURCE_DIR has to be defined by the build as a string literal, since it is joined to the
// path at compile time. The test thus reads the catalogue in the source tree, not a copy built
// into the program.
const QString kCatalogue = QStringLiteral(SONARK_SOURCE_DIR "/res/i18n/sonark_zh_CN.ts");

// Shown as they stand in every language.
const QStringList kSourceForm = {
    QStringLiteral("Sonark Tuner"), QStringLiteral("WDRC"), QStringLiteral("DRC"), QStringLiteral("TK"),
    QStringLiteral("0x"), QStringLiteral("dB"), QStringLiteral("Bit Wide"),
};

// One message element of the catalogue. An empty type marks a finished translation.
struct Message
{
    QString context;
    QString source;
    QString translation;
    QString type; // "unfinished", "vanished", "obsolete" or empty
};

// Walks the XML once and adds a message when its translation element is met, so the source must
// come before it and a message without that element is not returned. error is written only on
// failure; after a parse error the messages read so far are still returned.
std::vector<Message> readCatalogue(QString* error)
{
    std::vector<Message> messages;
    QFile file(kCatalogue);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Message current;
    bool plural = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            // Starts from blank fields, so no source or type carries over from the message before.
            // The context is the last name element read.
            current = Message{context, {}, {}, {}};
            plural = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
        } else if (xml.name() == QLatin1String("source")) {
            current.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // The attribute must be read first: readElementText() moves the reader on to the end
            // tag, where the attributes are gone.
            current.type = xml.attributes().value(QLatin1String("type")).toString();
            // A plural message holds its text in numerusform children (Chinese has one form).
            current.translation = plural ? xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed()
                                         : xml.readElementText();
            messages.push_back(current);
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return messages;
}

// Collects the numbered marks as a set, so order and repetition don't count: "%1 of %2" and "%2:
// %1" both give {%1, %2}. Marks without a digit directly after the percent sign, such as %n, are
// not seen.
QSet<QString> placeholders(const QString& text)
{
    static const QRegularExpression arg(QStringLiteral("%(\\d+)"));
    QSet<QString> out;
    auto it = arg.globalMatch(text);
    while (it.hasNext())
        out.insert(it.next().captured(0));
    return out;
}

} // namespace

class TestCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString error;
        m_messages = readCatalogue(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Guards the tests that loop over the messages: with an empty or badly shortened catalogue
        // they would pass without checking much.
        QVERIFY2(m_messages.size() > 700, qPrintable(QString::number(m_messages.size())));
    }

    void everyMessageIsTranslated()
    {
        QStringList missing;
        for (const Message& m : m_messages) {
            // A text marked unfinished counts as missing even if it has been filled in, and so
            // does one made of blanks.
            const bool unfinished = m.type == QLatin1String("unfinished") || m.translation.trimmed().isEmpty();
            if (unfinished && !kSourceForm.contains(m.source))
                missing << m.context + ": \"" + m.source + "\"";
        }
        // The count is filled in before the list is appended. Applied to the joined text, arg()
        // would also replace a %1 inside the listed sources.
        QVERIFY2(missing.isEmpty(), qPrintable(QString("%1 unfinished:\n  ").arg(missing.size()) + missing.join("\n  ")));
    }

    // The two types mark entries whose source text is no longer found in the program.
    void noMessageIsLeftOver()
    {
        for (const Message& m : m_messages)
            QVERIFY2(m.type != QLatin1String("vanished") && m.type != QLatin1String("obsolete"),
                     qPrintable(m.context + ": " + m.source));
    }

    void translationsKeepPlaceholders()
    {
        for (const Message& m : m_messages) {
            // An empty translation is a matter for everyMessageIsTranslated(); comparing it here
            // would report the same message twice.
            if (m.translation.isEmpty())
                continue;
            QVERIFY2(placeholders(m.source) == placeholders(m.translation),
                     qPrintable(m.context + ": \"" + m.source + "\" -> \"" + m.translation + "\""));
        }
    }

    // The short list stays short and true: each entry is a message, shown as it stands.
    void sourceFormTextsStayAsTheyStand_data()
    {
        QTest::addColumn<QString>("source");
        for (const QString& s : kSourceForm)
            QTest::newRow(qPrintable(s)) << s;
    }

    void sourceFormTextsStayAsTheyStand()
    {
        QFETCH(QString, source);
        // The same source may occur in several contexts, so each occurrence is checked and
        // counted. A count of zero means the entry in kSourceForm is out of date.
        int found = 0;
        for (const Message& m : m_messages) {
            if (m.source != source)
                continue;
            ++found;
            // An entry still unfinished or empty is accepted, because the program then shows the
            // source text anyway.
            if (m.type.isEmpty() && !m.translation.isEmpty())
                QCOMPARE(m.translation, source);
        }
        QVERIFY2(found > 0, qPrintable(source + " is no longer in the catalogue: take it off the list"));
    }

    // The catalogue the program carries is built from this one.
    void builtCatalogueTranslates_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("tool bar") << "AudioToolkitMainView" << "Write to Device" << QString::fromUtf8("写入设备");
        QTest::newRow("palette") << "AudioToolkitNodeTreeWidget" << "Modules" << QString::fromUtf8("模块");
        QTest::newRow("main window") << "MainWindow" << "failed to write %1" << QString::fromUtf8("写入 %1 失败");
        // Parameter names and module captions stay as they stand.
        QTest::newRow("parameter name") << "QObject" << "bypass" << "bypass";
        QTest::newRow("module caption") << "EqPanels" << "Reverberation EQ" << "Reverberation EQ";
    }

    void builtCatalogueTranslates()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, chinese);
        // Registers the resource explicitly: when it is linked in from a static library, its own
        // initialiser can be dropped and the path below would not exist.
        Q_INIT_RESOURCE(translations);
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/sonark.qm")));
        // translate() gives an empty string when there is no entry and does not fall back to the
        // source. The rows whose text equals the source therefore prove that the entry exists.
        QCOMPARE(translator.translate(context.toLatin1(), source.toLatin1()), chinese);
    }

private:
    // Filled once by initTestCase() and only read by the tests after that.
    std::vector<Message> m_messages;
};

QTEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
