#pragma once

#include <QDialog>
#include <QPointF>

#include <memory>
#include <vector>

namespace Ui {
class EditWDRCPointDialog;
}
namespace ui {
class CurveView;
}

// Edits one WDRC point's input and output as numbers. Its ranges are fixed when it
// opens (between the neighbours); every change is reported at once, so OK and
// Cancel only close it.
class EditWDRCPointDialog : public QDialog
{
    Q_OBJECT
public:
    EditWDRCPointDialog(int index, const std::vector<QPointF>& points, double xMin, double yMin, double yMax,
                        ui::CurveView* owner, QWidget* parent = nullptr);
    ~EditWDRCPointDialog() override;

    double inputValue() const;
    double outputValue() const;

signals:
    void infoPointUpdated();

private slots:
    void on_btnOK_clicked();
    void on_btnCancel_clicked();

private:
    std::unique_ptr<Ui::EditWDRCPointDialog> m_ui;
    int m_index = 0;
    std::vector<QPointF> m_points;
    ui::CurveView* m_owner = nullptr;
};
