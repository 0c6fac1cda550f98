#pragma once

#include <QPointer>
#include <QWidget>

class EQPointModel;
class QLabel;

// One row of an EQ panel's point table: number, filter type, frequency, gain and Q of
// one point. Without a model it is the header row and keeps the column titles.
class StatiViewEQPointForm : public QWidget
{
    Q_OBJECT
public:
    // Binds the row to the model, which then refreshes it on every change of its point.
    explicit StatiViewEQPointForm(EQPointModel* model, QWidget* parent = nullptr);
    explicit StatiViewEQPointForm(QWidget* parent = nullptr);
    ~StatiViewEQPointForm() override;

    void refreshRow();

private:
    void setupUi();
    void retranslateUi();

    QLabel* m_indexLabel = nullptr;
    QLabel* m_typeLabel = nullptr;
    QLabel* m_freqLabel = nullptr;
    QLabel* m_gainLabel = nullptr;
    QLabel* m_qValLabel = nullptr;
    // Not owned; the row may outlive the model when a page is torn down.
    QPointer<EQPointModel> m_model;
};
