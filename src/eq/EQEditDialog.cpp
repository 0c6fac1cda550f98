/*
 * Builds an editor window around widgets and values that belong to others, and hands the widgets
 * back on destruction. User edits arrive through edit listeners and go into one history, which the
 * revert and redo actions step through. Changes of the total gain or the curve refresh the
 * max-gain label instead. Snapshots and imported files act on the whole group through the snapshot
 * object. The borrowed objects can die first, so their pointers are checked before use, and the
 * loss of the curve closes the dialog.
 */
#include "eq/EQEditDialog.h"

#include "eq/CurveView.h"
#include "eq/EQPointModel.h"
#include "model/EffectModel.h"
#include "model/GlobalModel.h"
#include "platform/ByteReader.h"
#include "platform/Prompt.h"
#include "platform/UiScale.h"
#include "values/DoubleValue.h"
#include "values/EQPointModelValue.h"
#include "values/GroupEditTools.h"
#include "values/IntValue.h"
#include "values/SnapFile.h"
#include "values/Value.h"
#include "values/ValueGroup.h"
#include "values/ValueGroupSnapshot.h"
#include "values/ValueHistory.h"
#include "values/ValueView.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// A missing value, or one that is neither a double nor an int, counts as 0, so the gain sum can be
// formed in every case. The kind has to be checked before each static_cast.
double numericValue(const Value* value)
{
    if (!value)
        return 0;
    if (value->kind() == Value::DoubleKind)
        return static_cast<const DoubleValue*>(value)->value();
    if (value->kind() == Value::IntKind)
        return static_cast<const IntValue*>(value)->value();
    return 0;
}

} // namespace

