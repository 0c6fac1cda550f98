#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class EnterSegmentCountDialog;
}

// Asks for the segment count of a new EQ or dynamic-EQ node; the high/low-pass box,
// when offered, adds its two pass sections to the count.
class EnterSegmentCountDialog : public QDialog
{
    Q_OBJECT
public:
    EnterSegmentCountDialog(int defaultCount, int min, int max, QWidget* parent, bool offerHighLowPass);
    ~EnterSegmentCountDialog() override;

    int segmentCount() const;
    bool isHighLowPassEnabled() const;

private slots:
    void on_btnOK_clicked();
    void on_btnCancel_clicked();

private:
    std::unique_ptr<Ui::EnterSegmentCountDialog> ui;
    bool m_offered = false;
};
