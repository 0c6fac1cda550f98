#pragma once

#include <QThread>

#include <vector>

namespace atk {

class AtkNode;

// Drives one graph run: init and prepare every node in processing order, one
// processing pass per block period until interruption is requested, then finish.
class AtkNodeRunThread : public QThread
{
    Q_OBJECT
public:
    // One block of 512 frames at 44100 Hz; the passes are paced to it.
    static constexpr int kPassPeriodUs = 11610;

    explicit AtkNodeRunThread(const std::vector<AtkNode*>& order);

    const std::vector<AtkNode*>& order() const { return m_order; }

signals:
    void infoMessage(const QString& message);

protected:
    void run() override;

private:
    std::vector<AtkNode*> m_order;
};

} // namespace atk