EQEditDialog::EQEditDialog(int channel, CurveView* curve, QWidget* infoStrip, ValueView* totalGainView,
                           ValueView* dataTypeView, ValueGroup* group, const QString& title, QWidget* parent)
    : QDialog(parent)
    , m_channel(channel)
    , m_curve(curve)
    , m_infoStrip(infoStrip)
    , m_totalGainView(totalGainView)
    , m_dataTypeView(dataTypeView)
    , m_group(group)
{
    if (GlobalModel* model = effectModel())
        model->registerDialog(this);
    setObjectName(QStringLiteral("EQEditDialog"));
    setWindowTitle(title);
    resize(839, 518);
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    const double scale = uiScaleFactor();

    // The callback captures the channel by value and not the dialog, so it does not depend on the
    // dialog's lifetime. It looks the model up at each call and sends nothing when there is none.
    m_snapshot = std::make_unique<ValueGroupSnapshot>(group, [channel](ValueGroup* g) {
        if (GlobalModel* model = effectModel())
            model->sendValue(channel, g);
    });

    auto* grid = new QGridLayout(this);
    m_toolBar = new QToolBar(this);
    const GroupUndoActions undo = addUndoAndSnapshotTools(m_toolBar, m_snapshot.get(), tr("Revert"), tr("Redo"));
    m_revertAction = undo.revert;
    m_redoAction = undo.redo;
    m_exportAction = m_toolBar->addAction(tr("Export Snap"));
    m_importAction = m_toolBar->addAction(tr("Import Snap"));
    m_toolBar->addAction(m_snapshot->saveSnapAction());
    m_toolBar->addAction(m_snapshot->displaySnapAction());
    m_toolBar->addSeparator();
    m_toolBar->addSeparator();
    m_helpAction = m_toolBar->addAction(tr("Help"));
    m_toolBar->addSeparator();
    grid->addWidget(m_toolBar, 0, 0, 1, 2);

    // The right column.
    auto* right = new QWidget(this);
    m_rightColumn = new QVBoxLayout(right);
    auto* gainBox = new QGroupBox(tr("Total Gain"), right);
    m_totalGainLayout = new QVBoxLayout(gainBox);
    if (m_totalGainView) {
        // The widget is tracked by a QPointer but the value is a raw pointer, so later code checks
        // m_totalGainView before touching m_totalGainValue. Adding the widget to the layout makes
        // it a child of the group box, which is why the destructor has to detach it again.
        m_totalGainWidget = m_totalGainView->widget();
        m_totalGainValue = m_totalGainView->value();
        if (m_totalGainWidget)
            m_totalGainLayout->addWidget(m_totalGainWidget);
    }
    m_maxGainLabel = new QLabel(gainBox);
    m_maxGainLabel->setMinimumWidth(int(200 * scale));
    m_totalGainLayout->addWidget(m_maxGainLabel);
    m_rightColumn->addWidget(gainBox);

    auto* rangeBox = new QGroupBox(tr("Gain Range"), right);
    auto* rangeLayout = new QVBoxLayout(rangeBox);
    m_gainRange = new QComboBox(rangeBox);
    m_gainRange->setEditable(true);
    m_gainRange->addItems({QStringLiteral("20"), QStringLiteral("48"), QStringLiteral("96")});
    m_gainRange->setCurrentText(QStringLiteral("20"));
    // The list is already full with its three presets, so a typed range takes effect without being
    // added as a new item.
    m_gainRange->setMaxCount(3);
    m_gainRange->setValidator(new QIntValidator(20, 200, m_gainRange));
    rangeLayout->addWidget(m_gainRange);
    m_rightColumn->addWidget(rangeBox);

    auto* operationBox = new QGroupBox(tr("Operation"), right);
    operationBox->setMaximumWidth(250);
    auto* operationLayout = new QVBoxLayout(operationBox);
    m_resetButton = new QPushButton(tr("Reset"), operationBox);
    m_closeButton = new QPushButton(tr("Close"), operationBox);
    for (QPushButton* b : {m_resetButton, m_closeButton}) {
        // Push buttons in a QDialog are auto-default otherwise, and Enter in the range box could
        // then trigger Reset or Close.
        b->setAutoDefault(false);
        operationLayout->addWidget(b);
    }
    m_rightColumn->addWidget(operationBox);

    m_dataTypeBox = new QGroupBox(tr("Data Type"), right);
    m_dataTypeLayout = new QVBoxLayout(m_dataTypeBox);
    if (m_dataTypeView) {
        m_dataTypeWidget = m_dataTypeView->widget();
        m_dataTypeValue = m_dataTypeView->value();
        if (m_dataTypeWidget)
            m_dataTypeLayout->addWidget(m_dataTypeWidget);
    }
    // The box is hidden, but edits of the value behind it are still recorded in the history below.
    m_dataTypeBox->hide();
    m_rightColumn->addWidget(m_dataTypeBox);
    m_rightColumn->addStretch();

    // Created without a parent; the vertical splitter takes ownership when it is added there.
    auto* horizontal = new QSplitter(Qt::Horizontal);
    if (m_curve)
        horizontal->addWidget(m_curve);
    horizontal->addWidget(right);
    auto* vertical = new QSplitter(Qt::Vertical, this);
    vertical->addWidget(horizontal);
    if (m_infoStrip)
        vertical->addWidget(m_infoStrip);
    vertical->setSizes({int(500 * scale), int(200 * scale)});
    grid->addWidget(vertical, 1, 0, 1, 2);

    updateMaxGainLabel();

    // History: the current state of every watched value is its latest.
    if (m_totalGainValue) {
        m_history.setLatest(makeValueHistory(m_totalGainValue));
        // Two separate listeners: this one refreshes the label when the value changes, while the
        // edit listener below feeds the history. Both ids are kept because each is removed by its
        // own call.
        m_totalGainChangeId = m_totalGainValue->addListener([this](Value*) { updateMaxGainLabel(); });
        m_totalGainEditId = m_totalGainValue->addEditListener([this](Value* v) { record(v); });
    }
    if (m_dataTypeValue) {
        m_history.setLatest(makeValueHistory(m_dataTypeValue));
        m_dataTypeEditId = m_dataTypeValue->addEditListener([this](Value* v) { record(v); });
    }
    if (m_curve) {
        for (EQPointModel* model : m_curve->models()) {
            // A model without a bound value has nothing to record and gets no listener.
            EQPointModelValue* value = model ? model->boundValue() : nullptr;
            if (!value)
                continue;
            m_history.setLatest(makeValueHistory(value));
            const int id = value->addEditListener([this](Value* v) { record(v); });
            // The model is stored beside the value so that the destructor can tell whether this
            // value is still the bound one.
            m_pointListeners.push_back({model, value, id});
        }
        // Moving a point can change the curve's maximum gain, which is one of the two terms in the
        // label.
        connect(m_curve, &CurveView::updateCurveView, this, &EQEditDialog::on_curviewViewUpdate);
        // The curve goes with its group's mode (a channel reset): nothing is left to edit.
        connect(m_curve, &QObject::destroyed, this, &EQEditDialog::onCurveDestroyed);
    }

    connect(m_resetButton, &QPushButton::clicked, this, &EQEditDialog::reset);
    connect(m_closeButton, &QPushButton::clicked, this, &EQEditDialog::save);
    connect(m_gainRange, &QComboBox::currentTextChanged, this, &EQEditDialog::onGainRangeText);
    connect(m_revertAction, &QAction::triggered, this, &EQEditDialog::on_revertTriggered);
    connect(m_redoAction, &QAction::triggered, this, &EQEditDialog::on_redoTriggered);
    connect(m_helpAction, &QAction::triggered, this, &EQEditDialog::on_helpTriggered);
    connect(m_exportAction, &QAction::triggered, this, &EQEditDialog::on_saveSnapTriggered);
    connect(m_importAction, &QAction::triggered, this, &EQEditDialog::on_importSnapTriggered);
}

