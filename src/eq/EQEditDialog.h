#pragma once

#include "values/ValueHistoryStack.h"

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class CurveView;
class EQPointModel;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolBar;
class QVBoxLayout;
class Value;
class ValueGroup;
class ValueGroupSnapshot;
class ValueView;

// The full-size editor of one EQ parameter group. It borrows the group's curve chart,
// its property strip and the total-gain (and data-type) views, and gives them back to
// their owners when it is destroyed; whatever of them its owner deleted meanwhile is
// left alone. It adds undo/redo of user edits, the max-gain warning, the group's
// snapshots and cases, and .snap export and import.
class EQEditDialog : public QDialog
{
    Q_OBJECT
public:
    // A .snap file may be this much shorter than the group's image when only the group
    // holds pass points (their extra records).
    static constexpr int kPassPointAllowance = 32;

    EQEditDialog(int channel, CurveView* curve, QWidget* infoStrip, ValueView* totalGainView,
                 ValueView* dataTypeView, ValueGroup* group, const QString& title, QWidget* parent = nullptr);
    ~EQEditDialog() override;

    void showDialog();
    void updateMaxGainLabel();

    int channel() const { return m_channel; }
    CurveView* curve() const { return m_curve; }
    ValueGroupSnapshot* snapshot() const { return m_snapshot.get(); }
    const ValueHistoryStack& history() const { return m_history; }
    QAction* revertAction() const { return m_revertAction; }
    QAction* redoAction() const { return m_redoAction; }
    QAction* helpAction() const { return m_helpAction; }
    QAction* exportSnapAction() const { return m_exportAction; }
    QAction* importSnapAction() const { return m_importAction; }
    QToolBar* toolBar() const { return m_toolBar; }
    QLabel* maxGainLabel() const { return m_maxGainLabel; }
    QComboBox* gainRangeBox() const { return m_gainRange; }
    QPushButton* resetButton() const { return m_resetButton; }
    QPushButton* closeButton() const { return m_closeButton; }

    // True when image holds a point record of type 7 or 8 (count at byte 4, records of
    // 16 bytes from byte 12, the type at byte 2 of a record).
    static bool imageHasPassPoint(const QByteArray& image);

public slots:
    void reset();
    void save();
    void on_curviewViewUpdate(int index);
    void on_revertTriggered();
    void on_redoTriggered();
    void on_helpTriggered();
    void on_saveSnapTriggered();
    void on_importSnapTriggered();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct PointListener
    {
        QPointer<EQPointModel> model;
        Value* value = nullptr;
        int id = -1;
    };

    void onGainRangeText(const QString& text);
    void record(Value* value);
    void updateActions();

    int m_channel = 0;
    QPointer<CurveView> m_curve;
    QPointer<QWidget> m_infoStrip;
    QPointer<ValueView> m_totalGainView;
    QPointer<ValueView> m_dataTypeView;
    QPointer<QWidget> m_totalGainWidget;
    QPointer<QWidget> m_dataTypeWidget;
    ValueGroup* m_group = nullptr;
    std::unique_ptr<ValueGroupSnapshot> m_snapshot;
    QVBoxLayout* m_rightColumn = nullptr;
    QVBoxLayout* m_totalGainLayout = nullptr;
    QVBoxLayout* m_dataTypeLayout = nullptr;
    QLabel* m_maxGainLabel = nullptr;
    Value* m_totalGainValue = nullptr;
    Value* m_dataTypeValue = nullptr;
    int m_totalGainChangeId = -1;
    int m_totalGainEditId = -1;
    int m_dataTypeEditId = -1;
    std::vector<PointListener> m_pointListeners;
    QToolBar* m_toolBar = nullptr;
    QAction* m_revertAction = nullptr;
    QAction* m_redoAction = nullptr;
    QAction* m_helpAction = nullptr;
    QAction* m_exportAction = nullptr;
    QAction* m_importAction = nullptr;
    QComboBox* m_gainRange = nullptr;
    QPushButton* m_resetButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QGroupBox* m_dataTypeBox = nullptr;
    ValueHistoryStack m_history;
    QRect m_savedGeometry;
    QString m_helpDocument;
};
