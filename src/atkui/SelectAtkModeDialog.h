#pragma once

#include <QDialog>

#include <utility>
#include <vector>

class QListWidget;
class QPushButton;

// Lets the user pick one audio-toolkit mode from a list of (name, id).
class SelectAtkModeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SelectAtkModeDialog(const std::vector<std::pair<QString, int>>& modes, QWidget* parent = nullptr);

    // The id of the current entry; -1 while no entry is current (then OK does not accept).
    int selectedModeId() const;

private:
    void retranslateUi();
    void onOk();

    QListWidget* m_listWidget = nullptr;
    QPushButton* m_btnOK = nullptr;
    QPushButton* m_btnCancel = nullptr;
};