EQEditDialog::~EQEditDialog()
{
    if (GlobalModel* model = effectModel())
        model->unregisterDialog(this);
    // Listeners only on values whose owners still stand.
    if (m_curve)
        disconnect(m_curve, &QObject::destroyed, this, nullptr);
    // A cleared view pointer means its owner has deleted the view, and the raw value pointer may
    // then be stale, so it is left alone.
    if (m_totalGainView && m_totalGainValue) {
        m_totalGainValue->removeListener(m_totalGainChangeId);
        m_totalGainValue->removeEditListener(m_totalGainEditId);
    }
    if (m_dataTypeView && m_dataTypeValue)
        m_dataTypeValue->removeEditListener(m_dataTypeEditId);
    // The raw value pointer is dereferenced only if the model still exists and is still bound to
    // that same value. The comparison itself does not read through the stored pointer, so a value
    // replaced meanwhile does no harm.
    for (const PointListener& l : m_pointListeners)
        if (l.model && l.model->boundValue() == l.value)
            l.value->removeEditListener(l.id);
    // Give the borrowed widgets back before our children are deleted.
    if (m_totalGainWidget) {
        // Without the detach, deleting the group box would delete a widget that its owner still
        // uses.
        m_totalGainLayout->removeWidget(m_totalGainWidget);
        m_totalGainWidget->setParent(nullptr);
    }
    if (m_dataTypeWidget) {
        m_dataTypeLayout->removeWidget(m_dataTypeWidget);
        m_dataTypeWidget->setParent(nullptr);
    }
    if (m_curve) {
        disconnect(m_curve, nullptr, this, nullptr);
        m_curve->setParent(nullptr);
    }
    if (m_infoStrip)
        m_infoStrip->setParent(nullptr);
    m_snapshot.reset();
}

void EQEditDialog::onCurveDestroyed()
{
    // Runs while the curve is being destroyed. The snapshot is detached first, then every raw
    // pointer into the group is dropped, so the destructor later finds no listeners to remove.
    m_snapshot->detach();
    // With no group, reset, export and import return without doing anything.
    m_group = nullptr;
    m_pointListeners.clear();
    m_totalGainValue = nullptr;
    m_dataTypeValue = nullptr;
    // This ends the dialog's showing but does not delete the object.
    reject();
}

