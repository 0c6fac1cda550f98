/*
 * Checks a row widget that shows one EQ point as label texts, and how the row and its model find
 * and lose each other. The tests fill plain point parameters, put a model over them and a row over
 * the model, then read the labels back by object name. Label texts change on refreshRow, called
 * directly or through the model's notifyChanged. The parameter array must outlive the model, and
 * either of model and row may be destroyed first.
 */
#include "eq/EQPointModel.h"
#include "eq/StatiViewEQPointForm.h"

#include <QLabel>
#include <QtTest>

#include <memory>

namespace {

struct Labels
{
    QString index, type, freq, gain, q;
};

// Finds the labels by object name and dereferences the result unchecked, so a renamed label
// crashes the test instead of failing it. The brace list must keep the order of the fields in
// Labels.
Labels labelsOf(const StatiViewEQPointForm& row)
{
    const auto text = [&row](const char* name) {
        return row.findChild<QLabel*>(QLatin1String(name))->text();
    };
    return {text("indexLabel"), text("typeLabel"), text("freqLabel"), text("gainLabel"), text("qValLabel")};
}

} // namespace

class StatRowTest : public QObject
{
    Q_OBJECT
private slots:
    void rowShowsThePoint_data();
    void rowShowsThePoint();
    void disabledPointShowsDash();
    void headerRowKeepsTitles();
    void modelRefreshesRowOnChange();
    void typeOutsideTableShowsQuestionMark();
    void rowAndModelMayGoInEitherOrder();
};

void StatRowTest::rowShowsThePoint_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<float>("freq");
    QTest::addColumn<float>("gain");
    QTest::addColumn<float>("q");
    QTest::addColumn<QString>("indexText");
    QTest::addColumn<QString>("freqText");
    QTest::addColumn<QString>("gainText");
    QTest::addColumn<QString>("qText");
    QTest::newRow("frequency truncated, not rounded") << 0 << 1234.9f << -3.456f << 0.7071f << "1" << "1234"
                                                      << "-3.46" << "0.71";
    QTest::newRow("eighth point") << 7 << 20.0f << 18.0f << 30.0f << "8" << "20" << "18.00" << "30.00";
    // 0.125 is exact in binary, so this is a true tie: rounding half to even would give 0.12, not
    // 0.13.
    QTest::newRow("gain rounds half away") << 2 << 999.99f << 0.125f << 0.3f << "3" << "999" << "0.13" << "0.30";
}

void StatRowTest::rowShowsThePoint()
{
    QFETCH(int, index);
    QFETCH(float, freq);
    QFETCH(float, gain);
    QFETCH(float, q);
    // Eight entries make index 7 the last valid one, as the second data row uses; the shown index
    // is one higher.
    EQPointParams points[8];
    points[index].type = EQPeaking;
    points[index].freq = freq;
    points[index].gain = gain;
    points[index].q = q;
    EQPointModel model(index, points[index], points, 1);
    StatiViewEQPointForm row(&model);
    // Building the row is enough to register it with the model.
    QCOMPARE(model.tableRow(), &row);
    row.refreshRow();
    const Labels l = labelsOf(row);
    QTEST(l.index, "indexText");
    QTEST(l.freq, "freqText");
    QTEST(l.gain, "gainText");
    QTEST(l.q, "qText");
    QCOMPARE(l.type, QString::fromLatin1(eqPointTypeName(EQPeaking)));
}

void StatRowTest::disabledPointShowsDash()
{
    EQPointParams points[1];
    points[0].enabled = 0;
    EQPointModel model(0, points[0], points, 1);
    StatiViewEQPointForm row(&model);
    row.refreshRow();
    const Labels l = labelsOf(row);
    QCOMPARE(l.index, QStringLiteral("1"));
    QCOMPARE(l.type, QStringLiteral("-"));
    QVERIFY(l.freq.isEmpty());
    QVERIFY(l.gain.isEmpty());
    QVERIFY(l.q.isEmpty());
}

void StatRowTest::headerRowKeepsTitles()
{
    StatiViewEQPointForm header;
    header.refreshRow();
    const Labels l = labelsOf(header);
    QCOMPARE(l.index, QStringLiteral("Index"));
    QCOMPARE(l.type, QStringLiteral("Type"));
    QCOMPARE(l.freq, QStringLiteral("Center Freq"));
    QCOMPARE(l.gain, QStringLiteral("Gain"));
    QCOMPARE(l.q, QStringLiteral("Q/S Val"));
    for (QLabel* label : header.findChildren<QLabel*>())
        QCOMPARE(label->alignment(), Qt::AlignRight | Qt::AlignVCenter);
}

void StatRowTest::modelRefreshesRowOnChange()
{
    EQPointParams points[1];
    EQPointModel model(0, points[0], points, 1);
    StatiViewEQPointForm row(&model);
    // No refreshRow here: the new text can only arrive through notifyChanged.
    model.setCenterFreq(1500.0);
    model.setEnable(true);
    model.notifyChanged();
    QCOMPARE(labelsOf(row).freq, QStringLiteral("1500"));
    model.setEnable(false);
    model.notifyChanged();
    QCOMPARE(labelsOf(row).type, QStringLiteral("-"));
}

void StatRowTest::typeOutsideTableShowsQuestionMark()
{
    // A type read from a file or the device beyond the filter table.
    EQPointParams points[1];
    points[0].type = 12;
    EQPointModel model(0, points[0], points, 1);
    StatiViewEQPointForm row(&model);
    row.refreshRow();
    QCOMPARE(labelsOf(row).type, QStringLiteral("?"));
}

void StatRowTest::rowAndModelMayGoInEitherOrder()
{
    EQPointParams points[1];
    {
        EQPointModel model(0, points[0], points, 1);
        { StatiViewEQPointForm row(&model); }
        QCOMPARE(model.tableRow(), nullptr);
        model.notifyChanged(); // must not reach the deleted row
    }
    // Held by pointer so that the model can be destroyed while the row still lives.
    auto model = std::make_unique<EQPointModel>(0, points[0], points, 1);
    StatiViewEQPointForm row(model.get());
    model.reset();
    row.refreshRow(); // the model is gone: nothing happens
    // The row was never refreshed while its model lived, so it still has its initial title. A
    // refresh that read the point would have shown 1.
    QCOMPARE(labelsOf(row).index, QStringLiteral("Index"));
}

QTEST_MAIN(StatRowTest)
#include "tst_statrow.moc"
