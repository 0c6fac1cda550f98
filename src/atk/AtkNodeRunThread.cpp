#include "atk/AtkNodeRunThread.h"

#include "atk/AtkNode.h"

#include <QObject>

namespace atk {

AtkNodeRunThread::AtkNodeRunThread(const std::vector<AtkNode*>& order) : m_order(order) {}

void AtkNodeRunThread::run()
{
    for (AtkNode* node : m_order) {
        if (!node->init()) {
            emit infoMessage(QObject::tr("failed to init execute, do you have mic/spearks in your system?"));
            return;
        }
        node->prepareInputs();
    }
    // No audio passes through the computer, so there is nothing to hurry for:
    // one pass per block period instead of spinning a core.
    while (!isInterruptionRequested()) {
        for (AtkNode* node : m_order)
            node->process();
        if (!isInterruptionRequested())
            QThread::usleep(kPassPeriodUs);
    }
    for (AtkNode* node : m_order)
        node->finish();
}

} // namespace atk
