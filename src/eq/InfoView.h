#pragma once

#include <QWidget>

#include <vector>

class EQPointInfoView;
class EQPointModel;
class QLabel;
class QScrollArea;

// The property strip of one curve: a caption column and, in a scroll area, one
// EQPointInfoView per point: high pass first, then low pass, then the points in order.
class InfoView : public QWidget
{
    Q_OBJECT
public:
    explicit InfoView(QWidget* parent = nullptr);

    // Replaces the strip; every model gets its column.
    void setModels(const std::vector<EQPointModel*>& models);
    // The columns of the ordinary points, in list order.
    const std::vector<EQPointInfoView*>& columns() const { return m_columns; }
    // Every column in strip order (pass columns first).
    std::vector<EQPointInfoView*> stripColumns() const;
    QScrollArea* scrollArea() const { return m_scrollArea; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    std::vector<EQPointInfoView*> m_columns;
    QScrollArea* m_scrollArea = nullptr;
    QLabel* m_top = nullptr;
    QLabel* m_sequence = nullptr;
    QLabel* m_freq = nullptr;
    QLabel* m_gain = nullptr;
    QLabel* m_q = nullptr;
    QLabel* m_type = nullptr;
};