void EQEditDialog::updateMaxGainLabel()
{
    // A total gain whose view is gone counts as 0, as does the curve's share when there is no
    // curve.
    const double total = numericValue(m_totalGainView ? m_totalGainValue : nullptr);
    if (!m_maxGainLabel)
        return;
    const double maxGain = m_curve ? m_curve->maxGain() : 0.0;
    const double sum = total + maxGain;
    // A sum of exactly 0 still passes. A total of -3 and a curve maximum of 4.5 read "-3.00 + 4.50
    // = 1.50 (> 0)" on red, while -6 and 4.5 give -1.50 and "<=" on green.
    const bool over = sum > 0;
    m_maxGainLabel->setText(tr("max gain: %1 (%2 0)")
                                .arg(QString::asprintf("%.2f + %.2f = %.2f", total, maxGain, sum))
                                .arg(over ? QStringLiteral(">") : QStringLiteral("<=")));
    m_maxGainLabel->setStyleSheet(over ? QStringLiteral("QLabel {background-color: red; }")
                                       : QStringLiteral("QLabel {background-color: green; }"));
}

void EQEditDialog::showDialog()
{
    // The chart items are built on the first activation, so this comes before the window is shown.
    if (m_curve)
        m_curve->setActive(true);
    updateMaxGainLabel();
    // Clears only the minimized bit, so a maximized window stays maximized when it is brought
    // back.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    show();
    // The zero timer defers the relayout until control returns to the event loop, after show() has
    // run. Passing this as context cancels the call if the dialog is destroyed first, and the
    // curve is checked again because it may go in between.
    QTimer::singleShot(0, this, [this] {
        if (m_curve)
            m_curve->relayout();
    });
}

void EQEditDialog::reset()
{
    // The model does the reset, so without a model or a group the button has no effect.
    GlobalModel* model = effectModel();
    if (model && m_group)
        model->resetValueGroup(m_channel, m_group);
}

void EQEditDialog::save()
{
    // Writes nothing itself; it only ends the dialog with the accepted result.
    accept();
}

void EQEditDialog::on_curviewViewUpdate(int)
{
    updateMaxGainLabel();
}

void EQEditDialog::on_revertTriggered()
{
    m_history.undo();
    updateActions();
}

void EQEditDialog::on_redoTriggered()
{
    m_history.redo();
    updateActions();
}

void EQEditDialog::on_helpTriggered()
{
    if (m_helpDocument.isEmpty())
        Prompt::instance().information(this, tr("no help document"), tr("document is under development"));
}

void EQEditDialog::onGainRangeText(const QString& text)
{
    // The validator lets "300" stand as intermediate text; only what it accepts counts.
    QString checked = text;
    // validate() takes its text and cursor position by non-const reference, hence the copy and the
    // dummy position.
    int pos = 0;
    if (m_gainRange->validator() && m_gainRange->validator()->validate(checked, pos) != QValidator::Acceptable)
        return;
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    // The range is symmetric, so "48" gives -48 to 48 dB. While "120" is typed, "1" and "12" are
    // below the minimum and leave the chart as it was.
    if (ok && v >= 20 && m_curve)
        m_curve->setGainRange(-v, v);
}

void EQEditDialog::record(Value* value)
{
    // The total gain, the data type and the points all record into the same stack. The actions are
    // refreshed afterwards because the stack has changed.
    m_history.record(makeValueHistory(value));
    updateActions();
}

void EQEditDialog::updateActions()
{
    updateUndoActions(m_history, {m_revertAction, m_redoAction}, m_snapshot.get());
}

