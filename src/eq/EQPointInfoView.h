#pragma once

#include <QPointer>
#include <QWidget>

class EQPointModel;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QSlider;
class QSpinBox;

// The property column of one EQ point: on/off button, frequency, gain and Q as spin box
// and slider pairs, filter type and roll-off. User changes go to the model first and
// are then reported once as an edit (sliders at their release). Values coming from the
// model are shown with the widgets' signals blocked, so they never return to the model
// and never count as edits; the Q range always follows the model's rule for the
// point's current type (0.3..30 for high pass, low pass and peaking, else 0.3..5).
class EQPointInfoView : public QWidget
{
    Q_OBJECT
public:
    explicit EQPointInfoView(QWidget* parent = nullptr);
    ~EQPointInfoView() override;

    // Binds the model on the first call; every call applies the device version's
    // choice of type items.
    void setModel(EQPointModel* model);
    EQPointModel* model() const { return m_model; }
    void refresh();
    void applyEnabled();
    bool pointEnabled() const { return m_enabled; }

    QPushButton* indexButton() const { return m_indexButton; }
    QSpinBox* freqBox() const { return m_freqBox; }
    QSlider* freqSlider() const { return m_freqSlider; }
    QDoubleSpinBox* gainBox() const { return m_gainBox; }
    QSlider* gainSlider() const { return m_gainSlider; }
    QDoubleSpinBox* qBox() const { return m_qBox; }
    QSlider* qSlider() const { return m_qSlider; }
    QComboBox* typeBox() const { return m_typeBox; }
    QComboBox* rollOffBox() const { return m_rollOffBox; }

signals:
    void updateEnableSignal(bool enabled);

public slots:
    void indexButtonToggle(bool checked);
    void setEnabledFromModel(int enabled);
    void typeChanged(int index);
    void rolloffValueChanged(int index);

protected:
    void changeEvent(QEvent* event) override;

private:
    void connectModel();
    void retranslate();
    void reportEdit();
    void applyQRange(int type);
    void showFreq(int hz);
    void showGain(double db);
    void showQ(double q);
    void showType(int type);
    void showRollOff(int index);
    void showIndexText();

    QPushButton* m_indexButton = nullptr;
    QSpinBox* m_freqBox = nullptr;
    QSlider* m_freqSlider = nullptr;
    QDoubleSpinBox* m_gainBox = nullptr;
    QSlider* m_gainSlider = nullptr;
    QDoubleSpinBox* m_qBox = nullptr;
    QSlider* m_qSlider = nullptr;
    QComboBox* m_typeBox = nullptr;
    QComboBox* m_rollOffBox = nullptr;
    QPointer<EQPointModel> m_model;
    bool m_enabled = false;
};
