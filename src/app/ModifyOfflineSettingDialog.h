#pragma once

#include <QDialog>
#include <QJsonObject>

#include <vector>

class QLabel;
class QPushButton;
class QRect;
class QScrollArea;
class QSpinBox;
class QVBoxLayout;

// Lets the user change the segment count of every EQ group of a chip configuration
// ("data" object) before it is loaded. Accepting writes the counts back.
class ModifyOfflineSettingDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kMinSegments = 1;
    static constexpr int kMaxSegments = 32;

    explicit ModifyOfflineSettingDialog(QWidget* parent = nullptr);

    void setChipConfig(const QJsonObject& data);
    QJsonObject chipConfig() const { return m_data; }

    // Builds the group boxes from the stored object and runs the dialog modally;
    // 1 when accepted.
    int buildAndExec();
    // The first half of buildAndExec, for callers that show the dialog themselves.
    void buildBoxes();

    // Sizes the dialog for the boxes, no larger than the available screen area; the
    // boxes scroll within it. buildAndExec does this for the dialog's screen.
    void fitTo(const QRect& available);

    // The spin box of group entry i (null when out of range).
    QSpinBox* countBox(int i) const;

    void accept() override;

private:
    void retranslateUi();

    QJsonObject m_data;
    std::vector<int> m_counts;
    std::vector<QSpinBox*> m_countBoxes;
    QLabel* m_label = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QPushButton* m_btnOK = nullptr;
    QPushButton* m_btnCancel = nullptr;
    bool m_built = false;
};