bool EQEditDialog::imageHasPassPoint(const QByteArray& image)
{
    // 28 bytes are the 12 before the records plus one record of 16, so anything shorter cannot
    // hold a point.
    if (image.size() < 28)
        return false;
    ByteReader r(image);
    r.seek(4);
    // Held in 64 bits because 16 * count can exceed a 32-bit int for a corrupt count. The size
    // check then guarantees that every record read below lies within the image.
    const qint64 count = r.i32();
    if (!r.ok() || count < 0 || qint64(image.size()) < 12 + 16 * count)
        return false;
    for (qint64 k = 0; k < count; ++k) {
        // The type of the second record (k = 1) is read at 12 + 16 + 2 = byte 30.
        r.seek(int(12 + 16 * k + 2));
        const uint16_t type = r.u16();
        if (r.ok() && (type == EQHighPassAdvance || type == EQLowPassAdvance))
            return true;
    }
    return false;
}

void EQEditDialog::on_saveSnapTriggered()
{
    if (!m_group)
        return;
    QString path = Prompt::instance().saveFileName(this, tr("Export Snap"), QString(), QStringLiteral("snap (*.snap)"));
    if (path.isEmpty())
        return;
    // A name typed as "eq" becomes "eq.snap", while any suffix already present is kept, even a
    // different one.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".snap");
    QString error;
    if (SnapFile::exportGroup(m_group, path, &error) != SnapFile::Status::Ok)
        Prompt::instance().warning(this, windowTitle(), tr("failed to open file %1, error %2").arg(path, error));
}

void EQEditDialog::on_importSnapTriggered()
{
    if (!m_group)
        return;
    const QString path =
        Prompt::instance().openFileName(this, tr("Import Snap"), QString(), QStringLiteral("snap (*.snap)"));
    if (path.isEmpty())
        return;
    // The group's present image sets the size that the file is measured against, and shows whether
    // the group holds pass points.
    const QByteArray current = m_group->toBytes();
    const bool groupHasPass = imageHasPassPoint(current);
    QByteArray image;
    QString error;
    // The allowance of 32 bytes equals two point records of 16 bytes. A group image of 172 bytes
    // with pass points thus also allows for one of 140.
    SnapFile::Status status =
        SnapFile::read(path, current.size(), groupHasPass ? kPassPointAllowance : 0, &image, &error);
    // The shorter size is allowed only for an image without pass points.
    if (status == SnapFile::Status::Ok && image.size() != current.size() && imageHasPassPoint(image))
        status = SnapFile::Status::SizeMismatch;
    // Each step runs only while the status is Ok, so a file that was not read or does not fit
    // leaves the group untouched, and the first failure is the one reported.
    if (status == SnapFile::Status::Ok)
        status = applySnapImport(m_group, image, m_snapshot.get());
    reportSnapImport(this, status,
                     {tr("import snapshot successfully"), tr("failed to open file %1, error %2").arg(path, error),
                      tr("failed to import snapshot"), tr("snapshot size mismatched with current group")});
}

void EQEditDialog::showEvent(QShowEvent* event)
{
    // The constructor registers too; this repeats it at each showing, while the destructor
    // unregisters.
    if (GlobalModel* model = effectModel())
        model->registerDialog(this);
    QDialog::showEvent(event);
}

void EQEditDialog::resizeEvent(QResizeEvent* event)
{
    // Only the first resize is kept, as a null rectangle marks that none is stored yet. QRect
    // corners are inclusive: 839 x 518 is stored with the corner (838, 517), and size() gives 839
    // x 518 again.
    if (m_savedGeometry.isNull())
        m_savedGeometry = QRect(QPoint(0, 0), QPoint(width() - 1, height() - 1));
    QDialog::resizeEvent(event);
}

void EQEditDialog::closeEvent(QCloseEvent* event)
{
    // The next showing opens centred at the first size.
    if (!m_savedGeometry.isNull()) {
        // Without a primary screen, position and size stay as they are.
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect r(QPoint(0, 0), m_savedGeometry.size());
            r.moveCenter(screen->availableGeometry().center());
            move(r.topLeft());
            resize(r.size());
        }
    }
    QDialog::closeEvent(event);
}

void EQEditDialog::keyPressEvent(QKeyEvent* event)
{
    // A swallowed key never reaches QDialog, whose own handler would click the default button on
    // Enter.
    if (!swallowReturnKey(event))
        QDialog::keyPressEvent(event);
}
