#pragma once

#include <QHash>
#include <QtCharts/qchartglobal.h>
#include <QString>
#include <QWidget>

#include <vector>

QT_CHARTS_BEGIN_NAMESPACE
class QLineSeries;
QT_CHARTS_END_NAMESPACE

class LineSeriesView;
class MicCurveRunner;
struct MicCurveResult;
class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QProgressBar;
class QPushButton;

// The speaker-to-microphone curves: the chart beside a list of them. A curve is computed
// from its scan or ".mcrv" file on a thread of its own; the list shows its progress and
// the curve appears when it is done (curveAdded).
class LineSeriesControlView : public QWidget
{
    Q_OBJECT
public:
    explicit LineSeriesControlView(QWidget* parent = nullptr);
    ~LineSeriesControlView() override;

    // Checks the file and starts its curve; true when the curve is on its way.
    bool addCurveFromFile(const QString& path);
    // Curves accepted but not yet in the list.
    int pendingCurves() const;

    LineSeriesView* chart() const { return chartView; }
    QListWidget* list() const { return listWidget; }
    QPushButton* importButton() const { return btnImport; }
    QProgressBar* progress() const { return progressBar; }
    QLabel* progressText() const { return progressLabel; }
    QAction* renameAction() const { return actRenameLine; }
    QAction* deleteAction() const { return actDeleteLine; }
    QAction* saveAction() const { return actSaveLine; }
    QAction* displayOrHideAction() const { return actDisplayOrHideLine; }
    QListWidgetItem* currentContextItem() const { return contextItem; }
    const std::vector<QString>& files() const { return sourceFiles; }
    static QtCharts::QLineSeries* seriesOf(const QListWidgetItem* item);

signals:
    void curveAdded(const QString& path);
    void curveFailed(const QString& path);

public slots:
    void on_btnImportClicked();
    void on_actRenameLineTriggered();
    void on_actDeleteLineTriggered();
    void on_actSaveLineTriggered();
    void on_actDisplayOrHideLineTriggered();
    void on_listWidgetCurrentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void on_listWidgetItemDoubleClicked(QListWidgetItem* item);
    void on_listWidgetCustomContextMenuRequested(const QPoint& pos);

private:
    struct Pending
    {
        QString path;
        int percent = 0;
    };

    void onCurveProgress(quint64 id, int percent);
    void onCurveFinished(const MicCurveResult& result);
    void showProgress();
    void rename(QListWidgetItem* item);
    bool copyCurveFile(const QString& source, const QString& target);

    LineSeriesView* chartView = nullptr;
    QPushButton* btnImport = nullptr;
    QListWidget* listWidget = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* progressLabel = nullptr;
    QAction* actRenameLine = nullptr;
    QAction* actDeleteLine = nullptr;
    QAction* actSaveLine = nullptr;
    QAction* actDisplayOrHideLine = nullptr;
    QMenu* contextMenu = nullptr;
    QListWidgetItem* contextItem = nullptr;
    std::vector<QString> sourceFiles;
    MicCurveRunner* runner = nullptr;
    QHash<quint64, Pending> pending;
    quint64 shownJob = 0;
};
