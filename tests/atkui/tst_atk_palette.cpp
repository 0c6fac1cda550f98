/*
 * Checks the module palette against the range of item kinds and checks the data a drag carries.
 * The tree has categories at the top and draggable entries below them; an entry keeps its kind
 * under Qt::UserRole, and mimeDataFor() turns it into four bytes for the drop side.
 */
#include "atkui/AtkItemKind.h"
#include "atkui/AudioToolkitNodeTreeWidget.h"

#include <QMimeData>
#include <QSet>
#include <QtTest>

#include <memory>

class TestAtkPalette : public QObject
{
    Q_OBJECT
private slots:
    void coversEveryKindOnce()
    {
        AudioToolkitNodeTreeWidget tree;
        QCOMPARE(tree.headerItem()->text(0), QString("Modules"));
        QCOMPARE(tree.columnCount(), 1);
        QCOMPARE(tree.topLevelItemCount(), 5);
        const QStringList categories{"Input/Ouput", "Helper", "Basic", "Mixer", "Other"};
        // Entries per category in the order of the names above; 2 + 10 + 37 + 8 + 1 gives the 58
        // checked below.
        const QList<int> counts{2, 10, 37, 8, 1};
        QList<int> kinds;
        for (int c = 0; c < tree.topLevelItemCount(); ++c) {
            QTreeWidgetItem* top = tree.topLevelItem(c);
            QCOMPARE(top->text(0), categories[c]);
            QCOMPARE(top->childCount(), counts[c]);
            // A category holds no kind, which tells it apart from an entry.
            QVERIFY(!top->data(0, Qt::UserRole).isValid());
            for (int i = 0; i < top->childCount(); ++i) {
                QTreeWidgetItem* entry = top->child(i);
                kinds << entry->data(0, Qt::UserRole).toInt();
                QCOMPARE(entry->toolTip(0), entry->text(0));
                QVERIFY(!entry->icon(0).isNull());
            }
        }
        QCOMPARE(kinds.size(), 58);
        // The set drops duplicates, so an equal size means no kind is listed twice. The loop after
        // it finds gaps in the range.
        QSet<int> unique(kinds.begin(), kinds.end());
        QCOMPARE(unique.size(), 58);
        for (int k = atkui::kFirstItemKind; k <= atkui::kLastItemKind; ++k)
            QVERIFY2(unique.contains(k), qPrintable(QString::number(k)));
        // Spot checks against the table.
        QCOMPARE(tree.topLevelItem(1)->child(2)->text(0), QString("Add(16,16;2)"));
        QCOMPARE(tree.topLevelItem(1)->child(2)->data(0, Qt::UserRole).toInt(), 30);
        QCOMPARE(tree.topLevelItem(2)->child(30)->text(0), QString("D4_XV3(16,16)"));
        QCOMPARE(tree.topLevelItem(2)->child(30)->data(0, Qt::UserRole).toInt(), 55);
        QCOMPARE(tree.selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(tree.dragDropMode(), QAbstractItemView::DragOnly);
        QVERIFY(tree.dragEnabled());
    }

    void dragCarriesTheKindLittleEndian()
    {
        AudioToolkitNodeTreeWidget tree;
        QTreeWidgetItem* tuning = tree.topLevelItem(4)->child(0);
        QCOMPARE(tuning->text(0), QString("TunningEQ(16,16;3)"));
        std::unique_ptr<QMimeData> mime(AudioToolkitNodeTreeWidget::mimeDataFor(tuning));
        QVERIFY(mime);
        // Kind 44 is 0x2c, and the lowest byte comes first.
        QCOMPARE(mime->data("node_type"), QByteArray::fromHex("2c000000"));
        QCOMPARE(mime->text(), QString("TunningEQ(16,16;3)"));

        // The new entry is not in the tree, so the test owns it. Its kind has four different
        // bytes, which shows the full byte order.
        std::unique_ptr<QTreeWidgetItem> made(tree.createPaletteEntry("X", 0x01020304));
        std::unique_ptr<QMimeData> big(AudioToolkitNodeTreeWidget::mimeDataFor(made.get()));
        QCOMPARE(big->data("node_type"), QByteArray::fromHex("04030201"));

        // A category is not dragged, nor nothing.
        QVERIFY(!AudioToolkitNodeTreeWidget::mimeDataFor(tree.topLevelItem(0)));
        // Null is an accepted argument and gives null.
        QVERIFY(!AudioToolkitNodeTreeWidget::mimeDataFor(nullptr));
    }
};

QTEST_MAIN(TestAtkPalette)
#include "tst_atk_palette.moc"
